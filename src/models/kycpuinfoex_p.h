// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The aggregator's private data and internal side: what its last sample
// said per processor.
#ifndef KYCPUINFOEX_P_H
#define KYCPUINFOEX_P_H

#include <vector>

#include "kyusagemath_p.h"

#include "kycpuinfoex.h"

struct CKyCpuInfoExPrivate
{
    // The splits of the last successful sample, in processor order.
    std::vector<kyusage::Split> splits;
    bool sampled = false;

    static CKyCpuInfoExPrivate *get(const CKyCpuInfoEx *aggregator) { return aggregator->d.get(); }
    static const KyMacCpuStatus *sampler(const CKyCpuInfoEx *aggregator) { return aggregator->m_pCpuStatus; }
};

namespace kymodel {

// The per-processor splits of the aggregator's last successful sample
// (kysampler::lastInterval, kept by GetCpuUsage), in the order of the
// fractions GetCpuUsage appends; nullptr when there is none yet.
const std::vector<kyusage::Split> *lastSplits(const CKyCpuInfoEx *aggregator);

// The per-processor shares of the kernel's modes in the interval of those
// splits (kysampler::lastModeShares), read only now, when asked: one per
// processor in the same order, a processor without a baseline or modes
// with none present. False, with out emptied, while lastSplits() has none.
bool lastModeShares(const CKyCpuInfoEx *aggregator, std::vector<kyusage::ModeShares> &out);

// The total the meter shows: 100 x the sum of the fractions / the number of
// processors online in the interval (Split::online). A split missing for a
// fraction counts as online; none online gives 0.
float meanOverRan(const float *fractions, int count, const std::vector<kyusage::Split> &splits);

} // namespace kymodel

#endif // KYCPUINFOEX_P_H
