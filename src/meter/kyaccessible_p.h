// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about the meter: the panel as a group named
// "CPU usage" whose description is the total text, and each cell as a
// child "CPU <n>" with a value from 0 to 100. The names are translated
// (KyInstallTranslator); the total text is not.
#ifndef KYACCESSIBLE_P_H
#define KYACCESSIBLE_P_H

#include <QList>
#include <QString>

class QAccessibleInterface;
class QObject;
class KyCpuInfoWidget;
class KyCpuInfoWnd;

namespace kymeter {

// The factory registered with QAccessible::installFactory: answers for a
// KyCpuInfoWnd (and classes derived from it) and for a KyCpuInfoWidget
// whose parent is a panel; null for everything else.
QAccessibleInterface *meterAccessibleFactory(const QString &className, QObject *object);

// Registers the factory, once per process. Called by every panel's
// constructor, so before any interface for a panel can have been made.
void installMeterAccessibility();

// After a refresh, and only while QAccessible::isActive(): one value-change
// event for each of the first fed cells. (The panel's interface follows
// the total text itself, from the first time it is asked for; until the
// refresh after that its description is empty.)
void announceRefresh(const QList<KyCpuInfoWidget *> &cells, int fed);

// A cell's value as screen readers get it: its busy percentage to one
// decimal, 0 to 100, or 0 for an offline processor or a cell not fed yet.
double cellValue(const KyCpuInfoWidget *cell);

} // namespace kymeter

#endif // KYACCESSIBLE_P_H
