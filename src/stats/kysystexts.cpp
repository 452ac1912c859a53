// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The text queries: the nominal clock frequency, the task and thread
// counts, and the load averages.
#include "kysyslayer_p.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kysys {

namespace {

// One process's thread count. On procfs the link count of <pid>/task is 2
// plus its threads (the same figure as num_threads in <pid>/stat), so one
// fstatat does it, where the stat file would cost the kernel a whole status
// text per process. A tree that does not keep that count (no task
// directory, fewer than three links) is asked through the stat file. 1
// counted, 0 gone (not counted), -1 malformed, -2 out of memory.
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

// Whether this procfs shows every thread of the machine, so that the
// kernel's own total (/proc/loadavg's "running/total") is the sum over its
// processes: pid 2 is kthreadd, the parent of the kernel's threads, which
// only the machine's first PID namespace shows (a container sees neither
// it nor its children), and its stat is readable (hidepid hides it from
// those who may not see every process).
bool showsWholeMachine(int dfd, std::vector<char> &buf)
{
    const int fd = openKernelFileAt(dfd, "2/stat");
    if (fd < 0)
        return false;
    const long n = readWholeAt0(fd, buf, 4096);
    ::close(fd);
    static const char kKthreadd[] = "2 (kthreadd) ";
    const std::size_t prefix = sizeof(kKthreadd) - 1;
    // "2 (kthreadd) S 0 ": its parent is 0, no process of ours.
    return n >= long(prefix + 4) && std::memcmp(buf.data(), kKthreadd, prefix) == 0
        && buf[prefix + 1] == ' ' && buf[prefix + 2] == '0' && buf[prefix + 3] == ' ';
}

} // namespace

// The nominal frequency in hertz: cpufreq's base_frequency, else its
// cpuinfo_max_freq (both kHz), else the first "cpu MHz" of /proc/cpuinfo.
// A source that is missing, empty, malformed or 0 passes to the next.
bool SystemLayer::frequency(std::uint64_t *hz)
try {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<char> buf;
    static const char *const kCpufreq[] = {"/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                           "/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"};
    for (const char *leaf : kCpufreq) {
        const long n = readFileOnce(m_sysRoot + leaf, buf);
        std::uint64_t khz = 0;
        if (n > 0 && kyproc::parseUnsigned(buf.data(), static_cast<std::size_t>(n), &khz) && khz > 0
            && khz <= UINT64_MAX / 1000) {
            *hz = khz * 1000;
            return true;
        }
    }
    const long n = readFileOnce(m_procRoot + "/cpuinfo", buf);
    std::uint64_t value = 0;
    if (n > 0 && kyproc::parseCpuInfoMHz(buf.data(), static_cast<std::size_t>(n), &value) && value > 0) {
        *hz = value;
        return true;
    }
    return false;
} catch (const std::bad_alloc &) {
    return false;
}

// The machine's thread total (loadavg) and its forks since boot (stat):
// true when the total was read; key->valid says whether the forks were too,
// so that the pair may stand for a count.
bool SystemLayer::readTasksKey(TasksKey *key)
{
    char text[256];
    const long n = m_loadavg.readStart(text, sizeof text);
    if (n <= 0 || !kyproc::parseLoadAvgThreads(text, std::size_t(n), &key->threads))
        return false;
    const long s = m_stat.read(m_buffer);
    key->valid = s > 0 && kyproc::parseStatProcesses(m_buffer.data(), std::size_t(s), &key->forks);
    return true;
}

// Counts the processes in procfs (its numeric entries) and their threads.
// Inside a PID namespace both come from the processes this procfs shows,
// never from /proc/loadavg, which counts the whole machine's threads.
bool SystemLayer::tasks(std::uint64_t *tasks, std::uint64_t *threads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every task the machine starts, process or thread, adds one to the
    // forks since boot, and every one that ends lowers the thread total:
    // while neither moved, the processes are the ones counted last time and
    // procfs need not be walked again. Both figures are the machine's,
    // whatever PID namespace reads them, and the forks never repeat (pids
    // do, after a wrap). Only a count of the whole machine is kept, since
    // only then do they speak of the same tasks. The key is read at most
    // once per call, before any walk: the key kept with a fresh count must
    // be the one the walk started from.
    TasksKey key;
    bool haveKey = false;
    if (m_tasksKept.valid) {
        haveKey = readTasksKey(&key);
        if (haveKey && key.valid && key.forks == m_tasksKept.forks && key.threads == m_tasksKept.threads) {
            *tasks = m_taskCount;
            *threads = m_threadCount;
            return true;
        }
    }
    std::vector<char> buf;
    DIR *dir = ::opendir(m_procRoot.c_str());
    if (!dir)
        return false;
    const int dfd = ::dirfd(dir);
    std::uint64_t taskCount = 0, threadCount = 0;
    bool ok = true;
    // With the whole machine in view, the kernel's thread total is the sum,
    // and the processes need only be counted, not looked into.
    bool whole = false;
    if (showsWholeMachine(dfd, buf)) {
        if (!haveKey)
            haveKey = readTasksKey(&key);
        whole = haveKey;
        if (whole)
            threadCount = key.threads;
    }

    forEachNumberedEntry(dir, [&](const char *name) {
        if (whole) {
            ++taskCount;
            return true;
        }
        std::uint64_t t = 0;
        const int got = threadsOf(dfd, name, buf, &t);
        if (got == 0)
            return true;
        if (got < 0) {
            ok = false;
            return false;
        }
        ++taskCount;
        threadCount = t > UINT64_MAX - threadCount ? UINT64_MAX : threadCount + t;
        return true;
    });
    ::closedir(dir);
    if (!ok || taskCount == 0)
        return false;
    m_tasksKept = whole ? key : TasksKey();
    m_taskCount = taskCount;
    m_threadCount = threadCount;
    *tasks = taskCount;
    *threads = threadCount;
    return true;
}

int SystemLayer::loadAverages(double loads[3])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text is a line of five short fields: only its start counts.
    char buf[256];
    const long total = m_loadavg.readStart(buf, sizeof buf);
    if (total <= 0)
        return -1;
    return kyproc::parseLoadAvg(buf, static_cast<std::size_t>(total), loads) ? 3 : 0;
}

} // namespace kysys
