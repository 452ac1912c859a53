// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter's accessible parts: one per cell, over the cell.
#include "kycpumeteraccessible_p.h"

#include "kyaccessiblenames_p.h"
#include "kybusypercent_p.h"
#include "kycpumeteritem_p.h"
#include "kycpuusagemodel_p.h"
#include "kyquickaccessible_p.h"

namespace kyquick {

namespace {

// A child of the meter holding its cells' parts.
class MeterParts : public QObject
{
public:
    explicit MeterParts(KyCpuMeterItem *meter) : QObject(meter)
    {
        setAccessible(meter, "role", int(QAccessible::Grouping));
        setAccessible(meter, "name", kymeter::meterName());
        auto *walk = new CellWalk(meter, [this] { return m_cells; }, [this](QQuickItem *on) {
            if (on == this->meter())
                describe(true);
            else
                arrive(qobject_cast<AccessiblePart *>(on));
        });
        for (int i = 0; i < meter->cellCount(); ++i) {
            auto *cell = new AccessiblePart(meter, QAccessible::Slider, kymeter::cellName(i), [meter, i] {
                // Its busy percentage to one decimal, as the widget cells
                // report it; 0 while its processor is offline.
                if (!meter->isCellActive(i))
                    return 0.0;
                return kymeter::busyPercent(meter->model()->index(i).data(KyCpuUsageModel::BusyRole).toDouble());
            });
            walk->watch(cell);
            m_cells.append(cell);
        }
        place();
        describe(true);
        QObject::connect(meter, &QQuickItem::widthChanged, this, &MeterParts::place);
        QObject::connect(meter, &QQuickItem::heightChanged, this, &MeterParts::place);
        QObject::connect(meter, &KyCpuMeterItem::maxInfoWidthChanged, this, &MeterParts::place);
    }

    // The texts as they are now: the cells' whenever a greyed state moves
    // (seldom), the total only while no screen reader listens or when
    // `arriving` (each refresh would have it spoken again). The cell the
    // user is on keeps its hover text, and while a screen reader listens
    // its model is asked again, so that the next refresh looks at the
    // tasks and temperature once more and the next arrival tells them.
    void describe(bool arriving)
    {
        KyCpuMeterItem *meter = this->meter();
        if (arriving || !QAccessible::isActive())
            setAccessible(meter, "description", meter->total());
        for (int i = 0; i < m_cells.size(); ++i) {
            if (i == m_on && m_cells.at(i)->hasActiveFocus()) {
                if (QAccessible::isActive())
                    meter->model()->index(i).data(KyCpuUsageModel::TemperatureRole);
                continue;
            }
            if (i == m_on)
                m_on = -1;
            m_cells.at(i)->describe(greyedText(i));
        }
    }

    // The user arrived on cell while a screen reader listens: it is
    // described by its hover text, as a widget cell is, from the model's
    // last refresh; with nobody listening, nothing is read or asked.
    void arrive(AccessiblePart *cell)
    {
        const int i = int(m_cells.indexOf(cell));
        if (i < 0 || !QAccessible::isActive())
            return;
        const QString text = KyCpuUsageModelPrivate::hoverText(meter()->model(), i);
        if (text.isEmpty())
            return; // not fed yet: the greyed rule's text stays
        if (m_on >= 0 && m_on != i)
            m_cells.at(m_on)->describe(greyedText(m_on));
        m_on = i;
        m_cells.at(i)->describe(text);
    }

private:
    KyCpuMeterItem *meter() const { return static_cast<KyCpuMeterItem *>(parent()); }
    // A cell's description while the user is elsewhere.
    QString greyedText(int i) const { return meter()->isCellActive(i) ? QString() : kymeter::offlineText(); }
    void place()
    {
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells.at(i)->place(meter()->cellRect(i));
    }

    QList<AccessiblePart *> m_cells;
    int m_on = -1; // the cell described by its hover text, if any
};

} // namespace

void makeAccessible(KyCpuMeterItem *meter)
{
    if (!childOfClass<MeterParts>(meter) && canDescribe())
        new MeterParts(meter);
}

void announceRefresh(KyCpuMeterItem *meter)
{
    makeAccessible(meter); // if Qt Quick's types came after the meter
    if (MeterParts *parts = childOfClass<MeterParts>(meter)) {
        parts->describe(false);
        announceFocusedValue(meter);
    }
}

} // namespace kyquick
