// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A cell's value as screen readers get it, wherever the cell is drawn.
#ifndef KYBUSYPERCENT_P_H
#define KYBUSYPERCENT_P_H

#include <cmath>

namespace kymeter {

// A busy fraction (0 to 1) as a percentage to one decimal, 0 to 100, as the
// hover text shows it: the float fraction would otherwise reach a screen
// reader as 44.9999988. Inline, so that the QML plugin shares it.
inline double busyPercent(double fraction)
{
    const double v = std::round(fraction * 1000.0) / 10.0;
    return v > 0 ? (v < 100 ? v : 100) : 0;
}

} // namespace kymeter

#endif // KYBUSYPERCENT_P_H
