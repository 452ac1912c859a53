// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The sampler's private data: what it keeps beside the members its public
// layout fixes. Internal: not installed.
#ifndef KYMACCPUSTATUS_P_H
#define KYMACCPUSTATUS_P_H

#include <cstdint>

#include "kymachapi_p.h"
#include "kymaccpustatus.h"
#include "kysamplerinterval_p.h"

struct KyMacCpuStatusPrivate {
    // Processors m_lastTicks covers; it grows when a reading reports more.
    kysys::natural_t lastCount = 0;
    // The roots generation (kysys::rootsGeneration) the snapshot was read
    // through: a reading through other roots is another machine.
    std::uint64_t roots = 0;
    // The last interval per processor, for the meter.
    kysampler::Interval interval;

    static const KyMacCpuStatusPrivate *get(const KyMacCpuStatus *sampler) { return sampler->d.get(); }
};

#endif // KYMACCPUSTATUS_P_H
