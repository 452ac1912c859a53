// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// From the sampler's shares of an interval per kernel mode to the shares a
// stacked cell takes: whoever feeds cells (the panel) calls this once per
// cell and refresh; the model's mode histories, which the Qt Quick item
// draws, hold the same lists. Internal: not installed.
#ifndef KYCELLMODES_P_H
#define KYCELLMODES_P_H

#include <QList>

#include "kycellpaint_p.h"
#include "kyusagemath_p.h"
#include "kyusagerefresh_p.h"

namespace kymeter {

// The shares in the cell's order, the kernel's busy modes
// (kyusage::busyModeShares); none from a processor without a baseline,
// and the cell then draws its plain bar.
inline QList<float> cellModeShares(const kyusage::ModeShares &shares)
{
    static_assert(kModeCount == int(kyusage::ModeCount) - 1, "the cell's modes are the kernel's without idle");
    return kymodel::busyModeList(shares);
}

} // namespace kymeter

#endif // KYCELLMODES_P_H
