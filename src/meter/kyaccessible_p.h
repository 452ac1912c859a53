// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about the meter: the panel as a group named
// "CPU usage" whose description is the total text, and each cell as a
// child "CPU <n>" with a value from 0 to 100. The names are translated
// (KyInstallTranslator); the total text is not.
//
// The meter speaks only where the user is. The panel is one stop in the
// Tab chain; from it the arrow keys (and Home, End) walk the cells, which
// a screen reader can also give the focus to itself. Only the cell with
// the focus sends its value changes, and the panel brings its total up to
// date when it gains the focus, so a reader says it once, on arrival,
// rather than after every refresh.
#ifndef KYACCESSIBLE_P_H
#define KYACCESSIBLE_P_H

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class KyCpuInfoWidget;
class KyCpuInfoWnd;

namespace kymeter {

// The factory registered with QAccessible::installFactory: answers for a
// KyCpuInfoWnd (and classes derived from it) and for a KyCpuInfoWidget
// whose parent is a panel; null for everything else.
QAccessibleInterface *meterAccessibleFactory(const QString &className, QObject *object);

// Registers the factory (once per process) and makes the panel a Tab stop
// whose arrow keys walk its cells. Called by every panel's constructor,
// so before any interface for a panel can have been made.
void installMeterAccessibility(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells);

// Makes meter (a panel, a fleet widget) one Tab stop from which the arrow
// keys, Home and End move the focus along cells() (asked at each key), and
// which tells screen readers its description as it is when it gains the
// focus.
void walkCellsWithKeys(QWidget *meter, std::function<QList<KyCpuInfoWidget *>()> cells);

// After a refresh, and only while QAccessible::isActive(): a value-change
// event for the one of the first fed cells that has the focus, if any.
// (The panel's interface follows the total text itself, from the first
// time it is asked for; until the refresh after that its description is
// empty.)
void announceRefresh(const QList<KyCpuInfoWidget *> &cells, int fed);

// A cell's value as screen readers get it: its busy percentage to one
// decimal, 0 to 100, or 0 for an offline processor or a cell not fed yet.
double cellValue(const KyCpuInfoWidget *cell);

// A cell in whichever meter holds it: a read-only progress bar named
// "CPU <n>" (translated) with a value from 0 to 100, disabled while greyed,
// that a screen reader can give the focus to (though Tab passes it by).
// A name the host gave the widget wins over ours.
class CellAccessibleBase : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CellAccessibleBase(QWidget *cell) : QAccessibleWidget(cell, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

    QVariant currentValue() const override { return busy(); }
    void setCurrentValue(const QVariant &) override {} // the meter shows, it takes no input
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

protected:
    virtual int cpuNumber() const = 0;
    virtual bool isGreyed() const = 0;
    virtual double busy() const = 0;
};

} // namespace kymeter

#endif // KYACCESSIBLE_P_H
