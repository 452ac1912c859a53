// The Mach and BSD queries the sampler and the aggregator make, answered from
// procfs and sysfs.
//
// State kept between calls (all of it behind one mutex, dropped by
// KySetSystemRoots except the handed-out arrays):
// - one open descriptor each for <proc>/stat and <sys>/devices/system/cpu/
//   present, reread from offset 0 when wanted (procfs and sysfs make the
//   text afresh on a read at offset 0; a descriptor of a fixture file that
//   was unlinked is noticed and reopened);
// - the count last taken from the present list and the processors the last
//   successful reading listed: a sample rereads the list only when those
//   change, since in the steady rhythm the list never does and its read
//   is a system call of its own on every sample;
// - a read buffer that grows to the largest file seen and the parsed lines;
// - per processor (indexed by the kernel's CPU number) the last raw /proc/stat
//   fields and the four 64-bit monotonic tick counters reported from them;
// - one reusable counter array for host_processor_info, so that sampling in
//   the usual take-and-release rhythm allocates nothing once warm.
#include "kysysquery.h"
#include "kysystemroots.h"
#include "kyprocparse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace kysys {

namespace {

constexpr host_t kHostHandle = 1;
constexpr vm_map_t kTaskHandle = 1;
constexpr processor_set_name_t kDefaultSetHandle = 2;

// More processor numbers than any kernel supports (NR_CPUS is at most 8192);
// a larger count is taken as a malformed file.
constexpr unsigned kMaxCpus = 65536;

struct CpuState {
    std::uint64_t last[kyproc::StatFieldCount];
    std::uint64_t ticks[CPU_STATE_MAX];
    std::uint64_t generation; // the reading that last listed this processor
    bool seen;
};

struct Layer {
    std::mutex mutex;
    std::string procRoot;
    std::string sysRoot;
    KeptFile stat;
    KeptFile present;
    KeptFile loadavg;
    std::vector<char> buffer;
    std::vector<char> smallBuffer;
    std::vector<kyproc::StatCpuLine> lines;
    std::vector<CpuState> cpus;
    std::uint64_t generation = 0;
    // Counts KySetSystemRoots calls, so that a sampler can tell a reading
    // of another machine from one of its own (see readingRoots()).
    std::uint64_t roots = 0;

    // Without a present list: the highest processor + 1 of the successful
    // readings since the roots were set (0: none yet), so that one going
    // offline keeps its slot.
    unsigned seenCount = 0;
    // Whether a reading succeeded since the roots were set: processors that
    // first appear after it start counting from 0.
    bool anyReading = false;

    // The count the present list gave when last read (valid only when that
    // read succeeded), and the distinct processors of the last successful
    // reading in ascending order, with room to sort the next one's into.
    unsigned presentCount = 0;
    bool havePresentCount = false;
    std::vector<unsigned> listed;
    std::vector<unsigned> listing;

    // The reusable array and the others handed out while it was taken.
    natural_t *block = nullptr;
    std::size_t blockElements = 0;
    bool blockTaken = false;
    std::vector<natural_t *> extraBlocks;

    Layer() { setRoots(nullptr, nullptr); }

    void setRoots(const char *proc, const char *sys)
    {
        setCurrentRoots(proc, sys);
        ++roots;
        procRoot = currentRoot(Root::Proc);
        sysRoot = currentRoot(Root::Sys);
        stat.setPath(procRoot + "/stat");
        present.setPath(sysRoot + "/devices/system/cpu/present");
        loadavg.setPath(procRoot + "/loadavg");
        cpus.clear();
        lines.clear();
        generation = 0;
        seenCount = 0;
        anyReading = false;
        presentCount = 0;
        havePresentCount = false;
        listed.clear();
    }
};

// The roots generation of the calling thread's last successful tick
// reading: per thread, so that another thread's reading in between cannot
// stand in for this one's.
thread_local std::uint64_t t_readingRoots = 0;

void (*g_rootsChangedHook)() = nullptr;

// Never destroyed: samplers may outlive static destruction order.
Layer &layer()
{
    static Layer *const instance = new Layer;
    return *instance;
}

// The present CPUs from sysfs: highest + 1, so that index = CPU number even
// when the list has gaps ("0-1,4-5" gives 6). False when the file is
// missing, empty or malformed.
bool countFromPresent(Layer &l, unsigned *n)
{
    // The list is short; it is read into a small buffer of its own, since
    // the shared one may hold /proc/stat's text at this point. No sane list
    // comes near 256 bytes.
    const long got = l.present.read(l.smallBuffer, 255);
    if (got < 0)
        return false;
    unsigned count = 0, highest = 0;
    if (!kyproc::parseCpuList(l.smallBuffer.data(), static_cast<std::size_t>(got), &count, &highest))
        return false;
    if (highest >= kMaxCpus)
        return false;
    *n = highest + 1;
    return true;
}

// Reads and parses /proc/stat into l.lines. False (errno set) on failure.
bool readStatLines(Layer &l)
{
    try {
        const long n = l.stat.read(l.buffer);
        if (n < 0)
            return false;
        if (!kyproc::parseProcStat(l.buffer.data(), static_cast<std::size_t>(n), l.lines)) {
            errno = n == 0 ? ENODATA : EINVAL;
            return false;
        }
        return true;
    } catch (const std::bad_alloc &) {
        l.lines.clear();
        errno = ENOMEM;
        return false;
    }
}

// The processor count, one function for HW_NCPU and host_processor_info:
// from the present list, else the highest cpuN of /proc/stat + 1, never
// less than that of an earlier successful reading (indices stay put).
// rereadPresent takes the list afresh and keeps what it gave; otherwise the
// count kept from the last read of it stands, so that both queries answer
// from the list as they last saw it. A failed read keeps nothing, so the
// next query tries again. With haveLines the caller has just parsed
// /proc/stat into l.lines. seenCount is not recorded here:
// host_processor_info records it from each well-formed reading.
bool processorCount(Layer &l, bool haveLines, bool rereadPresent, unsigned *n)
{
    if (rereadPresent)
        l.havePresentCount = countFromPresent(l, &l.presentCount);
    if (l.havePresentCount) {
        *n = l.presentCount;
        return true;
    }
    if (!haveLines && !readStatLines(l))
        return false;
    unsigned highest = 0;
    for (const kyproc::StatCpuLine &line : l.lines)
        if (line.cpu > highest)
            highest = line.cpu;
    if (highest >= kMaxCpus) {
        errno = EINVAL;
        return false;
    }
    *n = highest + 1 > l.seenCount ? highest + 1 : l.seenCount;
    return true;
}

// Fills l.listing with the distinct processors of l.lines, ascending. The
// kernel prints them in order, so the sort is for hand-made files.
void collectListing(Layer &l)
{
    l.listing.clear();
    bool ascending = true;
    for (const kyproc::StatCpuLine &line : l.lines) {
        if (!l.listing.empty() && line.cpu <= l.listing.back())
            ascending = false;
        l.listing.push_back(line.cpu);
    }
    if (!ascending) {
        std::sort(l.listing.begin(), l.listing.end());
        l.listing.erase(std::unique(l.listing.begin(), l.listing.end()), l.listing.end());
    }
}

// Which Mach state each /proc/stat field is added to.
constexpr int kFieldState[kyproc::StatFieldCount] = {
    CPU_STATE_USER,   // user (includes guest)
    CPU_STATE_NICE,   // nice (includes guest_nice)
    CPU_STATE_SYSTEM, // system
    CPU_STATE_IDLE,   // idle
    CPU_STATE_IDLE,   // iowait
    CPU_STATE_SYSTEM, // irq
    CPU_STATE_SYSTEM, // softirq
    CPU_STATE_SYSTEM, // steal
};

natural_t *takeBlock(Layer &l, std::size_t elements)
{
    if (!l.blockTaken) {
        if (l.blockElements < elements || !l.block) {
            natural_t *grown = static_cast<natural_t *>(std::malloc(elements * sizeof(natural_t)));
            if (!grown)
                return nullptr;
            std::free(l.block);
            l.block = grown;
            l.blockElements = elements;
        }
        l.blockTaken = true;
        return l.block;
    }
    // The reusable array is still out: hand out a block of its own.
    if (l.extraBlocks.size() == l.extraBlocks.capacity()) {
        try {
            l.extraBlocks.reserve(l.extraBlocks.size() * 2 + 4);
        } catch (...) {
            return nullptr;
        }
    }
    natural_t *extra = static_cast<natural_t *>(std::malloc(elements * sizeof(natural_t)));
    if (extra)
        l.extraBlocks.push_back(extra);
    return extra;
}

void returnBlock(Layer &l, natural_t *block)
{
    if (block == l.block) {
        l.blockTaken = false;
        return;
    }
    for (std::size_t i = 0; i < l.extraBlocks.size(); ++i) {
        if (l.extraBlocks[i] == block) {
            std::free(block);
            l.extraBlocks[i] = l.extraBlocks.back();
            l.extraBlocks.pop_back();
            return;
        }
    }
}

// The nominal frequency in hertz: cpufreq's base_frequency, else its
// cpuinfo_max_freq (both kHz), else the first "cpu MHz" of /proc/cpuinfo.
// A source that is missing, empty, malformed or 0 passes to the next.
bool readFrequency(Layer &l, std::uint64_t *hz)
try {
    std::vector<char> buf;
    static const char *const kCpufreq[] = {"/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                           "/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"};
    for (const char *leaf : kCpufreq) {
        const long n = readFileOnce(l.sysRoot + leaf, buf);
        std::uint64_t khz = 0;
        if (n > 0 && kyproc::parseUnsigned(buf.data(), static_cast<std::size_t>(n), &khz) && khz > 0
            && khz <= UINT64_MAX / 1000) {
            *hz = khz * 1000;
            return true;
        }
    }
    const long n = readFileOnce(l.procRoot + "/cpuinfo", buf);
    std::uint64_t value = 0;
    if (n > 0 && kyproc::parseCpuInfoMHz(buf.data(), static_cast<std::size_t>(n), &value) && value > 0) {
        *hz = value;
        return true;
    }
    return false;
} catch (const std::bad_alloc &) {
    return false;
}

// One process's thread count. On procfs the link count of <pid>/task is 2
// plus its threads (the same figure as num_threads in <pid>/stat), so one
// fstatat does it: opening, reading and parsing the stat file costs the
// kernel a whole status text per process, some 80 CPU samples' worth on a
// desktop. A tree that does not keep that count (no task directory, fewer
// than three links) is asked through the stat file, as before. 1 counted,
// 0 gone (not counted), -1 malformed, -2 out of memory.
int threadsOf(int dfd, const char *name, std::vector<char> &buf, std::uint64_t *threads)
{
    char path[NAME_MAX + 8];
    std::snprintf(path, sizeof(path), "%s/task", name);
    struct stat st;
    if (::fstatat(dfd, path, &st, 0) == 0 && S_ISDIR(st.st_mode) && st.st_nlink > 2) {
        *threads = static_cast<std::uint64_t>(st.st_nlink) - 2;
        return 1;
    }
    std::snprintf(path, sizeof(path), "%s/stat", name);
    const int fd = openKernelFileAt(dfd, path);
    if (fd < 0)
        return 0; // the process went away, or is not ours to see
    const long n = readWholeAt0(fd, buf);
    const bool noMemory = n < 0 && errno == ENOMEM;
    ::close(fd);
    if (noMemory)
        return -2;
    if (n <= 0)
        return 0; // it went away while we read
    return kyproc::parsePidStatThreads(buf.data(), static_cast<std::size_t>(n), threads) ? 1 : -1;
}

// Counts the processes in procfs (its numeric entries) and sums their
// threads. The same two figures inside a PID namespace: both come from the
// processes this procfs shows, never from host-wide counts such as
// /proc/loadavg's.
bool countTasks(Layer &l, std::uint64_t *tasks, std::uint64_t *threads)
{
    std::vector<char> buf;
    DIR *dir = ::opendir(l.procRoot.c_str());
    if (!dir)
        return false;
    const int dfd = ::dirfd(dir);
    std::uint64_t taskCount = 0, threadCount = 0;
    bool ok = true;
    while (struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!*name)
            continue;
        bool digits = true;
        for (const char *c = name; *c; ++c)
            if (*c < '0' || *c > '9')
                digits = false;
        if (!digits)
            continue;
        std::uint64_t t = 0;
        const int got = threadsOf(dfd, name, buf, &t);
        if (got == 0)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        ++taskCount;
        threadCount = t > UINT64_MAX - threadCount ? UINT64_MAX : threadCount + t;
    }
    ::closedir(dir);
    if (!ok || taskCount == 0)
        return false;
    *tasks = taskCount;
    *threads = threadCount;
    return true;
}

integer_t clampToInt(std::uint64_t v)
{
    return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<integer_t>(v);
}

} // namespace

host_t mach_host_self() { return kHostHandle; }

vm_map_t mach_task_self() { return kTaskHandle; }

kern_return_t processor_set_default(host_t host, processor_set_name_t *default_set)
{
    if (host != kHostHandle || !default_set)
        return KERN_INVALID_ARGUMENT;
    *default_set = kDefaultSetHandle;
    return KERN_SUCCESS;
}

kern_return_t host_processor_info(host_t host, processor_flavor_t flavor,
                                  natural_t *out_processor_count,
                                  processor_info_array_t *out_processor_info,
                                  mach_msg_type_number_t *out_processor_infoCnt)
{
    if (host != kHostHandle || flavor != PROCESSOR_CPU_LOAD_INFO || !out_processor_count
        || !out_processor_info || !out_processor_infoCnt)
        return KERN_INVALID_ARGUMENT;

    Layer &l = layer();
    std::lock_guard<std::mutex> lock(l.mutex);

    if (!readStatLines(l))
        return KERN_FAILURE;
    try {
        collectListing(l);
    } catch (const std::bad_alloc &) {
        return KERN_RESOURCE_SHORTAGE;
    }
    // The present list can only matter to a reading when a processor went
    // offline or came online: one present but offline reads as idle either
    // way. So it is reread only when the listed processors differ from the
    // last successful reading's (or nothing usable is kept from it), which
    // spares a sysfs read in the steady sampling rhythm.
    const bool listingChanged = !l.anyReading || l.listing != l.listed;
    unsigned n = 0;
    if (!processorCount(l, true, listingChanged || !l.havePresentCount, &n))
        return KERN_FAILURE;

    // Validate before changing anything: each listed processor once, and at
    // least one of the counted processors listed.
    if (l.cpus.size() < n) {
        try {
            l.cpus.resize(n, CpuState{{}, {}, 0, false});
        } catch (...) {
            return KERN_RESOURCE_SHORTAGE;
        }
    }
    const std::uint64_t generation = ++l.generation;
    bool anyListed = false;
    unsigned highest = 0;
    for (const kyproc::StatCpuLine &line : l.lines) {
        if (line.cpu > highest)
            highest = line.cpu;
        if (line.cpu >= n)
            continue; // not present (the lists disagree for a moment): not ours to show
        CpuState &cpu = l.cpus[line.cpu];
        if (cpu.generation == generation)
            return KERN_FAILURE; // the same processor listed twice
        cpu.generation = generation;
        anyListed = true;
    }
    // A well-formed text counts for the fallback count even when none of
    // its processors is present: they exist.
    if (highest < kMaxCpus && highest + 1 > l.seenCount)
        l.seenCount = highest + 1;
    if (!anyListed)
        return KERN_FAILURE;

    const std::size_t elements = std::size_t(n) * CPU_STATE_MAX;
    natural_t *out = takeBlock(l, elements);
    if (!out)
        return KERN_RESOURCE_SHORTAGE;

    for (const kyproc::StatCpuLine &line : l.lines) {
        if (line.cpu >= n)
            continue;
        CpuState &cpu = l.cpus[line.cpu];
        if (!cpu.seen) {
            // The first reading reports the kernel's counters as they are.
            // A processor that first appears later (it came online) starts
            // from 0 and counts from the next reading on: its counters since
            // boot are no difference over the caller's interval.
            for (int s = 0; s < CPU_STATE_MAX; ++s)
                cpu.ticks[s] = 0;
            for (int f = 0; f < kyproc::StatFieldCount; ++f) {
                if (!l.anyReading)
                    cpu.ticks[kFieldState[f]] += line.fields[f];
                cpu.last[f] = line.fields[f];
            }
            cpu.seen = true;
            continue;
        }
        for (int f = 0; f < kyproc::StatFieldCount; ++f) {
            const std::uint64_t now = line.fields[f];
            // A field that stepped back (idle and iowait on tickless
            // kernels; every field after a CPU came back online) adds
            // nothing this time and counts on from its new value.
            if (now > cpu.last[f])
                cpu.ticks[kFieldState[f]] += now - cpu.last[f];
            cpu.last[f] = now;
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        const CpuState &cpu = l.cpus[i];
        for (int s = 0; s < CPU_STATE_MAX; ++s)
            out[std::size_t(i) * CPU_STATE_MAX + s] = static_cast<natural_t>(cpu.ticks[s]);
    }

    l.anyReading = true;
    l.listed.swap(l.listing);
    t_readingRoots = l.roots;
    *out_processor_count = n;
    *out_processor_info = reinterpret_cast<processor_info_array_t>(out);
    *out_processor_infoCnt = static_cast<mach_msg_type_number_t>(elements);
    return KERN_SUCCESS;
}

kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address, vm_size_t /*size*/)
{
    if (target_task != kTaskHandle)
        return KERN_INVALID_ARGUMENT;
    if (address == 0)
        return KERN_SUCCESS;
    Layer &l = layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    natural_t *block = reinterpret_cast<natural_t *>(address);
    if (block == l.block && l.blockTaken) {
        l.blockTaken = false;
        return KERN_SUCCESS;
    }
    for (natural_t *extra : l.extraBlocks) {
        if (extra == block) {
            returnBlock(l, block);
            return KERN_SUCCESS;
        }
    }
    return KERN_INVALID_ADDRESS; // not an array of ours: left alone
}

kern_return_t processor_set_statistics(processor_set_name_t pset, processor_set_flavor_t flavor,
                                       processor_set_info_t info_out,
                                       mach_msg_type_number_t *info_outCnt)
{
    if (pset != kDefaultSetHandle || flavor != PROCESSOR_SET_LOAD_INFO || !info_out || !info_outCnt
        || *info_outCnt < PROCESSOR_SET_LOAD_INFO_COUNT)
        return KERN_INVALID_ARGUMENT;
    Layer &l = layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::uint64_t tasks = 0, threads = 0;
    if (!countTasks(l, &tasks, &threads))
        return KERN_FAILURE;
    processor_set_load_info *info = reinterpret_cast<processor_set_load_info *>(info_out);
    info->task_count = clampToInt(tasks);
    info->thread_count = clampToInt(threads);
    info->load_average = 0;
    info->mach_factor = 0;
    *info_outCnt = PROCESSOR_SET_LOAD_INFO_COUNT;
    return KERN_SUCCESS;
}

int sysctl(int *name, unsigned int namelen, void *oldp, std::size_t *oldlenp,
           void *newp, std::size_t /*newlen*/)
{
    if (!name || namelen != 2) {
        errno = EINVAL;
        return -1;
    }
    if (name[0] != CTL_HW || (name[1] != HW_NCPU && name[1] != HW_CPU_FREQ)) {
        errno = ENOTSUP;
        return -1;
    }
    if (newp) {
        errno = EPERM; // both values are read-only
        return -1;
    }
    if (!oldlenp) {
        errno = EINVAL;
        return -1;
    }

    Layer &l = layer();
    std::lock_guard<std::mutex> lock(l.mutex);

    if (name[1] == HW_NCPU) {
        unsigned n = 0;
        // Always afresh: a caller asking for the count wants the list as it
        // is now, and the sample after it then answers from the same list.
        if (!processorCount(l, false, true, &n)) {
            errno = ENOENT;
            return -1;
        }
        if (!oldp) {
            *oldlenp = sizeof(int);
            return 0;
        }
        if (*oldlenp < sizeof(int)) {
            *oldlenp = sizeof(int);
            errno = ENOMEM;
            return -1;
        }
        const int value = static_cast<int>(n);
        std::memcpy(oldp, &value, sizeof value);
        *oldlenp = sizeof(int);
        return 0;
    }

    std::uint64_t hz = 0;
    if (!readFrequency(l, &hz)) {
        errno = ENOENT;
        return -1;
    }
    const bool fitsInt = hz <= static_cast<std::uint64_t>(INT32_MAX);
    const std::size_t needed = fitsInt ? sizeof(std::int32_t) : sizeof(std::uint64_t);
    if (!oldp) {
        *oldlenp = needed;
        return 0;
    }
    if (*oldlenp >= sizeof(std::uint64_t)) {
        std::memcpy(oldp, &hz, sizeof hz);
        *oldlenp = sizeof(std::uint64_t);
        return 0;
    }
    if (*oldlenp >= sizeof(std::int32_t) && fitsInt) {
        const std::int32_t value = static_cast<std::int32_t>(hz);
        std::memcpy(oldp, &value, sizeof value);
        *oldlenp = sizeof(std::int32_t);
        return 0;
    }
    *oldlenp = needed;
    errno = ENOMEM;
    return -1;
}

int getloadavg(double loadavg[], int nelem)
{
    Layer &l = layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    // The text is a line of five short fields: only its start counts.
    char buf[256];
    const long total = l.loadavg.readStart(buf, sizeof buf);
    if (total <= 0)
        return -1;
    if (nelem <= 0)
        return 0; // as glibc: nothing asked, nothing stored
    if (!loadavg)
        return -1;
    double values[3];
    if (!kyproc::parseLoadAvg(buf, static_cast<std::size_t>(total), values))
        return -1;
    const int count = nelem > 3 ? 3 : nelem;
    for (int i = 0; i < count; ++i)
        loadavg[i] = values[i];
    return count;
}

std::uint64_t readingRoots()
{
    return t_readingRoots;
}

void setRootsChangedHook(void (*hook)())
{
    g_rootsChangedHook = hook;
}

} // namespace kysys

void KySetSystemRoots(const char *procRoot, const char *sysRoot)
{
    {
        kysys::Layer &l = kysys::layer();
        std::lock_guard<std::mutex> lock(l.mutex);
        l.setRoots(procRoot, sysRoot);
    }
    if (kysys::g_rootsChangedHook)
        kysys::g_rootsChangedHook();
}

const char *KyProcRoot()
{
    return kysys::currentRoot(kysys::Root::Proc);
}

const char *KySysRoot()
{
    return kysys::currentRoot(kysys::Root::Sys);
}
