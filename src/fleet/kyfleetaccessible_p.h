// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about the fleet widget, through the meters'
// interfaces (kyaccessible_p.h): a group named "Fleet CPU usage" described
// by the hidden-machines text and the status, one group per shown machine
// named by its label and described by its total (disabled while the
// machine is unreachable), and in it one "CPU <n>" progress bar per
// processor, 0 to 100, that reads 0 while greyed. As the FleetMeter item
// tells them.
#ifndef KYFLEETACCESSIBLE_P_H
#define KYFLEETACCESSIBLE_P_H

class KyFleetCpuWnd;

namespace kyfleet {

// Gives the widget its side of the meters' interfaces, its keys, and an
// answer's value change for the cell with the focus. Called by every fleet
// widget's constructor, before any interface for one can be made.
void installFleetAccessibility(KyFleetCpuWnd *fleet);

} // namespace kyfleet

#endif // KYFLEETACCESSIBLE_P_H
