// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processors this process may run on: its affinity list met with the
// online list. Internal: not installed, not exported.
//
// The affinity is read from /proc/self/status ("Cpus_allowed_list"), not
// asked of sched_getaffinity(2): the file goes through the procfs root in
// force, so a fixture tree or a host's own procfs answer for themselves
// and agree with the online list read through the sysfs root, where the
// system call would always answer for the real machine. Both give the
// kernel's one mask for the process, and inside a container it already
// follows the cgroup's cpuset.cpus.effective (the kernel narrows the mask
// whenever the cpuset changes). The file speaks for the process's main
// thread; a thread that narrowed its own affinity is not followed.
#ifndef KYPROCESSORSCOPE_P_H
#define KYPROCESSORSCOPE_P_H

#include <cstddef>
#include <string>
#include <vector>

namespace kysys {

// The value of the "Cpus_allowed_list:" line of a /proc/<pid>/status
// text, blanks around it trimmed, into value. False without such a line
// (kernels before 2.6.26 print none) or when its value is empty.
bool parseCpusAllowedList(const char *data, std::size_t len, std::string *value);

// The processor numbers both CPU lists name ("0-3,8" as sysfs prints
// them), ascending. An empty or malformed online list is taken as no
// knowledge of who is online: the allowed list alone. False when the
// allowed list is empty or malformed, or names a processor at or beyond
// kMaxCpus (kysyslayer_p.h); out is left empty then.
bool scopeProcessors(const std::string &allowed, const std::string &online, std::vector<unsigned> &out);

// Reads <proc>/self/status and <sys>/devices/system/cpu/online through the
// roots in force and gives scopeProcessors' answer. False (out empty) when
// the status file or its line is missing or malformed. Any thread; keeps
// no state.
bool readProcessorScope(std::vector<unsigned> &out);

} // namespace kysys

#endif // KYPROCESSORSCOPE_P_H
