// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a CpuMeter, as about the widget panel: a
// group named "CPU usage" whose description is the total text, with one
// child "CPU <n>" per cell whose value is its busy percentage, 0 to 100.
// Internal to the QML module.
#ifndef KYCPUMETERACCESSIBLE_P_H
#define KYCPUMETERACCESSIBLE_P_H

class KyCpuMeterItem;

namespace kyquick {

// Registers the interfaces' factory (once per process) and makes the item
// part of its window's accessible tree. Called once the item's QML engine
// is known (componentComplete).
void makeAccessible(KyCpuMeterItem *meter);

// After a refresh, while QAccessible::isActive(): one value change per cell
// and the description change of the total.
void announceRefresh(KyCpuMeterItem *meter);

} // namespace kyquick

#endif // KYCPUMETERACCESSIBLE_P_H
