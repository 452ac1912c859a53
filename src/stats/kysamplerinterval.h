// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What each sampler's last interval looked like per processor, beyond the
// five ratios its records carry: the idle share, and whether the processor
// ran at all. Kept beside the samplers, keyed by their address, so the
// sampler's fixed layout stays as it is. Internal: not installed.
#ifndef KYSAMPLERINTERVAL_H
#define KYSAMPLERINTERVAL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kymachapi.h"
#include "kyusagemath.h"

class KyMacCpuStatus;

namespace kysampler {

// Called by the sampler on every successful reading, before the snapshot is
// replaced: now and then hold 4 x count tick counters in the Mach state
// order; processors from known on have no baseline yet (they just appeared)
// and are taken as not having run. The entry's storage is reused, so once
// warm a reading allocates nothing here.
void recordInterval(const KyMacCpuStatus *sampler, const kysys::natural_t *now,
                    const kysys::natural_t *then, kysys::natural_t known, kysys::natural_t count);

// Called by the sampler's destructor; a later sampler at the same address
// starts with no interval.
void forgetSampler(const KyMacCpuStatus *sampler);

// The one offline rule. A processor is online in an interval if it ran
// (gained any tick: an online processor always accrues idle time at least).
// When no processor ran at all, the interval was too short to tell (two
// readings within one tick), so every processor keeps the state it had in
// the previous interval: offline stays offline. A processor without a
// previous interval counts as online there. deltas holds 4 x count tick
// differences; online holds the previous states on entry (any length) and
// the new ones, count of them, on return.
void updateOnline(const std::uint32_t *deltas, std::size_t count, std::vector<bool> &online);

// Copies the splits of the sampler's last successful reading into out, one
// per processor in the order of its records (index = kernel CPU number).
// False, with out emptied, when that sampler has recorded none.
//
// Split::ran says whether the processor gained any tick in the interval;
// Split::online is the offline rule's answer (updateOnline), the one the
// meter shows: false for a processor that was offline (SMT switched off,
// hot-unplugged, or not yet counted since it came back).
//
// Safe from any thread; each sampler itself is used from one thread at a
// time.
bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out);

} // namespace kysampler

#endif // KYSAMPLERINTERVAL_H
