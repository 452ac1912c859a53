// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The system layer's state, as one object: where it reads from, what it
// keeps open, what it remembers of the machine's processors, and the
// counter arrays it hands out. The process-wide kernel queries
// (kysysquery_p.h) answer from defaultLayer(); tests make layers of their
// own. Internal: not installed, not exported.
#ifndef KYSYSLAYER_P_H
#define KYSYSLAYER_P_H

#include "kykernelfile_p.h"
#include "kymachapi_p.h"
#include "kyprocparse_p.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kysys {

// More processor numbers than any kernel supports (NR_CPUS is at most 8192);
// a larger count is taken as a malformed file.
constexpr unsigned kMaxCpus = 65536;

// The machine's processors, in one place. Every count the layer gives and
// every array size derives from it, and so do the moments the present list
// is read again. Pure: the caller reads the files and reports here.
struct ProcessorSet {
    // From sysfs' present list as last read: the processors that get
    // cells, as highest CPU number + 1 (entry i is kernel CPU i, gaps
    // included: "0-1,4-5" gives 6). 0 when the last read found no usable
    // list.
    unsigned present = 0;
    // The distinct CPU numbers /proc/stat listed in the last successful
    // reading, ascending: the processors that were online then.
    std::vector<unsigned> online;
    // Without a present list: the highest CPU number + 1 of every
    // well-formed reading since the roots were set, so that a processor
    // going offline keeps its slot.
    unsigned seen = 0;
    // Whether a reading succeeded since the roots were set.
    bool anyReading = false;

    // Whether a reading that lists these processors (ascending, distinct)
    // needs the present list afresh: it can only matter when a processor
    // went offline or came online (one present but offline reads as idle
    // either way), or when nothing usable is kept from it. In the steady
    // rhythm this spares a sysfs read on every sample.
    bool wantsPresent(const std::vector<unsigned> &listing) const
    {
        return !anyReading || present == 0 || listing != online;
    }

    // The count for a reading whose highest listed CPU is highest.
    unsigned count(unsigned highest) const
    {
        if (present != 0)
            return present;
        return highest + 1 > seen ? highest + 1 : seen;
    }

    // A read of the present list: its highest CPU number, or failed.
    void presentRead(bool ok, unsigned highest) { present = ok ? highest + 1 : 0; }

    // A well-formed /proc/stat text, whether or not any of its processors
    // is present: they exist, so they count for the fallback.
    void textSeen(unsigned highest)
    {
        if (highest < kMaxCpus && highest + 1 > seen)
            seen = highest + 1;
    }

    // A successful reading that listed these processors (taken over).
    void readingTaken(std::vector<unsigned> &listing)
    {
        online.swap(listing);
        anyReading = true;
    }
};

class SystemLayer
{
public:
    // Null or empty roots mean /proc and /sys.
    SystemLayer(const char *procRoot = nullptr, const char *sysRoot = nullptr);
    ~SystemLayer();
    SystemLayer(const SystemLayer &) = delete;
    SystemLayer &operator=(const SystemLayer &) = delete;

    // Reads through other roots and forgets every earlier reading; arrays
    // handed out stay valid. Changes rootsGeneration().
    void setRoots(const char *procRoot, const char *sysRoot);

    // host_processor_info's reading (kysysquery_p.h has the contract).
    kern_return_t readTicks(natural_t *count, processor_info_array_t *info, mach_msg_type_number_t *elements);
    // vm_deallocate of an array readTicks handed out.
    kern_return_t releaseTicks(natural_t *array);
    // The kernel's modes behind an array readTicks handed out and not yet
    // released (kysysquery_p.h has the layout); null for any other.
    const natural_t *modeTicks(const natural_t *array);

    // HW_NCPU: the present list read afresh, else the fallback count.
    bool processorCount(unsigned *n);
    // HW_CPU_FREQ in hertz.
    bool frequency(std::uint64_t *hz);
    // Processes and their threads as this procfs shows them.
    bool tasks(std::uint64_t *tasks, std::uint64_t *threads);
    // The three load averages: 3 read, 0 readable but malformed, -1
    // missing or empty.
    int loadAverages(double loads[3]);

    std::uint64_t rootsGeneration();

private:
    struct CpuState {
        std::uint64_t last[kyproc::StatFieldCount];
        std::uint64_t ticks[CPU_STATE_MAX];
        std::uint64_t modes[kyproc::StatFieldCount]; // the fields, kept monotonic like ticks
        std::uint64_t generation; // the reading that last listed this processor
        unsigned columns; // how many counters its line had when last listed
        bool seen;
    };

    bool readPresent(unsigned *highest);
    bool readStatLines();
    bool countNow(bool haveLines, bool rereadPresent, unsigned *n);
    void collectListing();
    natural_t *takeBlock(natural_t count);

    std::mutex m_mutex;
    std::string m_procRoot;
    std::string m_sysRoot;
    std::uint64_t m_roots = 0;
    KeptFile m_stat;
    KeptFile m_present;
    KeptFile m_loadavg;
    std::vector<char> m_buffer;
    std::vector<char> m_presentBuffer;
    std::vector<kyproc::StatCpuLine> m_lines;
    std::vector<unsigned> m_listing;

    ProcessorSet m_processors;
    // Per processor, indexed by the kernel's CPU number: the last raw
    // /proc/stat fields and the four 64-bit monotonic counters made of them.
    std::vector<CpuState> m_cpus;
    std::uint64_t m_generation = 0;

    // The counter arrays handed out and not yet released, with the count
    // of processors each holds.
    struct ArrayOut {
        natural_t *array;
        natural_t count;
    };
    std::vector<ArrayOut> m_arraysOut;

    // What a whole-machine task count was taken at: /proc/stat's forks
    // since boot and /proc/loadavg's thread total (valid: both were read).
    struct TasksKey {
        std::uint64_t forks = 0;
        std::uint64_t threads = 0;
        bool valid = false;
    };
    bool readTasksKey(TasksKey *key);

    // The last whole-machine task count and its key (not valid: none kept).
    TasksKey m_tasksKept;
    std::uint64_t m_taskCount = 0;
    std::uint64_t m_threadCount = 0;
};

// The layer the process-wide queries use, on the roots of
// KySetSystemRoots. Never destroyed: samplers may outlive static
// destruction order.
SystemLayer &defaultLayer();

} // namespace kysys

#endif // KYSYSLAYER_P_H
