// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the library can say about one processor beyond its load: the
// machine's processor model name, a processor's current clock and, on
// hybrid machines, its core type. Pure parsers over kernel text (tested on
// fixtures) and the readers that feed them through the system layer.
// Internal: not installed, not exported; the public query is
// KyCpuModelName (kycpumodelname.h).
//
// Parsers take a buffer that need not be NUL-terminated and never read past
// data + len. /proc/cpuinfo lines are "key<blanks>: value"; keys and values
// are compared after trimming blanks and tabs, keys exactly (so "cpu MHz
// dynamic" is not "cpu MHz").
#ifndef KYCPUMODEL_P_H
#define KYCPUMODEL_P_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "kycpumodelname.h"

namespace kycpu {

// Above 10^7 MHz a clock is no clock but a malformed value, from sysfs and
// /proc/cpuinfo alike.
constexpr std::uint64_t kMaxClockKHz = 10000000ull * 1000;

// The processor model name in /proc/cpuinfo text, or "" when it names none.
// In order of preference: the first non-empty "model name" (x86 and some
// ARM kernels); "Processor" (older 32-bit ARM kernels); the processors'
// "CPU implementer" and "CPU part" when every one of them is a part we know
// by name (distinct names joined by " + ", in order of first appearance,
// e.g. "ARM Cortex-A55 + ARM Cortex-A76"); "Hardware" (the board or SoC).
// Runs of blanks collapse to one and control characters become blanks; a
// name longer than kMaxModelNameBytes (kycpumodelname.h) is cut there, at
// the start of a UTF-8 character.
std::string parseModelName(const char *data, std::size_t len);

// The name of an ARM implementer/part pair, e.g. (0x41, 0xd08) gives
// "ARM Cortex-A72"; "" for a pair not in our table.
std::string armPartName(unsigned implementer, unsigned part);

// The "cpu MHz" of the block of /proc/cpuinfo whose "processor" line is
// cpu, in kHz (rounded). False when that block or its line is missing or
// the value is not a plain positive decimal number, or above kMaxClockKHz.
bool parseCpuMHzOf(const char *data, std::size_t len, unsigned cpu, std::uint64_t *khz);

// Whether a sysfs CPU list such as "0-7,16\n" names cpu. False when the
// list is empty or malformed, by kyproc::parseCpuList's rules.
bool cpuListContains(const char *data, std::size_t len, unsigned cpu, bool *contains);

enum class CoreType { Unknown, Performance, Efficiency };

// Readers. Each reads only what it needs for the one processor it is asked
// about, through the system layer (its roots, its rules for odd files), and
// treats any failure as "not known". GUI thread or any other: they keep no
// state of their own.

// /proc/cpuinfo's model name as above, "" when there is none.
std::string readModelName();

// The processor's current clock in kHz: cpufreq's scaling_cur_freq, else
// its "cpu MHz" line; a value of 0 or above kMaxClockKHz passes to the
// next source. False when neither gives one.
bool readCurrentClockKHz(unsigned cpu, std::uint64_t *khz);

// Performance or efficiency core on a hybrid machine (both
// /sys/devices/cpu_core/cpus and /sys/devices/cpu_atom/cpus readable and
// well formed); Unknown anywhere else, or for a processor in neither list.
CoreType readCoreType(unsigned cpu);

} // namespace kycpu

#endif // KYCPUMODEL_P_H
