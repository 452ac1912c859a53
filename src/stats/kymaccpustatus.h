#ifndef KYMACCPUSTATUS_H
#define KYMACCPUSTATUS_H

#include <string>
#include <vector>

#include "kycpuusage_export.h"
#include "kymachtypes.h"

// Text constants every includer gets its own copy of.
static const std::string kProcessorNameFormat = "%d %s @ %s";
static const std::string kTaskThreadFormat = "%d tasks, %d threads";
static const std::string kLoadAverageFormat = "%s, %s, %s";
static const std::string kNoInfoErrorMessage = "No info available";

// One processor's tick differences over one sampling interval, as ratios.
struct KYCPUUSAGE_EXPORT CpuStatusOfAllProcs
{
    double systemLoad;
    double userLoad;
    double niceLoad;
    double systemLoadNoNice;
    double userLoadNoNice;
};

class KYCPUUSAGE_EXPORT KyMacCpuStatus
{
public:
    KyMacCpuStatus();
    ~KyMacCpuStatus();

    KyMacCpuStatus(const KyMacCpuStatus &) = delete;
    KyMacCpuStatus &operator=(const KyMacCpuStatus &) = delete;

    /// Appends one record per processor (allProcs false) or a single record
    /// for the whole machine (allProcs true) covering the time since the
    /// previous successful reading; earlier contents of loads stay. A
    /// failed reading appends nothing. Every ratio lies in [0, 1]: a
    /// counter that advanced by 2^31 ticks or more adds nothing, as one that
    /// stepped back does. The first reading after KySetSystemRoots is a
    /// fresh baseline (all zeros). Not thread-safe: one thread per object.
    void currentLoad(std::vector<CpuStatusOfAllProcs> &loads, bool allProcs);

    void getCpuName(std::string &name);
    void getCpuSpeed(std::string &speed);
    void _cpuPrettyName(std::string &name);
    void loadAverage(std::string &text);
    void currentProcessorTasks(std::string &text);

private:
    std::string m_cpuName;
    std::string m_cpuSpeed;
    kysys::host_t m_host;
    kysys::processor_set_name_t m_processorSet;
    kysys::natural_t *m_lastTicks;
    // Processors m_lastTicks covers; it grows when a reading reports more.
    kysys::natural_t m_lastCount;
};

#endif // KYMACCPUSTATUS_H
