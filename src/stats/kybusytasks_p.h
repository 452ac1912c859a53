// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The tasks busiest on each processor between two walks of procfs: each
// task's user and system ticks since the previous walk, put on the
// processor it last ran on. Internal: not installed, not exported.
//
// What a walk reads, through the roots in force (KySetSystemRoots):
// - <pid>/stat of every process procfs lists, the first kMaxTasks listed
//   (or the number given); a process it may not read (hidepid, another
//   user's under a stricter mount), one that ended between the listing and
//   the reading, and a file that is no regular file, too long or malformed
//   are left out without error;
// - <pid>/task/<tid>/stat of the threads of a process with more than one
//   thread that used the processor since the previous walk, while at most
//   kMaxThreadReads thread files (or the budget given) have been read in
//   this walk; a process whose threads do not fit in what is left is taken
//   whole. Only busy processes are looked into because a thread file costs
//   as much as a process's (bench_busytasks): a one-second refresh finds a
//   handful of busy processes, and the budget bounds the walk when it
//   finds many.
//
// Where the ticks go. The kernel says which processor a task ran on last,
// not where it spent its ticks: all of a task's ticks since the previous
// walk go to the processor it was on when read. A task that moved in the
// interval is put wholly on the last one; over a one-second interval most
// tasks stay put. A process taken whole goes where its first thread last
// ran; a process read thread by thread gives each thread's ticks to that
// thread's processor, and what its threads do not account for (threads
// that ended, or first appeared in this walk after its previous one read
// it whole) to its first thread's processor; the walk that first reads a
// process's threads still takes it whole, its threads count from the next.
// Per processor the ticks of one process's threads are summed: a summary
// names processes.
//
// Which ticks are the interval's. A task is known by its pid and start
// time, so a pid the kernel reused is a new task, not a step back. A task
// that was not there at the previous walk started since, and all its
// ticks are the interval's, but only when the previous walk saw every
// process (not cut by kMaxTasks); otherwise it counts from this walk on.
// The first walk has nothing to compare with and names no task.
//
// The shares: a task's ticks over the processor's own ticks over the same
// interval, which the caller has (the difference of that processor's
// /proc/stat line, all modes summed: the same clock ticks, the same
// accounting, and what the meter's bar shows for that interval). A share
// is at most 1.
//
// What is kept: the previous ticks of the tasks of the last walk only (at
// most kMaxTasks processes and kMaxThreadReads threads), and this
// interval's busy tasks; however many tasks come and go, a walk reads at
// most kMaxTasks + kMaxThreadReads stat files and keeps no more.
//
// One object belongs to one thread at a time; objects are independent.
#ifndef KYBUSYTASKS_P_H
#define KYBUSYTASKS_P_H

#include "kybusytasksmath_p.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kysys {

class BusyTasks
{
public:
    // Processes read per walk.
    static constexpr std::size_t kMaxTasks = 32768;
    // Thread stat files read per walk.
    static constexpr std::size_t kMaxThreadReads = 256;
    // The longest stat line read; a real one is under 1.2 KiB (52 fields
    // of at most 20 digits and a 64-byte name).
    static constexpr std::size_t kMaxStatSize = 4096;

    // maxThreadReads: the thread stat files one walk may read (0: every
    // process is taken whole); maxTasks: the processes it may read.
    explicit BusyTasks(std::size_t maxThreadReads = kMaxThreadReads, std::size_t maxTasks = kMaxTasks)
        : m_maxThreadReads(maxThreadReads),
          m_maxTasks(maxTasks)
    {
    }

    // Walks procfs and keeps this interval's busy tasks. False when the
    // process directory cannot be listed; the previous walk stays then.
    // After KySetSystemRoots the next walk starts afresh.
    bool sample();

    // The busiest tasks on processor between the last two walks, at most
    // kBusyTaskCount, as busiestTasks chooses them, with their share of
    // processorTicks (the processor's ticks over the same interval).
    std::vector<BusyTask> busiest(unsigned processor, std::uint64_t processorTicks) const;

    // Processes and threads whose ticks are kept for the next walk.
    std::size_t keptTasks() const { return m_seen.size(); }
    std::size_t keptThreads() const;

private:
    struct ThreadSeen {
        std::uint64_t tid;
        std::uint64_t start;
        std::uint64_t ticks;
    };
    struct TaskSeen {
        std::uint64_t pid;
        std::uint64_t start;
        std::uint64_t ticks;
        bool threadsComplete; // threads holds every thread it had
        std::vector<ThreadSeen> threads; // by tid
    };
    struct Busy {
        unsigned processor;
        TaskTicks task;
    };

    const TaskSeen *previous(std::uint64_t pid, std::uint64_t start) const;
    void readThreads(int dfd, const char *pidName, const TaskSeen *prev, bool isNew, TaskSeen &now,
                     std::size_t &budget, std::uint64_t &attributed);

    std::vector<TaskSeen> m_seen; // the last walk's processes, by pid
    std::vector<Busy> m_busy; // by processor, then pid
    std::vector<char> m_buffer;
    std::size_t m_maxThreadReads;
    std::size_t m_maxTasks;
    std::uint64_t m_generation = 0;
    bool m_looked = false; // m_seen holds a walk
    bool m_lookComplete = false; // and it saw every process
};

// The walks every BusyTasks in this process has taken (BusyTasks::sample
// calls), for tests that check a path takes none. Any thread.
std::uint64_t busyTaskWalks();

} // namespace kysys

#endif // KYBUSYTASKS_P_H
