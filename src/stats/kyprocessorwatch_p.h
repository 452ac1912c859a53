// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Who is busy on each processor and how hot it is, looked at on demand:
// the busy-task walk (kybusytasks_p.h), each processor's ticks over the
// same interval (the shares' denominator) and the temperatures
// (kytemperature_p.h). For callers that look only while someone asks (a
// shown tooltip, a model's "top tasks" while a view shows them): nothing
// is read between looks, and the interval is the time between the last two.
// Internal: not installed, not exported.
//
// One look reads /proc/stat's processor lines, walks procfs, then reads
// the temperature sensors of the processors /proc/stat has listed so far
// (the highest CPU number + 1, never shrinking, at most kMaxCpus).
// A processor's ticks are all its /proc/stat modes summed, as the busy-task
// walk expects. After KySetSystemRoots the next look starts afresh.
// One object belongs to one thread at a time.
#ifndef KYPROCESSORWATCH_P_H
#define KYPROCESSORWATCH_P_H

#include "kybusytasks_p.h"
#include "kytemperature_p.h"

#include <cstdint>
#include <vector>

namespace kysys {

// How long a caller keeps a watch after its last look before dropping it
// (its memory with it): the next look then starts afresh, so that no look
// is measured over more than this.
constexpr int kWatchIdleMs = 10000;

class ProcessorWatch
{
public:
    // Takes one look. False when neither the process list nor /proc/stat
    // could be read; what the last look found stays then.
    bool look();

    // The busiest tasks on processor between the last two looks, most
    // first, at most kBusyTaskCount, with their share of that processor.
    // Empty after the first look, and for a processor without ticks in the
    // interval (offline, unknown, or /proc/stat unreadable at either look).
    std::vector<BusyTask> busiest(unsigned processor) const;

    // The processor's temperature at the last look; unknown before one.
    Temperature temperature(unsigned processor) const;

private:
    BusyTasks m_tasks;
    TemperatureReader m_heat;
    std::vector<Temperature> m_temperatures;
    std::vector<std::uint64_t> m_ticks; // per processor at the last look; 0: not listed
    std::vector<std::uint64_t> m_interval; // per processor, between the last two looks
    std::uint64_t m_generation = 0;
    unsigned m_count = 0;
};

} // namespace kysys

#endif // KYPROCESSORWATCH_P_H
