// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The usage arithmetic that every source of readings shares: how the
// kernel's accounting modes fold into the meter's four states, how two
// readings of a counter become a difference, and how one interval's
// differences become fractions. Pure functions, no I/O, no Qt; the local
// sampler and the fleet meter both stand on them. Internal: not installed.
#ifndef KYUSAGEMATH_P_H
#define KYUSAGEMATH_P_H

#include <cmath>
#include <cstdint>

namespace kyusage {

// The kernel's modes, in /proc/stat's column order (node_exporter's "mode"
// label uses the same words). guest and guest_nice are left out on
// purpose: the kernel already counts them inside user and nice.
enum Mode { ModeUser, ModeNice, ModeSystem, ModeIdle, ModeIowait, ModeIrq, ModeSoftirq, ModeSteal, ModeCount };

// The meter's states, in the order of the Mach CPU_STATE_* indices.
enum State { StateUser, StateSystem, StateIdle, StateNice, StateCount };

// user -> user, nice -> nice, system + irq + softirq + steal -> system,
// idle + iowait -> idle.
constexpr State stateOfMode(Mode m)
{
    return m == ModeUser ? StateUser
         : m == ModeNice ? StateNice
         : (m == ModeIdle || m == ModeIowait) ? StateIdle
                                               : StateSystem;
}

template <typename T>
void foldModes(const T modes[ModeCount], T states[StateCount])
{
    for (int s = 0; s < StateCount; ++s)
        states[s] = T();
    for (int m = 0; m < ModeCount; ++m)
        states[stateOfMode(Mode(m))] += modes[m];
}

// A counter that stepped back (a host rebooted, an exporter restarted, idle
// time on a tickless kernel) adds nothing rather than a huge number.
inline std::uint64_t counterDelta(std::uint64_t now, std::uint64_t then)
{
    return now >= then ? now - then : 0;
}

// The same for counters in seconds; NaN and infinities add nothing either.
inline double counterDelta(double now, double then)
{
    const double d = now - then;
    return std::isfinite(d) && d > 0.0 ? d : 0.0;
}

// Ticks handed over as their low 32 bits wrap; the difference is taken
// modulo 2^32. An advance of 2^31 ticks or more in one reading (248 days
// at 100 Hz) cannot be real, so it is treated like a step back.
inline std::uint32_t tickDelta(std::uint32_t now, std::uint32_t then)
{
    const std::uint32_t d = now - then;
    return d >= 0x80000000u ? 0u : d;
}

// The sampler's five ratios of one interval: system, user and nice over
// the sum of all four states, system and user over the sum without nice.
// An empty sum counts as 1, so an interval in which nothing moved gives
// zeros. The sums are 64-bit: four differences below 2^31 each can pass
// 2^32 together, and a 32-bit sum that wrapped would give ratios above 1.
struct LoadRatios {
    double system, user, nice, systemNoNice, userNoNice;
};

inline LoadRatios loadRatios(std::uint64_t user, std::uint64_t system, std::uint64_t idle, std::uint64_t nice)
{
    std::uint64_t shortSum = user + system + idle;
    std::uint64_t fullSum = shortSum + nice;
    if (shortSum == 0)
        shortSum = 1;
    if (fullSum == 0)
        fullSum = 1;
    const double full = double(fullSum);
    const double part = double(shortSum);
    return LoadRatios{double(system) / full, double(user) / full, double(nice) / full,
                      double(system) / part, double(user) / part};
}

// One interval's differences per state as shares of their sum. An interval
// in which nothing moved gives all zeros and ran == false: a processor that
// is online always accrues idle time, so it was offline the whole time.
//
// online is what the meter shows: splitOf() sets it to ran, and the local
// sampler's interval (kysamplerinterval_p.h) applies the one offline rule on
// top, which also looks at the other processors and the previous interval.
struct Split {
    double user = 0.0;
    double system = 0.0;
    double nice = 0.0;
    double idle = 0.0;
    bool ran = false;
    bool online = false;
};

template <typename T>
Split splitOf(const T d[StateCount])
{
    Split s;
    const double total = double(d[StateUser]) + double(d[StateSystem]) + double(d[StateIdle])
                       + double(d[StateNice]);
    if (!(total > 0.0) || !std::isfinite(total))
        return s;
    s.user = double(d[StateUser]) / total;
    s.system = double(d[StateSystem]) / total;
    s.nice = double(d[StateNice]) / total;
    s.idle = double(d[StateIdle]) / total;
    s.ran = true;
    s.online = true;
    return s;
}

// One interval's differences per kernel mode (in Mode order) as shares of
// their sum, idle included, so the shares of a processor that ran sum to
// 1. columns is how many counters the processor's /proc/stat line had:
// the kernel has the modes before it (2.4 kernels print four, 2.6 added
// iowait, irq and softirq, 2.6.11 steal); the others are not present and
// their share is 0, whatever d holds for them. Nothing moved, or no
// column at all: all shares 0.
struct ModeShares {
    double share[ModeCount] = {};
    int present = 0; // the modes below this one are the kernel's

    bool has(Mode m) const { return int(m) < present; }
};

template <typename T>
ModeShares modeSharesOf(const T d[ModeCount], unsigned columns)
{
    ModeShares s;
    s.present = columns < unsigned(ModeCount) ? int(columns) : int(ModeCount);
    double total = 0.0;
    for (int m = 0; m < s.present; ++m)
        total += double(d[m]);
    if (!(total > 0.0) || !std::isfinite(total))
        return s;
    for (int m = 0; m < s.present; ++m)
        s.share[m] = double(d[m]) / total;
    return s;
}

// The shares of the busy modes (all but idle) in Mode order, as many as the
// kernel has: 7 with steal, 6 without, 3 from a 2.4 kernel, none without a
// baseline. This is the order a stacked bar is drawn in, bottom to top.
// Writes them to out and returns how many.
inline int busyModeShares(const ModeShares &s, double out[ModeCount - 1])
{
    int n = 0;
    for (int m = 0; m < s.present && m < ModeCount; ++m)
        if (m != ModeIdle)
            out[n++] = s.share[m];
    return n;
}

// The busy fraction a cell shows, in [0, 1] whatever the input (NaN gives 0).
inline float busyFraction(double system, double nice, double user)
{
    const float f = float(system + nice + user);
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}

} // namespace kyusage

#endif // KYUSAGEMATH_P_H
