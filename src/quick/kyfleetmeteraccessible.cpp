// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The FleetMeter's accessible parts: one group per machine shown, over its
// row, holding one part per cell, over the cell.
#include "kyfleetmeteraccessible_p.h"

#include <QMap>

#include "kyaccessiblenames_p.h"
#include "kybusypercent_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmeteritem_p.h"
#include "kyfleetsource.h"
#include "kyquickaccessible_p.h"

namespace kyquick {

namespace {

struct RowParts {
    AccessiblePart *row = nullptr; // owns the cells
    QList<AccessiblePart *> cells;
};

// A child of the meter holding its rows' parts.
class MeterParts : public QObject
{
public:
    explicit MeterParts(KyFleetMeterItem *meter) : QObject(meter)
    {
        setAccessible(meter, "role", int(QAccessible::Grouping));
        setAccessible(meter, "name", kymeter::fleetName());
        m_walk = new CellWalk(meter, [this] { return cells(); }, [this](QQuickItem *on) { arrive(on); });
        sync();
        for (auto signal : {&KyFleetMeterItem::rowsChanged, &KyFleetMeterItem::statusTextChanged,
                            &KyFleetMeterItem::maxInfoWidthChanged})
            QObject::connect(meter, signal, this, &MeterParts::sync);
        QObject::connect(meter, &QQuickItem::widthChanged, this, &MeterParts::sync);
        QObject::connect(meter, &QQuickItem::heightChanged, this, &MeterParts::sync);
    }

    // One row per machine shown, in their order, one cell per processor,
    // each over where it is drawn, with their texts.
    void sync()
    {
        KyFleetMeterItem *meter = this->meter();
        const KyFleetSource *source = meter->fleetSource();
        const QStringList shown = source->shownMachines();
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (shown.contains(it.key())) {
                ++it;
            } else {
                delete it->row; // its interfaces go with it
                it = m_rows.erase(it);
            }
        }
        AccessiblePart *previous = nullptr;
        for (const QString &machine : shown) {
            RowParts &row = m_rows[machine];
            if (!row.row)
                row.row = new AccessiblePart(meter, QAccessible::Grouping, kyfleet::shownLabel(machine));
            if (previous)
                row.row->stackAfter(previous);
            previous = row.row;
            const int count = source->cellCount(machine);
            while (row.cells.size() > count)
                delete row.cells.takeLast();
            while (row.cells.size() < count) {
                const int i = int(row.cells.size());
                auto *cell = new AccessiblePart(row.row, QAccessible::Slider, kymeter::cellName(i), [meter, machine, i] {
                    return cellValue(meter, machine, i);
                });
                m_walk->watch(cell);
                row.cells.append(cell);
            }
            const QRect r = meter->rowRect(machine);
            row.row->place(r);
            for (int i = 0; i < count; ++i) {
                row.cells.at(i)->place(meter->cellRect(machine, i).translated(-r.topLeft()));
                row.cells.at(i)->describe(source->isCellActive(machine, i) ? QString() : kymeter::offlineText());
            }
        }
        if (!QAccessible::isActive()) {
            describeMeter();
            for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
                it->row->describe(source->totalText(it.key()));
        }
    }

private:
    KyFleetMeterItem *meter() const { return static_cast<KyFleetMeterItem *>(parent()); }

    // Every cell, row after row.
    QList<AccessiblePart *> cells() const
    {
        QList<AccessiblePart *> all;
        for (const QString &machine : meter()->fleetSource()->shownMachines())
            all += m_rows.value(machine).cells;
        return all;
    }

    void describeMeter()
    {
        QStringList lines;
        for (const QString &line : {meter()->hiddenText(), meter()->statusText()})
            if (!line.isEmpty())
                lines << line;
        setAccessible(meter(), "description", lines.join(QLatin1Char('\n')));
    }

    // The texts the user is about to hear brought up to date: the meter's,
    // or the row's of the cell they reach.
    void arrive(QQuickItem *on)
    {
        if (on == meter()) {
            describeMeter();
            return;
        }
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (it->row == on->parentItem())
                it->row->describe(meter()->fleetSource()->totalText(it.key()));
    }

    // The cell's busy percentage over the machine's last interval; 0 while
    // it is greyed and before the first interval.
    static double cellValue(const KyFleetMeterItem *meter, const QString &machine, int cell)
    {
        const KyFleetSource *source = meter->fleetSource();
        if (!source->isCellActive(machine, cell))
            return 0;
        const QVector<float> fractions = source->machineFractions(machine);
        if (cell >= fractions.size() || fractions.at(cell) < 0)
            return 0;
        return kymeter::busyPercent(fractions.at(cell));
    }

    CellWalk *m_walk;
    QMap<QString, RowParts> m_rows;
};

} // namespace

void makeAccessible(KyFleetMeterItem *meter)
{
    if (!childOfClass<MeterParts>(meter) && canDescribe())
        new MeterParts(meter);
}

void announceAnswer(KyFleetMeterItem *meter)
{
    makeAccessible(meter); // if Qt Quick's types came after the meter
    if (MeterParts *parts = childOfClass<MeterParts>(meter)) {
        parts->sync();
        announceFocusedValue(meter);
    }
}

} // namespace kyquick
