// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The quota share's arithmetic and its per-refresh sampler.
#include "kyquotasampler_p.h"

#include <ctime>
#include <new>

#include "kysysquery_p.h"

namespace kysys {

bool quotaShare(std::uint64_t usageBeforeNs, std::uint64_t usageNowNs, std::uint64_t wallBeforeNs,
                std::uint64_t wallNowNs, const CpuQuota &quota, double *share)
{
    if (usageNowNs < usageBeforeNs || wallNowNs <= wallBeforeNs || quota.quotaUsec == 0 || quota.periodUsec == 0)
        return false;
    // In long double the products of two 64-bit counts keep their
    // precision; the quotient is what a display needs.
    const long double used = static_cast<long double>(usageNowNs - usageBeforeNs) * quota.periodUsec;
    const long double allowed = static_cast<long double>(wallNowNs - wallBeforeNs) * quota.quotaUsec;
    *share = static_cast<double>(used / allowed);
    return true;
}

QuotaSample QuotaSampler::sample()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return sample(std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec));
}

void QuotaSampler::reset()
{
    m_cgroupText.clear();
    m_stale = true;
    m_havePlace = false;
    m_haveBase = false;
}

QuotaSample QuotaSampler::sample(std::uint64_t wallNs)
{
    QuotaSample out;
    try {
        const std::uint64_t roots = rootsGeneration();
        if (roots != m_roots)
            reset();
        m_roots = roots;
        std::string text;
        if (!readProcCgroupText(m_pid, &text)) {
            reset();
            return out;
        }
        if (m_stale || text != m_cgroupText) {
            m_havePlace = readCgroupCpuPlace(text, &m_place);
            m_cgroupText = text;
            m_stale = false;
        }
        CgroupCpuLimit limit;
        const QuotaText found = m_havePlace ? readCgroupCpuLimit(m_place, &limit) : QuotaText::Malformed;
        if (found == QuotaText::Limited) {
            out.limited = true;
            out.quota = limit.quota;
            out.processors = double(limit.quota.quotaUsec) / double(limit.quota.periodUsec);
        }
        std::uint64_t usage = 0;
        if (found != QuotaText::Limited || !readCgroupCpuUsage(limit, &usage)) {
            // A place that no longer reads is looked for afresh next time;
            // a membership with no place is not looked at again until it
            // changes.
            if (found == QuotaText::Malformed && m_havePlace)
                m_stale = true;
            m_haveBase = false;
            return out;
        }
        // The share holds only over an interval under one and the same
        // limit, counted in one and the same place.
        if (m_haveBase && m_base.usageFile == limit.usageFile && m_base.quota == limit.quota)
            out.hasShare = quotaShare(m_baseUsageNs, usage, m_baseWallNs, wallNs, limit.quota, &out.share);
        m_haveBase = true;
        m_base = limit;
        m_baseUsageNs = usage;
        m_baseWallNs = wallNs;
    } catch (const std::bad_alloc &) {
        reset();
        return QuotaSample();
    }
    return out;
}

} // namespace kysys
