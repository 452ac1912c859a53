// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The arithmetic and text of "who is busy on a processor": a task's share
// of one processor's interval, the choice of the busiest few, a command
// name made fit for display, and the one-line summary. Pure functions, no
// I/O, no Qt (kybusytasks_p.h reads the ticks). Internal: not installed.
#ifndef KYBUSYTASKSMATH_P_H
#define KYBUSYTASKSMATH_P_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kysys {

// How many tasks a processor's summary names at most.
constexpr std::size_t kBusyTaskCount = 3;

// The most bytes of a command name shown. The kernel keeps 15, but a
// workqueue worker's name in its stat line runs up to 63 with the queue's
// name appended.
constexpr std::size_t kMaxTaskNameBytes = 64;

// One task's clock ticks on one processor over an interval.
struct TaskTicks {
    std::uint64_t pid;
    std::uint64_t ticks;
    std::string name; // already fit for display (taskDisplayName)
};

// One task's share of one processor over an interval, in [0, 1].
struct BusyTask {
    std::uint64_t pid;
    double share;
    std::string name;
};

// ticks over processorTicks, both in the same clock ticks over the same
// interval; at most 1 (the two are read at slightly different moments);
// 0 when the processor had no interval (offline, or no ticks passed).
double taskShare(std::uint64_t ticks, std::uint64_t processorTicks);

// The up to n tasks with the most ticks, most first; equal ticks in
// ascending pid order, so that the choice is the same on every call. A
// task with 0 ticks is never chosen.
std::vector<TaskTicks> busiestTasks(std::vector<TaskTicks> tasks, std::size_t n = kBusyTaskCount);

// A share as a whole percent: rounded to the nearest, but at least 1 for a
// task that ran at all (the summary names only those), at most 100. Whole
// percents because that is the resolution of the ticks: at 100 ticks per
// second one tick is 1 % of a one-second interval, and a decimal would
// claim more than was measured; it also needs no decimal point at all.
int sharePercent(double share);

// A command name's bytes as valid UTF-8 of at most kMaxTaskNameBytes of
// the original: every byte that is no part of a valid UTF-8 sequence and
// every control character (a name may hold a newline or an escape)
// becomes U+FFFD; a sequence cut by the limit is dropped.
std::string taskDisplayName(const char *bytes, std::size_t length);

// "<label> NAME PCT %, NAME PCT %, NAME PCT %" for the tasks in the order
// given, e.g. "top: make 62 %, cc1plus 20 %"; label is the caller's (a
// translated word). Empty when there are no tasks: the caller shows no
// line then.
std::string busyTasksLine(const std::string &label, const std::vector<BusyTask> &tasks);

} // namespace kysys

#endif // KYBUSYTASKSMATH_P_H
