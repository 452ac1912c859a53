// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a meter widget made of KyCpuInfoWidget
// cells (the panel, the fleet widget), written once for all of them: the
// meter is a group, optionally holding one group per row, and each cell is
// a read-only progress bar named "CPU <n>" (translated) with a value from
// 0 to 100, disabled while greyed, described by what its meter knows of
// it. A name or description the host gave a widget wins over ours.
//
// The meter speaks only where the user is. It is one stop in the Tab
// chain; from it the arrow keys (and Home, End) walk the cells, row after
// row, which a screen reader can also give the focus to itself. Only the
// cell with the focus sends its value changes, and the meter tells its
// description when it gains the focus, so a reader says it once, on
// arrival, rather than after every refresh.
#ifndef KYACCESSIBLE_P_H
#define KYACCESSIBLE_P_H

#include <QList>
#include <QObject>
#include <QString>

class QAccessibleInterface;
class QWidget;
class KyCpuInfoWidget;
class KyCpuInfoWnd;

namespace kymeter {

// One meter's side of the story: which widgets are its rows and cells, and
// what each says. Made by the meter's constructor as a child of the meter
// (so before any interface for it can have been made); the interfaces ask
// it at every question, so it answers from the meter's live state.
class MeterAccessibility : public QObject
{
public:
    // Registers the interfaces' factory (once per process) and makes meter
    // a Tab stop whose arrow keys walk cells().
    explicit MeterAccessibility(QWidget *meter);

    // The one a meter holds; null for any other widget.
    static MeterAccessibility *of(const QWidget *meter);
    QWidget *meter() const;

    // The groups between the meter and its cells, in order; the meter
    // itself for a meter of one row, whose cells are then its children.
    virtual QList<QWidget *> rows() const;
    virtual QList<KyCpuInfoWidget *> cellsOf(const QWidget *row) const = 0;
    // The meter's or a row's name and description.
    virtual QString name(const QWidget *part) const = 0;
    virtual QString description(const QWidget *part) const = 0;
    virtual bool isRowGreyed(const QWidget *) const { return false; }
    // Called when the meter's interface is made, the first time anything
    // asks about the meter.
    virtual void inspected() {}

    // Cell `index` of row: its processor's number (its place, by default),
    // whether it is greyed, its value (0 to 100) and its description.
    virtual int cpuNumber(const KyCpuInfoWidget *, int index) const { return index; }
    virtual bool isGreyed(const QWidget *row, int index) const = 0;
    virtual double value(const QWidget *row, int index) const = 0;
    virtual QString cellDescription(const KyCpuInfoWidget *, const QWidget *, int) const { return QString(); }

    // Every cell, row after row.
    QList<KyCpuInfoWidget *> cells() const;

    // While QAccessible::isActive(): a value-change event for the one of
    // cells that has the focus, if any.
    static void announceFocusedValue(const QList<KyCpuInfoWidget *> &cells);

    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The factory registered with QAccessible::installFactory: answers for a
// meter holding a MeterAccessibility, its rows and its cells; null for
// everything else.
QAccessibleInterface *meterAccessibleFactory(const QString &className, QObject *object);

// The panel's side: "CPU usage" described by the total text, its cells
// described by their hover text. Called by every panel's constructor.
void installMeterAccessibility(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells);

// After a refresh, and only while QAccessible::isActive(): a value-change
// event for the one of the first fed cells that has the focus, if any.
void announceRefresh(const QList<KyCpuInfoWidget *> &cells, int fed);

// A panel cell's value as screen readers get it: its busy percentage to
// one decimal, 0 to 100, or 0 for an offline processor or a cell not fed yet.
double cellValue(const KyCpuInfoWidget *cell);

} // namespace kymeter

#endif // KYACCESSIBLE_P_H
