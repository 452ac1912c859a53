// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a FleetMeter: a group named "Fleet CPU
// usage" described by the hidden-machines and status texts, with one child
// group per machine shown, named by its label and described by its total,
// and in each of those one child "CPU <n>" per cell whose value is the
// processor's busy percentage, 0 to 100, and 0 while the cell is greyed (the
// processor did not run, or the machine missed the last good answer), when
// it says "offline" (kyquickaccessible_p.h). Tab reaches the meter, whose
// arrow keys, Home and End walk the cells, row after row. While a screen
// reader listens, the meter's texts are brought up to date when the user
// reaches the meter, and a row's when the user reaches one of its cells.
// Internal to the QML module.
#ifndef KYFLEETMETERACCESSIBLE_P_H
#define KYFLEETMETERACCESSIBLE_P_H

class KyFleetMeterItem;

namespace kyquick {

// Gives the meter its accessible texts, its parts (kept in step with the
// machines shown) and its keys, once (and once Qt Quick's Accessible type
// is known: canDescribe()). Called from componentComplete, and by
// announceAnswer.
void makeAccessible(KyFleetMeterItem *meter);

// After an answer: makeAccessible, the parts in step with it, and while
// QAccessible::isActive() a value change for the cell the user is on, if any.
void announceAnswer(KyFleetMeterItem *meter);

} // namespace kyquick

#endif // KYFLEETMETERACCESSIBLE_P_H
