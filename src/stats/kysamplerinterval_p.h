// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What a sampler's last interval looked like per processor, beyond the five
// ratios its records carry: the shares of all four states, whether the
// processor ran, whether it counts as online, and the shares of the
// kernel's own modes. Each sampler keeps one in its private data.
// Internal: not installed.
#ifndef KYSAMPLERINTERVAL_P_H
#define KYSAMPLERINTERVAL_P_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kymachapi_p.h"
#include "kysysquery_p.h"
#include "kyusagemath_p.h"

class KyMacCpuStatus;

namespace kysampler {

// The one offline rule. A processor is online in an interval if it ran
// (gained any tick: an online processor always accrues idle time at least).
// When no processor ran at all, the interval was too short to tell (two
// readings within one tick), so every processor keeps the state it had in
// the previous interval: offline stays offline. A processor without a
// previous interval counts as online there. deltas holds 4 x count tick
// differences; online holds the previous states on entry (any length) and
// the new ones, count of them, on return.
void updateOnline(const std::uint32_t *deltas, std::size_t count, std::vector<bool> &online);

class Interval
{
public:
    // Called by the sampler on every successful reading, before the
    // snapshot is replaced: now and then hold 4 x count tick counters in
    // the Mach state order; processors from known on have no baseline yet
    // (they just appeared) and are taken as not having run. The storage is
    // reused, so once warm a reading allocates nothing here.
    //
    // modes is the reading's per-mode counters (kysys::processorModeTicks,
    // count processors), or null when it has none. They are differenced
    // against the modes of the previous call (or of keepModes()), for the
    // processors below known that both cover.
    void record(const kysys::natural_t *now, const kysys::natural_t *then, kysys::natural_t known,
                kysys::natural_t count, const kysys::natural_t *modes);

    // The baseline reading's modes (the sampler's first snapshot).
    void keepModes(const kysys::natural_t *modes, kysys::natural_t count);

    // The splits of the last recorded reading, one per processor; false,
    // with out emptied, when none was recorded.
    bool splits(std::vector<kyusage::Split> &out) const;

    // The same reading's shares per kernel mode, one per processor: all
    // zeros, and no mode present, for a processor without a baseline or a
    // reading without modes. False, with out emptied, when none was
    // recorded.
    bool modeShares(std::vector<kyusage::ModeShares> &out) const;

private:
    // Four tick differences per processor in the state order, taken at
    // record time; the shares are divided out only when someone asks.
    std::vector<std::uint32_t> m_deltas;
    std::vector<bool> m_online;
    // The mode counters of the last reading and of the one before it,
    // kysys::kPerProcessorModeWords words per processor; the differences
    // are taken only when someone asks, for the first m_modesBased
    // processors (those with a baseline in both).
    std::vector<kysys::natural_t> m_modesNow;
    std::vector<kysys::natural_t> m_modesThen;
    std::size_t m_modesBased = 0;
    bool m_recorded = false;
};

// Copies the splits of the sampler's last successful reading into out, one
// per processor in the order of its records (index = kernel CPU number).
// False, with out emptied, when that sampler has recorded none.
//
// Split::ran says whether the processor gained any tick in the interval;
// Split::online is the offline rule's answer (updateOnline), the one the
// meter shows: false for a processor that was offline (SMT switched off,
// hot-unplugged, or not yet counted since it came back).
//
// Call it from the thread that uses the sampler, like the sampler itself.
bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out);

// The shares of the kernel's modes in that reading, by the same rules
// (Interval::modeShares): for the stacked drawing, which shows iowait, irq,
// softirq and steal apart where the kernel has them.
bool lastModeShares(const KyMacCpuStatus *sampler, std::vector<kyusage::ModeShares> &out);

} // namespace kysampler

#endif // KYSAMPLERINTERVAL_P_H
