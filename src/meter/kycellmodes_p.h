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

// The shares in the cell's order, the kernel's busy modes
// (kyusage::busyModeShares); none from a processor without a baseline,
// and the cell then draws its plain bar.
inline QList<float> cellModeShares(const kyusage::ModeShares &shares)
{
    static_assert(kModeCount == int(kyusage::ModeCount) - 1, "the cell's modes are the kernel's without idle");
    double busy[kyusage::ModeCount - 1];
    const int n = kyusage::busyModeShares(shares, busy);
    QList<float> out;
    out.reserve(n);
    for (int m = 0; m < n; ++m)
        out.append(float(busy[m]));
    return out;
}

} // namespace kymeter

#endif // KYCELLMODES_P_H
