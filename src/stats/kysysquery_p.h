// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The kernel queries the library makes, with the macOS names and calling
// conventions, and what callers may rely on. Internal: not installed, not
// exported. Callers name the functions with the namespace (kysys::sysctl)
// so that glibc's own getloadavg never makes a call ambiguous; the
// constants and types are used unqualified through "using namespace kysys".
//
// Linux notes (what our implementation promises beyond the Mach contract):
// - host_processor_info(PROCESSOR_CPU_LOAD_INFO): one entry per present
//   processor, indexed by the kernel's CPU number; counters are kept
//   monotonic (a field that steps back adds nothing) and reported as their
//   low 32 bits. The array must go back through vm_deallocate.
// - sysctl(CTL_HW, HW_CPU_FREQ): with a 4-byte buffer the value must fit a
//   signed 32-bit int, else -1 with errno ENOMEM and *oldlenp set to 8; an
//   8-byte buffer receives the full value as a uint64_t.
// - sysctl(CTL_HW, HW_NCPU): the same count host_processor_info reports.
// - processor_set_statistics(PROCESSOR_SET_LOAD_INFO): processes and
//   threads visible in procfs.
// - getloadavg: procfs loadavg.
//
// In more detail (the layer: kysyslayer_p.h and its rooms; tests in tests/stats):
// - Handles: mach_host_self() and mach_task_self() return fixed nonzero
//   handles; processor_set_default gives the one default set for that host
//   (another host or a null out-pointer: KERN_INVALID_ARGUMENT).
// - host_processor_info: the wrong host or flavour, or a null out-pointer,
//   is KERN_INVALID_ARGUMENT; a missing, unreadable, empty or malformed
//   /proc/stat (also: a processor listed twice, or none of the counted
//   ones listed) is KERN_FAILURE; no memory is KERN_RESOURCE_SHORTAGE. On
//   failure the out-parameters and the remembered counters are untouched.
//   The count N is the highest CPU number in sysfs' present list + 1, so
//   that entry i is kernel CPU i even when the list has gaps ("0-1,4-5"
//   gives N = 6; entries 2 and 3 stay 0); without a usable present list,
//   the highest cpuN of /proc/stat + 1 (never shrinking). The count is
//   remembered. The present list is reread on every HW_NCPU query; by
//   host_processor_info only on its first reading after KySetSystemRoots,
//   after a read of the list failed, and when the processors /proc/stat
//   lists differ from those of the last successful reading. So a list that
//   changes on its own shows at the next such change or HW_NCPU query (a
//   present but offline processor reads as idle anyway). Lines for CPU
//   numbers >= N are not shown. A processor missing from /proc/stat
//   (offline) keeps its counters. Mapping: user = user, nice = nice (guest
//   time is already inside both), system = system + irq + softirq + steal,
//   idle = idle + iowait; fields an old kernel lacks count as 0.
// - The same array carries the kernel's modes for the stacked drawing,
//   past the count x CPU_STATE_MAX counters the Mach contract names (and
//   the element count says): processorModeTicks() below.
// - vm_deallocate: address 0 is a no-op (KERN_SUCCESS). Each reading hands
//   out an array of its own. An address the layer did not hand out (or one
//   already released) is KERN_INVALID_ADDRESS and left alone; another task
//   is KERN_INVALID_ARGUMENT. Arrays stay valid across KySetSystemRoots.
// - processor_set_statistics: wrong set or flavour, null pointers or
//   *info_outCnt < 4 are KERN_INVALID_ARGUMENT; no procfs, no process or a
//   malformed <pid>/stat is KERN_FAILURE. On success *info_outCnt = 4,
//   task_count = processes, thread_count = their num_threads summed (both
//   clamped to INT_MAX), load_average and mach_factor 0. Processes that
//   vanish while being read are not counted. The threads come from each
//   <pid>/task's link count where procfs keeps it, and from /proc/loadavg's
//   total when procfs shows the whole machine (kthreadd at pid 2); the stat
//   file is read only where neither tells.
// - sysctl: a null name or namelen != 2 is EINVAL; a name other than
//   CTL_HW.HW_NCPU / CTL_HW.HW_CPU_FREQ is ENOTSUP; newp non-null is EPERM;
//   oldlenp null is EINVAL. oldp null returns 0 with the size needed in
//   *oldlenp (4, or 8 for a frequency above INT32_MAX). HW_NCPU writes an
//   int (a buffer under 4 bytes: ENOMEM). A value that cannot be read is
//   -1 with errno ENOENT. HW_CPU_FREQ sources, in order: cpufreq
//   base_frequency, then cpuinfo_max_freq (kHz, of cpu0), then the first
//   "cpu MHz" line of /proc/cpuinfo; a missing, empty, malformed or zero
//   source passes to the next.
// - getloadavg: nelem <= 0 returns 0 when the file is readable (as glibc);
//   more than 3 are clamped to 3; a missing, empty or malformed file, or a
//   null array, is -1 and nothing is stored. Parsing does not depend on the
//   locale.
// - Every file it reads: a regular file only, opened without blocking, at
//   most kMaxKernelFileSize bytes, and a kept descriptor follows its path
//   (kykernelfile_p.h); anything else reads as a missing file.
// - All of it runs behind the layer's mutex; the roots are those of
//   KySetSystemRoots (kysystemroots.h).
#ifndef KYSYSQUERY_P_H
#define KYSYSQUERY_P_H

#include "kymachapi_p.h" // the queries themselves, declared per platform
#include "kykernelfile_p.h"

#include <cstddef>
#include <cstdint>

namespace kysys {

// A number that every KySetSystemRoots call changes, even to the same
// roots. A sampler whose snapshot came through other roots takes the next
// reading as a fresh baseline instead of a difference between two
// machines; it asks before and after its reading, and only when both agree
// does it know which roots the reading came through. What is cached above
// the layer (the aggregator's processor count) compares it too.
std::uint64_t rootsGeneration();

// Per-mode counters of the reading behind an array host_processor_info
// handed out and not yet released: for each of its processors,
// kPerProcessorModeWords words: the /proc/stat fields user nice system
// idle iowait irq softirq steal (kyproc::StatField order), each kept
// monotonic and reported as its low 32 bits like the states, then the
// number of counters the processor's line had when last listed (0: never
// listed; under 8: the kernel lacks the fields past it, which read 0).
// Null for any other address. Read with the same reading, so the modes
// cost no second read of /proc/stat.
constexpr std::size_t kPerProcessorModeWords = 9;
const natural_t *processorModeTicks(const processor_info_array_t info);

} // namespace kysys

#endif // KYSYSQUERY_P_H
