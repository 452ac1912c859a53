// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The share of a cgroup's CPU quota used over a refresh interval: the pure
// arithmetic and the sampler a refresh calls. Internal: not installed, not
// exported.
#ifndef KYQUOTASAMPLER_P_H
#define KYQUOTASAMPLER_P_H

#include <cstdint>
#include <string>

#include "kycgroupcpu_p.h"

namespace kysys {

// The share of quota used between two readings: the CPU time used,
// divided by what the quota allows over the wall time between them,
// Δusage / (quota / period × Δwall), all times in nanoseconds. 1 is the
// whole quota; a cgroup may go above 1 by a little (a period that began
// before the interval, cpu.max.burst). False (no sample) when either
// counter did not move forwards: a usage that went back (the cgroup was
// made anew, a counter reset or wrapped) or a wall time that did not
// advance, or when the quota is 0.
bool quotaShare(std::uint64_t usageBeforeNs, std::uint64_t usageNowNs, std::uint64_t wallBeforeNs,
                std::uint64_t wallNowNs, const CpuQuota &quota, double *share);

// One refresh's answer.
struct QuotaSample {
    bool limited = false;  // a quota applies to the process
    CpuQuota quota;        // when limited
    double processors = 0; // the quota in processors (quota / period)
    bool hasShare = false; // a share over the interval since the last sample
    double share = 0;      // when hasShare, as quotaShare gives it
};

// Samples the quota share of one process (pid 0: this one), once per
// refresh. Each sample rereads the process's cgroup membership (a process
// may be moved), the quota files up its hierarchy (a quota may be changed
// at any time) and the limited cgroup's CPU time; the mount table only when
// the membership changed, the place found stopped reading, or the roots
// changed (KySetSystemRoots). The first sample, and the first one after the
// limit moved to another cgroup or changed, has no share: it is the
// baseline. Not thread-safe: one thread at a time per sampler (separate
// samplers share nothing).
class QuotaSampler
{
public:
    explicit QuotaSampler(int pid = 0) : m_pid(pid) {}

    // wallNs: a monotonic clock's reading (CLOCK_MONOTONIC).
    QuotaSample sample(std::uint64_t wallNs);
    // At CLOCK_MONOTONIC's reading now.
    QuotaSample sample();

    // Forgets the baseline and the place found: the next sample starts
    // afresh.
    void reset();

private:
    int m_pid;
    std::uint64_t m_roots = 0; // the roots generation of the place
    std::string m_cgroupText;  // the membership the place was looked for
    bool m_stale = true;       // look for the place again
    bool m_havePlace = false;
    CgroupCpuPlace m_place;
    bool m_haveBase = false;
    CgroupCpuLimit m_base; // the limit the baseline was taken for
    std::uint64_t m_baseUsageNs = 0;
    std::uint64_t m_baseWallNs = 0;
};

} // namespace kysys

#endif // KYQUOTASAMPLER_P_H
