// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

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

constexpr long kProcSuperMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

const char kDefaultProcRoot[] = "/proc";
const char kDefaultSysRoot[] = "/sys";

// A file that is kept open and reread from offset 0.
struct KeptFile {
    std::string path;
    int fd = -1;
    bool mayBeUnlinked = false; // not on procfs/sysfs: check for a replaced file

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct CpuState {
    std::uint64_t last[kyproc::StatFieldCount];
    std::uint64_t ticks[CPU_STATE_MAX];
    std::uint64_t generation; // the reading that last listed this processor
    bool seen;
};

struct Layer {
    std::mutex mutex;
    std::string procRoot = kDefaultProcRoot;
    std::string sysRoot = kDefaultSysRoot;
    KeptFile stat;
    KeptFile present;
    std::vector<char> buffer;
    std::vector<kyproc::StatCpuLine> lines;
    std::vector<CpuState> cpus;
    std::uint64_t generation = 0;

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
        stat.close();
        present.close();
        procRoot = (proc && *proc) ? proc : kDefaultProcRoot;
        sysRoot = (sys && *sys) ? sys : kDefaultSysRoot;
        stat.path = procRoot + "/stat";
        present.path = sysRoot + "/devices/system/cpu/present";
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

// Never destroyed: samplers may outlive static destruction order.
Layer &layer()
{
    static Layer *const instance = new Layer;
    return *instance;
}

// Reads all of fd from offset 0 into buf (grown as needed). Returns the
// length, or -1 with errno set. A read that leaves room in the buffer has
// reached the end: regular files and procfs/sysfs single-buffer files
// (/proc/stat, sysfs attributes) return everything they have in one read,
// so a warm reread is one system call. A read that fills the buffer grows
// it and reads on.
long readAllAt0(int fd, std::vector<char> &buf)
{
    if (buf.size() < 4096)
        buf.resize(4096);
    std::size_t total = 0;
    for (;;) {
        if (total == buf.size()) {
            if (buf.size() > (std::size_t(1) << 30)) {
                errno = EFBIG;
                return -1;
            }
            buf.resize(buf.size() * 2);
        }
        const std::size_t room = buf.size() - total;
        const ssize_t n = ::pread(fd, buf.data() + total, room, static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        total += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < room)
            return static_cast<long>(total);
    }
}

// Opens a kept file if it is not open, or if the file it had open was
// unlinked (fixture trees are rewritten; procfs and sysfs files never are).
bool ensureOpen(KeptFile &file)
{
    if (file.fd >= 0 && file.mayBeUnlinked) {
        struct stat st;
        if (::fstat(file.fd, &st) != 0 || st.st_nlink == 0)
            file.close();
    }
    if (file.fd < 0) {
        file.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0)
            return false;
        struct statfs fs;
        file.mayBeUnlinked = !(::fstatfs(file.fd, &fs) == 0
                               && (static_cast<long>(fs.f_type) == kProcSuperMagic
                                   || static_cast<long>(fs.f_type) == kSysfsMagic));
    }
    return true;
}

// Opens (if needed) and rereads a kept file. Returns the length or -1.
long readKept(KeptFile &file, std::vector<char> &buf)
{
    if (!ensureOpen(file))
        return -1;
    const long n = readAllAt0(file.fd, buf);
    if (n < 0) {
        const int saved = errno;
        file.close(); // try afresh next time
        errno = saved;
    }
    return n;
}

// Reads a whole file once (open, read, close). Returns the length or -1.
long readOnce(const std::string &path, std::vector<char> &buf)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const long n = readAllAt0(fd, buf);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return n;
}

// The present CPUs from sysfs: highest + 1, so that index = CPU number even
// when the list has gaps ("0-1,4-5" gives 6). False when the file is
// missing, empty or malformed.
bool countFromPresent(Layer &l, unsigned *n)
{
    char small[256];
    // The list is short; read it into a small buffer without growing the
    // shared one (which may hold /proc/stat's text at this point).
    if (!ensureOpen(l.present))
        return false;
    ssize_t got;
    do {
        got = ::pread(l.present.fd, small, sizeof(small), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        l.present.close();
        return false;
    }
    if (static_cast<std::size_t>(got) == sizeof(small))
        return false; // no sane list is this long
    const std::size_t total = static_cast<std::size_t>(got);
    unsigned count = 0, highest = 0;
    if (!kyproc::parseCpuList(small, total, &count, &highest))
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
        const long n = readKept(l.stat, l.buffer);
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
        const long n = readOnce(l.sysRoot + leaf, buf);
        std::uint64_t khz = 0;
        if (n > 0 && kyproc::parseUnsigned(buf.data(), static_cast<std::size_t>(n), &khz) && khz > 0
            && khz <= UINT64_MAX / 1000) {
            *hz = khz * 1000;
            return true;
        }
    }
    const long n = readOnce(l.procRoot + "/cpuinfo", buf);
    std::uint64_t value = 0;
    if (n > 0 && kyproc::parseCpuInfoMHz(buf.data(), static_cast<std::size_t>(n), &value) && value > 0) {
        *hz = value;
        return true;
    }
    return false;
} catch (const std::bad_alloc &) {
    return false;
}

// Counts the processes in procfs and sums their threads.
bool countTasks(Layer &l, std::uint64_t *tasks, std::uint64_t *threads)
{
    std::vector<char> buf;
    try {
        buf.resize(4096);
    } catch (const std::bad_alloc &) {
        return false;
    }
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
        char path[NAME_MAX + 8];
        std::snprintf(path, sizeof(path), "%s/stat", name);
        const int fd = ::openat(dfd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // the process went away, or is not ours to see
        long n = -1;
        try {
            n = readAllAt0(fd, buf);
        } catch (const std::bad_alloc &) {
            ::close(fd);
            ok = false;
            break;
        }
        ::close(fd);
        if (n <= 0)
            continue; // it went away while we read
        std::uint64_t t = 0;
        if (!kyproc::parsePidStatThreads(buf.data(), static_cast<std::size_t>(n), &t)) {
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
    std::string path;
    {
        Layer &l = layer();
        std::lock_guard<std::mutex> lock(l.mutex);
        path = l.procRoot + "/loadavg";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[256];
    std::size_t total = 0;
    while (total < sizeof(buf)) {
        const ssize_t n = ::read(fd, buf + total, sizeof(buf) - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (total == 0)
        return -1;
    if (nelem <= 0)
        return 0; // as glibc: nothing asked, nothing stored
    if (!loadavg)
        return -1;
    double values[3];
    if (!kyproc::parseLoadAvg(buf, total, values))
        return -1;
    const int count = nelem > 3 ? 3 : nelem;
    for (int i = 0; i < count; ++i)
        loadavg[i] = values[i];
    return count;
}

} // namespace kysys

void KySetSystemRoots(const char *procRoot, const char *sysRoot)
{
    kysys::Layer &l = kysys::layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.setRoots(procRoot, sysRoot);
}

const char *KyProcRoot()
{
    kysys::Layer &l = kysys::layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.procRoot.c_str();
}

const char *KySysRoot()
{
    kysys::Layer &l = kysys::layer();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.sysRoot.c_str();
}
