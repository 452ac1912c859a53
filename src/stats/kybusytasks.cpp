// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The walk of procfs that finds the busiest tasks on each processor.
#include "kybusytasks_p.h"

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"
#include "kysysquery_p.h"
#include "kyusagemath_p.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kysys {

namespace {

// Reads and parses the stat file at dfd/path. False, silently, when it is
// gone, not ours to read, no regular file, too long, malformed, or from a
// kernel too old to say where the task ran.
bool readTaskStat(int dfd, bool procfs, const char *path, std::vector<char> &buf, kyproc::PidStat *stat)
{
    const int fd = openKernelFileBelow(dfd, procfs, path);
    if (fd < 0)
        return false;
    // procfs hands a stat line out whole to one read; a tree elsewhere (a
    // copy, a fixture) may hand it out in pieces and is read to its end.
    const long n = procfs ? readLineFileAt0(fd, buf, BusyTasks::kMaxStatSize)
                          : readWholeAt0(fd, buf, BusyTasks::kMaxStatSize);
    ::close(fd);
    return n > 0 && kyproc::parsePidStat(buf.data(), std::size_t(n), stat) && stat->fields >= 39
        && stat->processor <= UINT_MAX;
}

// user + system; a hostile line's sum is held at the top, never wrapped.
std::uint64_t ticksOf(const kyproc::PidStat &s)
{
    return s.utime > UINT64_MAX - s.stime ? UINT64_MAX : s.utime + s.stime;
}

bool numberOf(const char *name, std::uint64_t *value)
{
    const char *const end = name + std::strlen(name);
    const std::from_chars_result r = std::from_chars(name, end, *value);
    return r.ec == std::errc() && r.ptr == end;
}

template <typename T, typename Id>
const T *findById(const std::vector<T> &sorted, std::uint64_t id, Id idOf)
{
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                                     [&](const T &e, std::uint64_t v) { return idOf(e) < v; });
    return it != sorted.end() && idOf(*it) == id ? &*it : nullptr;
}

std::atomic<std::uint64_t> g_walks{0};

} // namespace

std::uint64_t busyTaskWalks()
{
    return g_walks.load(std::memory_order_relaxed);
}

const BusyTasks::TaskSeen *BusyTasks::previous(std::uint64_t pid, std::uint64_t start) const
{
    const TaskSeen *t = findById(m_seen, pid, [](const TaskSeen &e) { return e.pid; });
    return t && t->start == start ? t : nullptr;
}

std::size_t BusyTasks::keptThreads() const
{
    std::size_t n = 0;
    for (const TaskSeen &t : m_seen)
        n += t.threads.size();
    return n;
}

// Reads the threads of process pidName into now.threads while the budget
// lasts, and adds the ticks of each since prev's walk to its processor.
// Only a thread prev knew has a difference; when prev read them all (or
// the process is new), a thread it did not know is new and all its ticks
// count.
void BusyTasks::readThreads(int dfd, const char *pidName, const TaskSeen *prev, bool isNew, TaskSeen &now,
                            std::size_t &budget, std::uint64_t &attributed)
{
    char path[NAME_MAX + 8];
    std::snprintf(path, sizeof path, "%s/task", pidName);
    const int tfd = ::openat(dfd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (tfd < 0)
        return;
    DIR *dir = ::fdopendir(tfd);
    if (!dir) {
        ::close(tfd);
        return;
    }
    const bool procfs = onProcfs(tfd);
    const bool allThreadsKnown = prev ? prev->threadsComplete : isNew;
    bool complete = true;
    forEachNumberedEntry(dir, [&](const char *tidName) {
        if (budget == 0) {
            complete = false;
            return false;
        }
        --budget;
        std::uint64_t tid = 0;
        char statPath[NAME_MAX + 8];
        std::snprintf(statPath, sizeof statPath, "%s/stat", tidName);
        kyproc::PidStat ts;
        if (!numberOf(tidName, &tid) || !readTaskStat(::dirfd(dir), procfs, statPath, m_buffer, &ts))
            return true; // it ended, or is not ours to see
        const std::uint64_t ticks = ticksOf(ts);
        const ThreadSeen *was =
            prev ? findById(prev->threads, tid, [](const ThreadSeen &e) { return e.tid; }) : nullptr;
        std::uint64_t delta = 0;
        if (was && was->start == ts.startTime)
            delta = kyusage::counterDelta(ticks, was->ticks);
        else if (allThreadsKnown)
            delta = ticks;
        now.threads.push_back({tid, ts.startTime, ticks});
        if (delta > 0) {
            m_busy.push_back({unsigned(ts.processor), {now.pid, delta, std::string()}});
            attributed += delta;
        }
        return true;
    });
    ::closedir(dir);
    std::sort(now.threads.begin(), now.threads.end(),
              [](const ThreadSeen &a, const ThreadSeen &b) { return a.tid < b.tid; });
    now.threadsComplete = complete;
}

bool BusyTasks::sample()
{
    g_walks.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t generation = rootsGeneration();
    if (generation != m_generation) {
        m_generation = generation;
        m_seen.clear();
        m_busy.clear();
        m_looked = m_lookComplete = false;
    }
    DIR *dir = ::opendir(currentRoot(Root::Proc));
    if (!dir)
        return false;
    const int dfd = ::dirfd(dir);
    const bool procfs = onProcfs(dfd);
    std::vector<TaskSeen> seen;
    seen.reserve(std::min(m_seen.size() + 64, m_maxTasks));
    m_busy.clear();
    std::size_t threadBudget = m_maxThreadReads;
    bool complete = true;
    forEachNumberedEntry(dir, [&](const char *name) {
        if (seen.size() >= m_maxTasks) {
            complete = false;
            return false;
        }
        std::uint64_t pid = 0;
        char path[NAME_MAX + 8];
        std::snprintf(path, sizeof path, "%s/stat", name);
        kyproc::PidStat ps;
        if (!numberOf(name, &pid) || !readTaskStat(dfd, procfs, path, m_buffer, &ps))
            return true;
        const std::uint64_t ticks = ticksOf(ps);
        const TaskSeen *prev = previous(pid, ps.startTime);
        const bool isNew = !prev && m_looked && m_lookComplete;
        const std::uint64_t delta = prev ? kyusage::counterDelta(ticks, prev->ticks) : isNew ? ticks : 0;
        seen.push_back({pid, ps.startTime, ticks, false, {}});
        if (delta == 0)
            return true;
        // The name and processor before the threads' readings reuse the buffer.
        const unsigned processor = unsigned(ps.processor);
        std::string display = taskDisplayName(ps.name, ps.nameLength);
        const std::size_t firstBusy = m_busy.size();
        std::uint64_t attributed = 0;
        if (ps.threads > 1 && ps.threads <= threadBudget)
            readThreads(dfd, name, prev, isNew, seen.back(), threadBudget, attributed);
        if (delta > attributed)
            m_busy.push_back({processor, {pid, delta - attributed, std::string()}});
        for (std::size_t i = firstBusy; i < m_busy.size(); ++i)
            m_busy[i].task.name = display;
        return true;
    });
    ::closedir(dir);
    const auto byPid = [](const TaskSeen &a, const TaskSeen &b) { return a.pid < b.pid; };
    if (!std::is_sorted(seen.begin(), seen.end(), byPid))
        std::sort(seen.begin(), seen.end(), byPid);
    m_seen.swap(seen);
    m_looked = true;
    m_lookComplete = complete;
    // One entry per processor and process: a process's threads summed.
    std::sort(m_busy.begin(), m_busy.end(), [](const Busy &a, const Busy &b) {
        return a.processor != b.processor ? a.processor < b.processor : a.task.pid < b.task.pid;
    });
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_busy.size(); ++i) {
        if (out > 0 && m_busy[out - 1].processor == m_busy[i].processor
            && m_busy[out - 1].task.pid == m_busy[i].task.pid)
            m_busy[out - 1].task.ticks += m_busy[i].task.ticks;
        else if (out++ != i)
            m_busy[out - 1] = std::move(m_busy[i]);
    }
    m_busy.resize(out);
    return true;
}

std::vector<BusyTask> BusyTasks::busiest(unsigned processor, std::uint64_t processorTicks) const
{
    const auto range = std::equal_range(m_busy.begin(), m_busy.end(), Busy{processor, {0, 0, std::string()}},
                                        [](const Busy &a, const Busy &b) { return a.processor < b.processor; });
    std::vector<TaskTicks> on;
    for (auto it = range.first; it != range.second; ++it)
        on.push_back(it->task);
    std::vector<BusyTask> top;
    for (const TaskTicks &t : busiestTasks(std::move(on)))
        top.push_back({t.pid, taskShare(t.ticks, processorTicks), t.name});
    return top;
}

} // namespace kysys
