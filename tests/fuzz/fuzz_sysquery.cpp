// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Linux system queries over a procfs/sysfs tree whose files are the
// fuzz input. Besides surviving any contents, each query must agree with
// what its file says, checked through the (separately fuzzed) parsers.
//
// Input: a mask byte, an option byte, then NUL-separated chunks:
//   0 proc/stat (first reading)      4 cpu0/cpufreq/cpuinfo_max_freq
//   1 cpu/present                    5 proc/loadavg
//   2 proc/cpuinfo                   6 proc/stat (second reading, in place)
//   3 cpu0/cpufreq/base_frequency    7.. proc/<pid>/stat, one per chunk
// Mask bit i clear: chunk i's file is absent (bit 6: no second reading;
// bit 7: a stray numeric regular file in proc/ that is no task).
// Option bits 0-2: how many load averages to ask for (1 + value % 3); bit
// 3: before the second reading, the present list becomes "0-<bits 5-7>";
// bit 4: HW_NCPU is asked just before the second reading.
#include "kyfuzz.h"
#include "kyprocparse_p.h"
#include "kysysquery_p.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kysys;

namespace {

const int kMaxPids = 16;
const unsigned kMaxCpus = 65536;
const std::size_t kMaxPresentBytes = 256;

struct Reading {
    bool ok = false;
    natural_t n = 0;
    std::vector<natural_t> ticks; // 4 per processor
};

Reading readTicks()
{
    Reading r;
    natural_t n = 0;
    processor_info_array_t array = nullptr;
    mach_msg_type_number_t cnt = 0;
    const kern_return_t kr = kysys::host_processor_info(mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &n, &array, &cnt);
    if (kr != KERN_SUCCESS)
        return r;
    KY_FUZZ_CHECK(array != nullptr);
    KY_FUZZ_CHECK(cnt == n * CPU_STATE_MAX);
    r.ok = true;
    r.n = n;
    r.ticks.assign(reinterpret_cast<natural_t *>(array), reinterpret_cast<natural_t *>(array) + cnt);
    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(array), cnt * sizeof(natural_t));
    return r;
}

// The Mach counters a stat line maps to, before truncation to 32 bits.
void machTicks(const kyproc::StatCpuLine &l, std::uint64_t out[CPU_STATE_MAX])
{
    out[CPU_STATE_USER] = l.fields[kyproc::StatUser];
    out[CPU_STATE_SYSTEM] = l.fields[kyproc::StatSystem] + l.fields[kyproc::StatIrq] + l.fields[kyproc::StatSoftirq] +
                            l.fields[kyproc::StatSteal];
    out[CPU_STATE_IDLE] = l.fields[kyproc::StatIdle] + l.fields[kyproc::StatIowait];
    out[CPU_STATE_NICE] = l.fields[kyproc::StatNice];
}

// What a field's step adds: nothing when it went backwards.
std::uint64_t forward(std::uint64_t before, std::uint64_t after) { return after > before ? after - before : 0; }

void machDelta(const kyproc::StatCpuLine &a, const kyproc::StatCpuLine &b, std::uint64_t out[CPU_STATE_MAX])
{
    using namespace kyproc;
    auto d = [&](int f) { return forward(a.fields[f], b.fields[f]); };
    out[CPU_STATE_USER] = d(StatUser);
    out[CPU_STATE_SYSTEM] = d(StatSystem) + d(StatIrq) + d(StatSoftirq) + d(StatSteal);
    out[CPU_STATE_IDLE] = d(StatIdle) + d(StatIowait);
    out[CPU_STATE_NICE] = d(StatNice);
}

struct ParsedStat {
    bool ok = false;
    unsigned highest = 0;
    std::map<unsigned, kyproc::StatCpuLine> unique; // lines whose CPU appears once
    std::set<unsigned> all;
};

ParsedStat parseStat(const std::string &text)
{
    ParsedStat p;
    std::vector<kyproc::StatCpuLine> lines;
    p.ok = kyproc::parseProcStat(text.data(), text.size(), lines);
    if (!p.ok)
        return p;
    std::set<unsigned> dup;
    for (const kyproc::StatCpuLine &l : lines) {
        if (!p.all.insert(l.cpu).second)
            dup.insert(l.cpu);
        p.unique[l.cpu] = l;
        if (l.cpu > p.highest)
            p.highest = l.cpu;
    }
    for (unsigned c : dup)
        p.unique.erase(c);
    return p;
}

// A reading is refused when it lists one of the counted processors twice
// or none of them at all.
bool consistent(const ParsedStat &s, unsigned n)
{
    bool any = false;
    for (unsigned cpu : s.all) {
        if (cpu >= n)
            continue;
        if (!s.unique.count(cpu))
            return false;
        any = true;
    }
    return any;
}

void checkFirstReading(const Reading &r, const ParsedStat &s)
{
    for (const auto &entry : s.unique) {
        if (entry.first >= r.n)
            continue;
        std::uint64_t expect[CPU_STATE_MAX];
        machTicks(entry.second, expect);
        for (int k = 0; k < CPU_STATE_MAX; ++k)
            KY_FUZZ_CHECK(r.ticks[entry.first * CPU_STATE_MAX + k] == static_cast<natural_t>(expect[k]));
    }
}

void checkFrequency(const std::vector<std::string> &chunks, unsigned mask)
{
    int name[2] = {CTL_HW, HW_CPU_FREQ};
    std::uint64_t wide = 0;
    std::size_t wideLen = sizeof(wide);
    const int r8 = kysys::sysctl(name, 2, &wide, &wideLen, nullptr, 0);
    std::int32_t narrow = 0;
    std::size_t narrowLen = sizeof(narrow);
    errno = 0;
    const int r4 = kysys::sysctl(name, 2, &narrow, &narrowLen, nullptr, 0);
    const int err4 = errno;
    if (r8 == 0) {
        KY_FUZZ_CHECK(wideLen == sizeof(wide));
        if (wide <= static_cast<std::uint64_t>(INT32_MAX)) {
            KY_FUZZ_CHECK(r4 == 0 && narrowLen == sizeof(narrow));
            KY_FUZZ_CHECK(static_cast<std::uint64_t>(narrow) == wide);
        } else {
            KY_FUZZ_CHECK(r4 == -1 && err4 == ENOMEM && narrowLen == 8);
        }
    } else {
        KY_FUZZ_CHECK(r8 == -1);
        KY_FUZZ_CHECK(r4 == -1);
    }
    // base_frequency, when it holds a usable kHz value, wins.
    std::uint64_t khz = 0;
    if ((mask & (1u << 3)) && kyproc::parseUnsigned(chunks[3].data(), chunks[3].size(), &khz) && khz > 0 &&
        khz <= UINT64_MAX / 1000) {
        KY_FUZZ_CHECK(r8 == 0);
        KY_FUZZ_CHECK(wide == khz * 1000);
    }
}

void checkLoadAverage(const std::vector<std::string> &chunks, unsigned mask, int nelem)
{
    double got[3] = {-7, -7, -7};
    const int r = kysys::getloadavg(got, nelem);
    double expect[3];
    // The real file is some 30 bytes; only its start is read.
    const std::size_t len = chunks[5].size() < 256 ? chunks[5].size() : 256;
    if ((mask & (1u << 5)) && kyproc::parseLoadAvg(chunks[5].data(), len, expect)) {
        KY_FUZZ_CHECK(r == nelem);
        for (int i = 0; i < nelem; ++i)
            KY_FUZZ_CHECK(got[i] == expect[i]);
    } else {
        KY_FUZZ_CHECK(r == -1);
    }
    for (int i = nelem; i < 3; ++i)
        KY_FUZZ_CHECK(got[i] == -7);
}

void checkTasks(const std::vector<std::string> &pidStats)
{
    processor_set_name_t pset = 0;
    kysys::processor_set_default(mach_host_self(), &pset);
    processor_set_load_info info;
    std::memset(&info, 0, sizeof(info));
    mach_msg_type_number_t count = PROCESSOR_SET_LOAD_INFO_COUNT;
    const kern_return_t kr =
        kysys::processor_set_statistics(pset, PROCESSOR_SET_LOAD_INFO, reinterpret_cast<processor_set_info_t>(&info), &count);
    // An empty stat is a process that went away while being read; one that
    // does not parse makes the answer unknown.
    std::uint64_t tasks = 0, threads = 0;
    bool allParse = true;
    for (const std::string &s : pidStats) {
        if (s.empty())
            continue;
        std::uint64_t t = 0;
        if (!kyproc::parsePidStatThreads(s.data(), s.size(), &t)) {
            allParse = false;
            break;
        }
        ++tasks;
        threads += t < UINT64_MAX - threads ? t : UINT64_MAX - threads;
    }
    KY_FUZZ_CHECK((kr == KERN_SUCCESS) == (allParse && tasks > 0));
    if (kr != KERN_SUCCESS)
        return;
    KY_FUZZ_CHECK(info.task_count == static_cast<integer_t>(tasks));
    const std::uint64_t clamped = threads > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : threads;
    KY_FUZZ_CHECK(info.thread_count == static_cast<integer_t>(clamped));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const kyfuzz::ScratchTree &tree = kyfuzz::ScratchTree::instance();
    static std::set<std::string> pidDirs;

    kyfuzz::ByteReader header(data, size);
    const unsigned mask = header.u8();
    const unsigned options = header.u8();
    const std::size_t start = size < 2 ? size : 2;

    std::vector<std::string> chunks;
    {
        const char *p = reinterpret_cast<const char *>(data) + start;
        const char *const end = reinterpret_cast<const char *>(data) + size;
        while (p < end && chunks.size() < 7 + kMaxPids) {
            const char *nul = static_cast<const char *>(std::memchr(p, '\0', static_cast<std::size_t>(end - p)));
            const char *stop = nul ? nul : end;
            chunks.emplace_back(p, stop);
            p = nul ? nul + 1 : end;
        }
    }
    while (chunks.size() < 7)
        chunks.emplace_back();
    const std::vector<std::string> pidStats(chunks.begin() + 7, chunks.end());

    const std::string cpu = tree.cpuDir();
    const std::string files[6] = {tree.procRoot() + "/stat", cpu + "/present",
                                  tree.procRoot() + "/cpuinfo", cpu + "/cpu0/cpufreq/base_frequency",
                                  cpu + "/cpu0/cpufreq/cpuinfo_max_freq", tree.procRoot() + "/loadavg"};
    for (int i = 0; i < 6; ++i) {
        if (mask & (1u << i))
            tree.write(files[i], chunks[i]);
        else
            tree.remove(files[i]);
    }
    for (const std::string &dir : pidDirs)
        tree.removeTree(dir);
    pidDirs.clear();
    for (std::size_t i = 0; i < pidStats.size(); ++i) {
        const std::string dir = tree.procRoot() + "/" + std::to_string(100 + i);
        tree.write(dir + "/stat", pidStats[i]);
        pidDirs.insert(dir);
    }
    const std::string strayFile = tree.procRoot() + "/4242";
    if (mask & 0x80)
        tree.write(strayFile, "not a task\n");
    else
        tree.remove(strayFile);
    tree.makeDir(tree.procRoot() + "/sys");

    // Every input starts from a freshly pointed layer, so inputs replay alone.
    tree.use();

    // A list longer than any kernel prints, or naming more processors than
    // any kernel supports, counts as malformed.
    unsigned presentCount = 0, presentHighest = 0;
    const bool presentOk = (mask & 2) && chunks[1].size() < kMaxPresentBytes &&
                           kyproc::parseCpuList(chunks[1].data(), chunks[1].size(), &presentCount, &presentHighest) &&
                           presentHighest < kMaxCpus;

    const ParsedStat stat1 = (mask & 1) ? parseStat(chunks[0]) : ParsedStat();
    const Reading r1 = readTicks();
    const unsigned n1 = presentOk ? presentHighest + 1 : stat1.highest + 1;
    KY_FUZZ_CHECK(r1.ok == (stat1.ok && (presentOk || stat1.highest < kMaxCpus) && consistent(stat1, n1)));
    if (r1.ok) {
        KY_FUZZ_CHECK(r1.n == n1);
        checkFirstReading(r1, stat1);
        int name[2] = {CTL_HW, HW_NCPU};
        int ncpu = 0;
        std::size_t len = sizeof(ncpu);
        if (kysys::sysctl(name, 2, &ncpu, &len, nullptr, 0) == 0)
            KY_FUZZ_CHECK(static_cast<natural_t>(ncpu) == r1.n);
    }

    checkFrequency(chunks, mask);
    checkLoadAverage(chunks, mask, 1 + static_cast<int>(options % 3));
    checkTasks(pidStats);

    if (mask & (1u << 6)) {
        // The present list as the layer keeps it: taken by the first
        // reading once /proc/stat parsed (and again, unchanged, by HW_NCPU).
        bool keptOk = stat1.ok && presentOk;
        unsigned keptHighest = presentHighest;
        tree.write(files[0], chunks[6]);
        bool nowOk = presentOk;
        unsigned nowHighest = presentHighest;
        if (options & 8) {
            nowOk = true;
            nowHighest = options >> 5;
            tree.write(files[1], nowHighest == 0 ? std::string("0\n") : "0-" + std::to_string(nowHighest) + "\n");
        }
        if (options & 16) {
            // Always taken afresh, and kept for the readings after it.
            int name[2] = {CTL_HW, HW_NCPU};
            int ncpu = 0;
            std::size_t len = sizeof(ncpu);
            const int rc = kysys::sysctl(name, 2, &ncpu, &len, nullptr, 0);
            if (nowOk)
                KY_FUZZ_CHECK(rc == 0 && ncpu == static_cast<int>(nowHighest + 1));
            keptOk = nowOk;
            keptHighest = nowHighest;
        }
        const ParsedStat stat2 = parseStat(chunks[6]);
        // The second reading takes the list again only when nothing usable
        // is kept or the processors listed differ from the last successful
        // reading's.
        if (stat2.ok && (!keptOk || !r1.ok || stat2.all != stat1.all)) {
            keptOk = nowOk;
            keptHighest = nowHighest;
        }
        const Reading r2 = readTicks();
        // Without a present list the count is the highest processor seen
        // since the roots were set, so one going offline keeps its slot.
        // Whether a refused first reading's processors count as seen is
        // open, so then either count will do.
        auto expectedCount = [&](bool withFirst) {
            unsigned seen = stat2.highest;
            if (withFirst && stat1.ok && stat1.highest < kMaxCpus && stat1.highest > seen)
                seen = stat1.highest;
            return keptOk ? keptHighest + 1 : seen + 1;
        };
        auto expectedOk = [&](unsigned n) {
            return stat2.ok && (keptOk || stat2.highest < kMaxCpus) && consistent(stat2, n);
        };
        const unsigned n2 = expectedCount(true);
        const unsigned n2alt = r1.ok ? n2 : expectedCount(false);
        KY_FUZZ_CHECK(r2.ok == expectedOk(n2) || r2.ok == expectedOk(n2alt));
        if (r2.ok) {
            KY_FUZZ_CHECK((r2.n == n2 && expectedOk(n2)) || (r2.n == n2alt && expectedOk(n2alt)));
            if (!r1.ok) {
                checkFirstReading(r2, stat2);
            } else {
                const natural_t both = r1.n < r2.n ? r1.n : r2.n;
                for (natural_t i = 0; i < both; ++i) {
                    const bool dup1 = stat1.all.count(i) && !stat1.unique.count(i);
                    const bool dup2 = stat2.all.count(i) && !stat2.unique.count(i);
                    if (dup1 || dup2)
                        continue;
                    std::uint64_t step[CPU_STATE_MAX] = {0, 0, 0, 0};
                    // Offline CPUs keep their counters; a newcomer starts
                    // counting from the next reading.
                    if (stat1.unique.count(i) && stat2.unique.count(i))
                        machDelta(stat1.unique.at(i), stat2.unique.at(i), step);
                    for (int k = 0; k < CPU_STATE_MAX; ++k) {
                        const natural_t diff = r2.ticks[i * CPU_STATE_MAX + k] - r1.ticks[i * CPU_STATE_MAX + k];
                        KY_FUZZ_CHECK(diff == static_cast<natural_t>(step[k]));
                    }
                }
            }
        }
    }
    return 0;
}
