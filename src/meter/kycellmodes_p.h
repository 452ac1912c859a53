// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// From the sampler's shares of an interval per kernel mode to the shares a
// stacked cell takes: whoever feeds cells (the panel, the Qt Quick item)
// calls this once per cell and refresh. Internal: not installed.
#ifndef KYCELLMODES_P_H
#define KYCELLMODES_P_H

#include <QList>

#include "kycellpaint_p.h"
#include "kyusagemath_p.h"

namespace kymeter {

// The shares in the cell's order (user, nice, system, iowait, irq,
// softirq, steal: the kernel's without idle), as many as the kernel has:
// 7 from a kernel with steal, 6 without it, 3 from a 2.4 kernel, none from
// a processor without a baseline (the cell then draws its plain bar).
inline QList<float> cellModeShares(const kyusage::ModeShares &shares)
{
    static_assert(kModeCount == int(kyusage::ModeCount) - 1, "the cell's modes are the kernel's without idle");
    QList<float> out;
    for (int m = 0; m < shares.present; ++m)
        if (m != kyusage::ModeIdle)
            out.append(float(shares.share[m]));
    return out;
}

} // namespace kymeter

#endif // KYCELLMODES_P_H
