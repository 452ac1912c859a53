// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a CpuMeter, as about the widget panel: a
// group named "CPU usage" whose description is the total text, with one
// child "CPU <n>" per cell whose value is its busy percentage, 0 to 100
// (kyquickaccessible_p.h), described by its hover text (the widget cell's,
// from the model's last refresh) when the user arrives on it while a
// screen reader listens. It speaks only where the user is: Tab reaches
// the meter, the arrow keys, Home and End walk the cells, and only the cell
// the user is on sends its value changes. While a screen reader listens,
// the total is brought up to date when the user reaches the meter, not at
// every refresh, which would have it said again each time.
// Internal to the QML module.
#ifndef KYCPUMETERACCESSIBLE_P_H
#define KYCPUMETERACCESSIBLE_P_H

class KyCpuMeterItem;

namespace kyquick {

// Gives the meter its accessible texts, one part per cell, and its keys,
// once (and once Qt Quick's Accessible type is known: canDescribe()).
// Called from componentComplete, and by announceRefresh.
void makeAccessible(KyCpuMeterItem *meter);

// After a refresh: makeAccessible, the parts' texts, and while QAccessible::isActive() a
// value change for the cell the user is on, if any.
void announceRefresh(KyCpuMeterItem *meter);

} // namespace kyquick

#endif // KYCPUMETERACCESSIBLE_P_H
