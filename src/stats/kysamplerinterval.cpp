// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A sampler's last interval and the offline rule.
#include "kysamplerinterval_p.h"

#include "kymaccpustatus.h"
#include "kymaccpustatus_p.h"

#include <algorithm>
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
// Each processor's block is its mode counters followed by one word for the columns, which
// modeShares reads as now[words - 1].
static_assert(kysys::kPerProcessorModeWords == std::size_t(kyusage::ModeCount) + 1, "modes, then columns");

} // namespace

// A processor counts as online when at least one of its four state deltas is not 0. Busy sums of
// 5, 0 and 7 give true, false, true; if the next interval is 0 for all three, those flags stay as
// they are.
void updateOnline(const std::uint32_t *deltas, std::size_t count, std::vector<bool> &online)
{
    const auto ran = [deltas](std::size_t i) {
        const std::uint32_t *d = deltas + i * kysys::CPU_STATE_MAX;
        return (d[0] | d[1] | d[2] | d[3]) != 0;
    };
    // Known processors keep their flag, and added ones start as online.
    online.resize(count, true);
    bool anyRan = false;
    for (std::size_t i = 0; i < count && !anyRan; ++i)
        anyRan = ran(i);
    // An interval without a single tick, such as one with no baseline, says nothing about who is
    // offline; going on would mark every processor offline.
    if (!anyRan)
        return;
    for (std::size_t i = 0; i < count; ++i)
        online[i] = ran(i);
}

// Null modes leave the list empty. Running out of memory here costs only the modes: the exception
// stops here, so record still keeps its deltas.
void Interval::keepModes(const kysys::natural_t *modes, kysys::natural_t count)
{
    try {
        m_modesNow.assign(modes, modes ? modes + std::size_t(count) * kysys::kPerProcessorModeWords : modes);
    } catch (const std::bad_alloc &) {
        m_modesNow.clear();
    }
    // Nothing can be compared until record has checked both readings.
    m_modesBased = 0;
}

void Interval::record(const kysys::natural_t *now, const kysys::natural_t *then, kysys::natural_t known,
                      kysys::natural_t count, const kysys::natural_t *modes)
{
    try {
        const std::size_t elements = std::size_t(count) * kysys::CPU_STATE_MAX;
        m_deltas.resize(elements);
        // Processors without a baseline gained nothing we could measure.
        const std::size_t measured = (now && then) ? std::size_t(known < count ? known : count) * kysys::CPU_STATE_MAX : 0;
        // With known 4 and count 6, the first 16 elements are differences and the last 8 become 0.
        for (std::size_t k = 0; k < measured; ++k)
            m_deltas[k] = kyusage::tickDelta(now[k], then[k]);
        for (std::size_t k = measured; k < elements; ++k)
            m_deltas[k] = 0;
        updateOnline(m_deltas.data(), count, m_online);

        // The sampler's baseline covers the first known processors; the
        // previous modes cover those they were read for.
        m_modesNow.swap(m_modesThen);
        // After the swap m_modesThen holds the previous call's modes, so this is 0 if that call
        // kept none.
        const std::size_t previous = m_modesThen.size() / kysys::kPerProcessorModeWords;
        keepModes(modes, count);
        // The size check fails when keepModes ran out of memory. The smallest of the three counts
        // keeps every index below m_modesBased inside both lists: known 4, count 8 and previous 6
        // give 4.
        if (modes && m_modesNow.size() == std::size_t(count) * kysys::kPerProcessorModeWords)
            m_modesBased = std::min(std::min(std::size_t(known), std::size_t(count)), previous);
        m_recorded = true;
    } catch (const std::bad_alloc &) {
        // Without room the interval says nothing rather than something stale.
        m_deltas.clear();
        m_online.clear();
        // The next record swaps this empty list into m_modesThen, so it finds no previous modes.
        m_modesNow.clear();
        m_modesBased = 0;
        m_recorded = false;
    }
}

bool Interval::splits(std::vector<kyusage::Split> &out) const
{
    if (!m_recorded) {
        out.clear();
        return false;
    }
    // record sizes m_deltas and m_online for the same count, so i fits both.
    const std::size_t count = m_deltas.size() / kysys::CPU_STATE_MAX;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = kyusage::splitOf(&m_deltas[i * kysys::CPU_STATE_MAX]);
        out[i].online = m_online[i];
    }
    return true;
}

bool Interval::modeShares(std::vector<kyusage::ModeShares> &out) const
{
    if (!m_recorded) {
        out.clear();
        return false;
    }
    const std::size_t words = kysys::kPerProcessorModeWords;
    out.resize(m_online.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Without two comparable readings a processor keeps its place in out, with default shares.
        if (i >= m_modesBased) {
            out[i] = kyusage::ModeShares();
            continue;
        }
        const kysys::natural_t *now = &m_modesNow[i * words];
        const kysys::natural_t *then = &m_modesThen[i * words];
        std::uint32_t d[kyusage::ModeCount];
        for (int m = 0; m < kyusage::ModeCount; ++m)
            d[m] = kyusage::tickDelta(now[m], then[m]);
        out[i] = kyusage::modeSharesOf(d, now[words - 1]);
    }
    return true;
}

// Takes no new reading: it returns what the sampler's last record left, or false with out empty.
bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out)
{
    return KyMacCpuStatusPrivate::get(sampler)->interval.splits(out);
}

bool lastModeShares(const KyMacCpuStatus *sampler, std::vector<kyusage::ModeShares> &out)
{
    return KyMacCpuStatusPrivate::get(sampler)->interval.modeShares(out);
}

} // namespace kysampler
