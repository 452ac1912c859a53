// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a CpuMeter, as about the widget panel: a
// group named "CPU usage" whose description is the total text, with one
// child "CPU <n>" per cell whose value is its busy percentage, 0 to 100.
// Internal to the QML module.
#ifndef KYCPUMETERACCESSIBLE_P_H
#define KYCPUMETERACCESSIBLE_P_H

#include <QAccessible>
#include <QRect>

class KyCpuMeterItem;
class QQuickItem;

namespace kyquick {

// Helpers every item's interfaces share.

// A busy fraction (0 to 1) as a percentage to one decimal, 0 to 100, as the
// widget cells report theirs: the float fraction would otherwise reach a
// screen reader as 44.9999988.
double busyPercent(double fraction);

// The item's rectangle `local` in screen coordinates; empty off a window.
QRect onScreen(const QQuickItem *item, const QRectF &local);

// The item's accessible parent as Qt Quick's own items have it: its parent
// item, or the window for an item at the top of the scene.
QAccessibleInterface *parentInterface(const QQuickItem *item);

// Makes the item part of its window's accessible tree with the given role.
// Needs the item's QML engine, so it is called from componentComplete.
void listInAccessibleTree(QQuickItem *item, QAccessible::Role role);

// Registers the interfaces' factory (once per process) and makes the item
// part of its window's accessible tree. Called once the item's QML engine
// is known (componentComplete).
void makeAccessible(KyCpuMeterItem *meter);

// After a refresh, while QAccessible::isActive(): one value change per cell
// and the description change of the total.
void announceRefresh(KyCpuMeterItem *meter);

} // namespace kyquick

#endif // KYCPUMETERACCESSIBLE_P_H
