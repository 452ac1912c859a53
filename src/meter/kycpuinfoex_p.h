// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The aggregator's internal side: what its last sample said per processor.
// Internal: not installed.
#ifndef KYCPUINFOEX_P_H
#define KYCPUINFOEX_P_H

#include <vector>

#include "kyusagemath.h"

class CKyCpuInfoEx;

namespace kymeter {

// The per-processor splits of the aggregator's last successful sample
// (kysampler::lastInterval, kept by GetCpuUsage), in the order of the
// fractions GetCpuUsage appends. False, with out emptied, when there is
// none yet.
bool lastInterval(const CKyCpuInfoEx *aggregator, std::vector<kyusage::Split> &out);

// The total the meter shows: 100 x the sum of the fractions / the number of
// processors online in the interval (Split::online). A split missing for a
// fraction counts as online; none online gives 0.
float meanOverRan(const float *fractions, int count, const std::vector<kyusage::Split> &splits);

} // namespace kymeter

#endif // KYCPUINFOEX_P_H
