// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Parsers for the kernel's text files, kept apart from the file reading so
// they can be tested on fixture text and fuzzed. Each takes a buffer that
// need not be NUL-terminated, never reads past data + len, and reports
// malformed input as false without touching the outputs' meaning.
// Internal: not installed, not exported.
//
// Common rules (kyprocparse.cpp): numbers go through std::from_chars, so
// nothing depends on the locale; they are plain decimal digits (no sign,
// no blanks inside), leading zeros allowed, and one beyond uint64 is
// malformed, never clamped; a missing newline at the end is fine; a NUL or
// "\r" is an ordinary non-digit byte. On false, outputs keep what they held
// (parseProcStat leaves out empty). parseProcStat may throw std::bad_alloc
// while growing out (the layer catches it); the others allocate nothing.
#ifndef KYPROCPARSE_P_H
#define KYPROCPARSE_P_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kyproc {

// The /proc/stat fields the tick mapping uses, in the kernel's order.
enum StatField {
    StatUser = 0,
    StatNice,
    StatSystem,
    StatIdle,
    StatIowait,
    StatIrq,
    StatSoftirq,
    StatSteal,
    StatFieldCount
};

// One "cpuN ..." line of /proc/stat; fields an old kernel does not print
// are 0, and columns tells them from a 0 the kernel printed: it is the
// number of counters the line had, those past the kept fields included.
// guest and guest_nice are not kept (user and nice include them).
struct StatCpuLine {
    unsigned cpu;
    std::uint64_t fields[StatFieldCount];
    unsigned columns;
};

// Parses the per-processor lines of /proc/stat into out (cleared first), in
// file order. The aggregate "cpu " line and every other line are skipped.
// False when a "cpuN" line is malformed or there is no "cpuN" line at all.
// A "cpuN" line needs at least 4 fields (user nice system idle, as 2.4
// kernels print); more than 10 are accepted and the extra ignored. Fields
// are separated by blanks or tabs. The same N twice is not refused here
// (the layer refuses it).
bool parseProcStat(const char *data, std::size_t len, std::vector<StatCpuLine> &out);

// A sysfs CPU list such as "0-3,8-11\n": *count is the number of CPUs it
// names, *highest the largest number. False when empty or malformed;
// ranges must ascend without overlapping, as the kernel prints them.
bool parseCpuList(const char *data, std::size_t len, unsigned *count, unsigned *highest);

// The same list range by range: each(lo, hi) for every range, in order
// (a single CPU is lo == hi). False, possibly after some calls, when the
// list is empty or malformed by the rules above.
bool forEachCpuRange(const char *data, std::size_t len, const std::function<void(unsigned, unsigned)> &each);

// Finds the next line, from p on, that starts with key, and moves p past
// it: *value is where the blanks after the key end, *eol the line's end
// (its newline, or end). False, with p at end, when no line is left that
// starts with key.
bool nextKeyLine(const char *&p, const char *end, const char *key, const char **value, const char **eol);

// A single unsigned decimal number, optionally followed by white space (a
// sysfs value such as cpufreq's "2450000\n"). False otherwise.
bool parseUnsigned(const char *data, std::size_t len, std::uint64_t *value);

// The first "cpu MHz : 2450.000" line of /proc/cpuinfo, in hertz (digits
// past the sixth decimal are dropped). Only a line that starts with the
// key counts ("cpu MHz dynamic" is another key); if that first line's value
// is malformed the answer is false, later lines are not tried.
bool parseCpuInfoMHz(const char *data, std::size_t len, std::uint64_t *hz);

// The three load averages at the start of /proc/loadavg, each digits with
// an optional "." and decimals, blank-separated; each double is the one
// strtod gives under the C locale.
bool parseLoadAvg(const char *data, std::size_t len, double loads[3]);

// The machine's thread total: the number after the "/" of /proc/loadavg's
// fourth field ("1/325"), the kernel's count of all its threads.
bool parseLoadAvgThreads(const char *data, std::size_t len, std::uint64_t *threads);

// The "processes" line of /proc/stat: the forks since boot, every process
// and thread the machine started, whatever PID namespace reads it. Only a
// line that starts with the key counts. False without such a line, or when
// its value is malformed.
bool parseStatProcesses(const char *data, std::size_t len, std::uint64_t *forks);

// The fields of a /proc/<pid>/stat (or <pid>/task/<tid>/stat) line that
// the readers use. The command name in parentheses may itself hold blanks,
// parentheses and newlines: the last ")" of the line closes it. The line
// must run at least to field 20; fields 14, 15 and 20 must be numbers.
// Fields past 20 are optional (fields counts those there), but 22 and 39,
// when there, must be numbers too; an absent one is 0.
struct PidStat {
    const char *name; // the command name's bytes, inside data, not terminated
    std::size_t nameLength;
    std::uint64_t utime; // field 14, clock ticks
    std::uint64_t stime; // field 15, clock ticks
    std::uint64_t threads; // field 20, num_threads
    std::uint64_t startTime; // field 22, clock ticks since boot
    std::uint64_t processor; // field 39, the processor the task last ran on
    int fields; // the number of fields the line holds (20 or more)
};
bool parsePidStat(const char *data, std::size_t len, PidStat *out);

// The thread count (field 20, num_threads) of a /proc/<pid>/stat line, by
// the rules of parsePidStat.
bool parsePidStatThreads(const char *data, std::size_t len, std::uint64_t *threads);

} // namespace kyproc

#endif // KYPROCPARSE_P_H
