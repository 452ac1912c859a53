// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A sampler's last interval and the offline rule.
#include "kysamplerinterval_p.h"

#include "kymaccpustatus.h"
#include "kymaccpustatus_p.h"

#include <new>

namespace kysampler {

namespace {

// The counters come in the Mach state order, which the shared arithmetic
// follows too.
static_assert(int(kyusage::StateCount) == int(kysys::CPU_STATE_MAX)
                  && int(kyusage::StateUser) == int(kysys::CPU_STATE_USER)
                  && int(kyusage::StateSystem) == int(kysys::CPU_STATE_SYSTEM)
                  && int(kyusage::StateIdle) == int(kysys::CPU_STATE_IDLE)
                  && int(kyusage::StateNice) == int(kysys::CPU_STATE_NICE),
              "state order");

} // namespace

void updateOnline(const std::uint32_t *deltas, std::size_t count, std::vector<bool> &online)
{
    const auto ran = [deltas](std::size_t i) {
        const std::uint32_t *d = deltas + i * kysys::CPU_STATE_MAX;
        return (d[0] | d[1] | d[2] | d[3]) != 0;
    };
    // Resizing first keeps the previous states of the processors that remain and adds new ones as
    // online, so the early return below already leaves a full answer.
    online.resize(count, true);
    bool anyRan = false;
    for (std::size_t i = 0; i < count && !anyRan; ++i)
        anyRan = ran(i);
    if (!anyRan)
        return;
    // With deltas {0,0,0,0} and {0,0,5,0} this gives offline, online; an all-zero interval after
    // it never gets here and keeps both.
    for (std::size_t i = 0; i < count; ++i)
        online[i] = ran(i);
}

void Interval::record(const kysys::natural_t *now, const kysys::natural_t *then, kysys::natural_t known,
                      kysys::natural_t count)
{
    try {
        const std::size_t elements = std::size_t(count) * kysys::CPU_STATE_MAX;
        m_deltas.resize(elements);
        // Processors without a baseline gained nothing we could measure.
        const std::size_t measured = (now && then) ? std::size_t(known < count ? known : count) * kysys::CPU_STATE_MAX : 0;
        // With known 2 and count 3, measured is 8 of 12 elements, so the third processor's four
        // are left to the next loop.
        for (std::size_t k = 0; k < measured; ++k)
            m_deltas[k] = kyusage::tickDelta(now[k], then[k]);
        // The zeros must be written out, because resize leaves the previous interval's values in
        // elements that already existed.
        for (std::size_t k = measured; k < elements; ++k)
            m_deltas[k] = 0;
        // m_online still holds the previous interval's states here, and every delta must be in
        // place before they are judged.
        updateOnline(m_deltas.data(), count, m_online);
        m_recorded = true;
    } catch (const std::bad_alloc &) {
        // Without room the interval says nothing rather than something stale.
        m_deltas.clear();
        // This also drops the remembered offline states, so the next recording starts with every
        // processor presumed online.
        m_online.clear();
        m_recorded = false;
    }
}

bool Interval::splits(std::vector<kyusage::Split> &out) const
{
    if (!m_recorded) {
        out.clear();
        return false;
    }
    const std::size_t count = m_deltas.size() / kysys::CPU_STATE_MAX;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = kyusage::splitOf(&m_deltas[i * kysys::CPU_STATE_MAX]);
        // The split is computed from this interval's ticks alone, while the online state may carry
        // over from earlier ones, so it comes from m_online, which record keeps at one entry per
        // processor.
        out[i].online = m_online[i];
    }
    return true;
}

bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out)
{
    return KyMacCpuStatusPrivate::get(sampler)->interval.splits(out);
}

} // namespace kysampler
