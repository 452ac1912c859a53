// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Where a process's cgroup is, the CPU quota that limits it and the CPU
// time its limited cgroup used, in cgroup v2 and v1. Internal: not
// installed, not exported.
//
// The parsers are pure and take buffers that need not be NUL-terminated;
// the readers go through the roots in force (KySetSystemRoots) and the
// layer's rules for odd files. A cgroup file system is reached only where
// it is mounted below /sys (where every init system and container runtime
// mounts it), read through the sysfs root.
//
// Which quota: the process's own cgroup first, then each ancestor up to the
// top of the mount, the nearest one with a quota winning. A quota on a
// parent limits every child too, and the nearest one is the limit given to
// this process's own group of work (a container's, where a Kubernetes pod
// above holds the sum of its containers'). A tighter quota further up is
// not looked for. The CPU time is that of the cgroup that holds the quota,
// since all of its members count against it.
#ifndef KYCGROUPCPU_P_H
#define KYCGROUPCPU_P_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kysys {

// One line of /proc/<pid>/cgroup, "hierarchy-ID:controller-list:path":
// "0::/user.slice" for cgroup v2, "4:cpu,cpuacct:/docker/1a2b" for v1.
struct CgroupLine {
    unsigned hierarchy = 0;
    std::string controllers; // comma-separated, empty for v2
    std::string path;        // as the kernel prints it, from "/"
};

// All lines of a /proc/<pid>/cgroup text, in order. False when a line is
// malformed (no two colons, a hierarchy that is no number, a path that does
// not start with "/") or there is none; out is empty then.
bool parseProcCgroup(const char *data, std::size_t len, std::vector<CgroupLine> &out);

// A cgroup file system in /proc/<pid>/mountinfo.
struct CgroupMount {
    bool v2 = false;          // "cgroup2"; otherwise a v1 "cgroup" hierarchy
    std::string root;         // the mount's root within the hierarchy
    std::string mountPoint;   // octal escapes (\040) undone
    std::string superOptions; // v1: names its controllers ("rw,cpu,cpuacct")
};

// The cgroup and cgroup2 mounts of a mountinfo text, in order; other
// mounts and malformed lines are passed over.
void parseCgroupMounts(const char *data, std::size_t len, std::vector<CgroupMount> &out);

// Whether a comma-separated list names name as one of its items.
bool listNames(const std::string &list, const char *name);

// Where a process's CPU controller files are. Paths are below the sysfs
// root ("fs/cgroup/cpu,cpuacct"), cgroup paths as /proc/<pid>/cgroup
// gives them.
struct CgroupCpuPlace {
    int version = 0;        // 2 or 1; 0: not found
    std::string quotaMount; // the directory of the mount's root
    std::string quotaRoot;  // the mount's root within the hierarchy
    std::string quotaPath;  // the process's cgroup in the hierarchy
    std::string usageMount; // v1: the cpuacct hierarchy's; v2: as quota
    std::string usageRoot;
};

// Finds the hierarchy that holds the cpu controller: a v1 one when the
// cgroup lines and a mount name "cpu" (the controller is then bound to it
// and cgroup v2 cannot have it), else cgroup v2 ("0::"). The usage comes
// from the v1 "cpuacct" hierarchy, which may be mounted with "cpu" or on
// its own. A mount counts when it lies below /sys and its root holds the
// process's path; a path with a ".." component is refused. False when
// nothing fits.
bool locateCgroupCpu(const std::vector<CgroupLine> &lines, const std::vector<CgroupMount> &mounts,
                     CgroupCpuPlace *place);

// The directory of cgroup path in a mount (both as above): the mount's
// directory, then path past the mount's root. False when path is not
// below root.
bool cgroupDirectory(const std::string &mountDir, const std::string &root, const std::string &path,
                     std::string *dir);

// A CPU bandwidth limit: quotaUsec of CPU time in every periodUsec of wall
// time (50000 in 100000: half a processor).
struct CpuQuota {
    std::uint64_t quotaUsec = 0;
    std::uint64_t periodUsec = 0;
    bool operator==(const CpuQuota &o) const { return quotaUsec == o.quotaUsec && periodUsec == o.periodUsec; }
};

enum class QuotaText { Limited, Unlimited, Malformed };

// cgroup v2's cpu.max: "max 100000" (no limit) or "50000 100000"; the
// period may be left out (then 100000, the kernel's default). A quota or
// period of 0 is malformed.
QuotaText parseCpuMax(const char *data, std::size_t len, CpuQuota *quota);

// cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us texts: a quota of -1
// is no limit; other negative values and 0 are malformed, as is a period
// of 0.
QuotaText parseCfsQuota(const std::string &quotaText, const std::string &periodText, CpuQuota *quota);

// The CPU time in nanoseconds: cgroup v2's cpu.stat "usage_usec" line (in
// microseconds), cgroup v1's cpuacct.usage (in nanoseconds). False when
// malformed, or beyond 2^64 ns.
bool parseCpuStatUsage(const char *data, std::size_t len, std::uint64_t *ns);
bool parseCpuacctUsage(const char *data, std::size_t len, std::uint64_t *ns);

// The limit that applies to a process and where its use is counted.
struct CgroupCpuLimit {
    int version = 0;        // 2 or 1
    std::string cgroupPath; // the limited cgroup (the process's or an ancestor's)
    std::string usageFile;  // below the sysfs root
    CpuQuota quota;
};

// The text of <proc>/<pid>/cgroup (pid 0: "self"). False when unreadable.
bool readProcCgroupText(int pid, std::string *text);

// Finds the place from a /proc/<pid>/cgroup text and this process's
// mountinfo (read here: mounts are the reader's own). False when it is
// unreadable or locateCgroupCpu finds nothing.
bool readCgroupCpuPlace(const std::string &cgroupText, CgroupCpuPlace *place);

// Walks the place's cgroup upwards, to the top of its mount, for the
// nearest quota. Limited with *limit filled; Unlimited when no level sets
// one; Malformed when the process's own cgroup has no readable quota file
// (the hierarchy is not what the place says) or a quota text is malformed.
QuotaText readCgroupCpuLimit(const CgroupCpuPlace &place, CgroupCpuLimit *limit);

// The three steps above for a process (pid 0: this one).
QuotaText readCgroupCpuLimit(int pid, CgroupCpuLimit *limit);

// Reads the CPU time counted at a limit's usageFile, in nanoseconds.
bool readCgroupCpuUsage(const CgroupCpuLimit &limit, std::uint64_t *ns);

} // namespace kysys

#endif // KYCGROUPCPU_P_H
