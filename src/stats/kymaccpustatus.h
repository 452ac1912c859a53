// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The processor sampler KyMacCpuStatus, its record CpuStatusOfAllProcs and
/// the text constants of its queries.
#ifndef KYMACCPUSTATUS_H
#define KYMACCPUSTATUS_H

#include <memory>
#include <string>
#include <vector>

#include "kycpuusage_export.h"
#include "kymachtypes.h"

// Text constants every includer gets its own copy of.

/// A printf format for a processor description: count, name and speed.
/// The queries themselves do not use it.
static const std::string kProcessorNameFormat = "%d %s @ %s";
/// A printf format for task and thread counts. currentProcessorTasks()
/// writes its text without the comma.
static const std::string kTaskThreadFormat = "%d tasks, %d threads";
/// A format for three load-average texts. loadAverage() does not use it.
static const std::string kLoadAverageFormat = "%s, %s, %s";
/// The text a query answers with when the system cannot tell.
static const std::string kNoInfoErrorMessage = "No info available";

/// One processor's tick differences over one sampling interval, as ratios
/// from 0 to 1. With du, ds, di and dn the user, system, idle and nice ticks
/// of the interval, the denominators are du + ds + di + dn for the first
/// three fields and du + ds + di for the NoNice ones; a processor with no
/// ticks in the interval has 0 in every field. The busy fraction is
/// systemLoad + userLoad + niceLoad.
struct KYCPUUSAGE_EXPORT CpuStatusOfAllProcs
{
    double systemLoad;        ///< ds / (du + ds + di + dn)
    double userLoad;          ///< du / (du + ds + di + dn)
    double niceLoad;          ///< dn / (du + ds + di + dn)
    double systemLoadNoNice;  ///< ds / (du + ds + di)
    double userLoadNoNice;    ///< du / (du + ds + di)
};

struct KyMacCpuStatusPrivate;

/// The sampler: reads the kernel's per-processor tick counters and turns the
/// differences since its previous reading into CpuStatusOfAllProcs records;
/// also answers text queries about the processor and the system load.
///
/// Construction writes the line "m_processorSet " and a number to standard
/// output, works out the clock-speed text and takes the first reading, the
/// baseline of the first currentLoad(). The object owns its counter
/// snapshot. Not copyable.
///
/// Thread: an object is not synchronised, so use it from one thread at a
/// time; separate objects may sample from separate threads, since the
/// kernel queries beneath them are serialised. On Linux the counters come
/// from /proc/stat and the other figures from procfs and sysfs (see
/// KySetSystemRoots()).
class KYCPUUSAGE_EXPORT KyMacCpuStatus
{
public:
    /// Takes the first reading; when it fails, the first successful
    /// currentLoad() becomes the baseline instead.
    KyMacCpuStatus();
    /// Frees the counter snapshot.
    ~KyMacCpuStatus();

    /// Not copyable: the object owns its snapshot.
    KyMacCpuStatus(const KyMacCpuStatus &) = delete;
    /// Not copyable: the object owns its snapshot.
    KyMacCpuStatus &operator=(const KyMacCpuStatus &) = delete;

    /// Appends one record per processor (allProcs false) or a single record
    /// for the whole machine (allProcs true) covering the time since the
    /// previous successful reading; earlier contents of loads stay. A
    /// failed reading appends nothing. Every ratio lies in [0, 1]: a
    /// counter that advanced by 2^31 ticks or more adds nothing, as one that
    /// stepped back does. The first reading after KySetSystemRoots is a
    /// fresh baseline (all zeros). Not thread-safe: one thread per object.
    void currentLoad(std::vector<CpuStatusOfAllProcs> &loads, bool allProcs);

    /// The processor name: always "Unknown".
    void getCpuName(std::string &name);
    /// The clock speed, worked out once at construction: in whole MHz up to
    /// 1 GHz ("800MHz", "1000MHz"), above it in GHz with two decimals
    /// ("2.45GHz"); kNoInfoErrorMessage when the system cannot tell.
    void getCpuSpeed(std::string &speed);
    /// A fixed text, "need carbon framewor()": no lookup is made.
    void _cpuPrettyName(std::string &name);
    /// The 1-, 5- and 15-minute load averages, asked afresh, with three
    /// decimals: "0.500, 1.250, 2.000"; kNoInfoErrorMessage on failure.
    void loadAverage(std::string &text);
    /// The numbers of tasks and threads, asked afresh: "112 tasks 431
    /// threads"; "No info available" on failure.
    void currentProcessorTasks(std::string &text);

private:
    std::string m_cpuName;
    std::string m_cpuSpeed;
    kysys::host_t m_host;
    kysys::processor_set_name_t m_processorSet;
    kysys::natural_t *m_lastTicks;
    // Everything else the sampler keeps (kymaccpustatus_p.h).
    std::unique_ptr<KyMacCpuStatusPrivate> d;

    friend struct KyMacCpuStatusPrivate;
};

#endif // KYMACCPUSTATUS_H
