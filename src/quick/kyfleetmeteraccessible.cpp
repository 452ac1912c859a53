// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Accessible interfaces for the FleetMeter item, its rows and their cells,
// and their factory.
#include "kyfleetmeteraccessible_p.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QQuickWindow>

#include <utility>

#include "kybusypercent_p.h"
#include "kycpumeteraccessible_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmeteritem_p.h"
#include "kyfleetsource.h"

namespace kyquick {

namespace {

// The widgets' translation context, as for the panel's parts.
class KyMeterAccessible
{
    Q_DECLARE_TR_FUNCTIONS(KyMeterAccessible)
};

bool isShown(const KyFleetMeterItem *meter, const QString &machine)
{
    return meter && meter->fleetSource()->shownMachines().contains(machine);
}

// The cell's busy percentage over the machine's last interval; 0 while it
// is greyed (its processor did not run, or its machine is missing from the
// last good answer) and before the first interval.
double cellValue(const KyFleetMeterItem *meter, const QString &machine, int cell)
{
    if (!meter->fleetSource()->isCellActive(machine, cell))
        return 0;
    const QVector<float> fractions = meter->fleetSource()->machineFractions(machine);
    if (cell >= fractions.size() || fractions.at(cell) < 0)
        return 0;
    return kymeter::busyPercent(fractions.at(cell));
}

class CellAccessible : public CellInterface
{
public:
    CellAccessible(KyFleetMeterItem *meter, const QString &machine, int index, QAccessibleInterface *row)
        : CellInterface(index), m_meter(meter), m_machine(machine), m_row(row)
    {
    }

    bool isValid() const override
    {
        return isShown(m_meter, m_machine) && index() < m_meter->fleetSource()->cellCount(m_machine);
    }
    QWindow *window() const override { return m_meter ? m_meter->window() : nullptr; }
    QAccessibleInterface *parent() const override { return m_row; }
    QRect rect() const override
    {
        return isValid() ? onScreen(m_meter, m_meter->cellRect(m_machine, index())) : QRect();
    }

protected:
    bool isGreyed() const override { return !m_meter->fleetSource()->isCellActive(m_machine, index()); }
    double busy() const override { return cellValue(m_meter, m_machine, index()); }
    QQuickItem *focusItem() const override { return isValid() ? m_meter.data() : nullptr; }

private:
    QPointer<KyFleetMeterItem> m_meter;
    QString m_machine;
    QAccessibleInterface *m_row; // owns this cell
};

class RowAccessible : public QAccessibleInterface
{
public:
    RowAccessible(KyFleetMeterItem *meter, const QString &machine) : m_meter(meter), m_machine(machine) {}

    bool isValid() const override { return isShown(m_meter, m_machine); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_meter ? m_meter->window() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_meter); }
    int childCount() const override { return isValid() ? m_meter->fleetSource()->cellCount(m_machine) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto *self = const_cast<RowAccessible *>(this);
        return m_cells.at(index, [self](int i) { return new CellAccessible(self->m_meter, self->m_machine, i, self); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_cells.indexOf(child); }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (onScreen(m_meter, m_meter->cellRect(m_machine, i)).contains(x, y))
                return child(i);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return kyfleet::shownLabel(m_machine);
        if (t == QAccessible::Description)
            return m_meter->fleetSource()->totalText(m_machine);
        return QString();
    }
    QRect rect() const override { return isValid() ? onScreen(m_meter, m_meter->rowRect(m_machine)) : QRect(); }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // As the widget greys a machine missing from the last good answer.
        s.disabled = isValid() && !m_meter->fleetSource()->isReachable(m_machine);
        return s;
    }

private:
    QPointer<KyFleetMeterItem> m_meter;
    QString m_machine;
    mutable PartInterfaces m_cells;
};

class MeterAccessible : public QAccessibleObject, public FocusAction
{
public:
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return QAccessibleObject::interface_cast(t);
    }

    explicit MeterAccessible(KyFleetMeterItem *meter) : QAccessibleObject(meter)
    {
        // A machine that is no longer shown takes its row and cells along.
        m_prune = QObject::connect(meter, &KyFleetMeterItem::rowsChanged, meter, [this]() {
            for (auto it = m_rows.begin(); it != m_rows.end();) {
                if (isShown(fleet(), it.key())) {
                    ++it;
                } else {
                    QAccessible::deleteAccessibleInterface(it.value());
                    it = m_rows.erase(it);
                }
            }
        });
    }

    ~MeterAccessible() override
    {
        QObject::disconnect(m_prune);
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface *parent() const override { return parentInterface(fleet()); }
    int childCount() const override { return int(fleet()->fleetSource()->shownMachines().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QStringList shown = fleet()->fleetSource()->shownMachines();
        if (index < 0 || index >= shown.size())
            return nullptr;
        const QString &machine = shown.at(index);
        auto it = m_rows.find(machine);
        if (it == m_rows.end())
            it = m_rows.insert(machine, QAccessible::registerAccessibleInterface(new RowAccessible(fleet(), machine)));
        return QAccessible::accessibleInterface(it.value());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QStringList shown = fleet()->fleetSource()->shownMachines();
        for (int i = 0; i < shown.size(); ++i) {
            const auto it = m_rows.constFind(shown.at(i));
            if (it != m_rows.constEnd() && QAccessible::accessibleInterface(it.value()) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *row = child(i);
            if (row && row->rect().contains(x, y))
                return row;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            //: What a screen reader calls the fleet meter: the load of the machines it shows.
            return KyMeterAccessible::tr("Fleet CPU usage");
        if (t == QAccessible::Description) {
            QStringList lines;
            for (const QString &line : {fleet()->hiddenText(), fleet()->statusText()})
                if (!line.isEmpty())
                    lines << line;
            return lines.join(QLatin1Char('\n'));
        }
        return QString();
    }
    QRect rect() const override { return onScreen(fleet(), QRectF(0, 0, fleet()->width(), fleet()->height())); }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !fleet()->isVisible();
        s.focusable = true;
        s.focused = CellFocus::userOn(fleet()) == this;
        return s;
    }

protected:
    QQuickItem *focusItem() const override { return fleet(); }

private:
    KyFleetMeterItem *fleet() const { return static_cast<KyFleetMeterItem *>(object()); }

    QMetaObject::Connection m_prune;
    mutable QHash<QString, QAccessible::Id> m_rows;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("KyFleetMeterItem"))
        if (auto *meter = qobject_cast<KyFleetMeterItem *>(object))
            return new MeterAccessible(meter);
    return nullptr;
}

} // namespace

void makeAccessible(KyFleetMeterItem *meter)
{
    listInAccessibleTree(meter, &factory);
    // Every cell of every row shown, row after row.
    walkPartsWithKeys(meter, [meter] {
        QList<QAccessibleInterface *> cells;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(meter);
        for (int r = 0; iface && r < iface->childCount(); ++r)
            if (QAccessibleInterface *row = iface->child(r))
                for (int i = 0; i < row->childCount(); ++i)
                    cells.append(row->child(i));
        return cells;
    });
}

void announceAnswer(KyFleetMeterItem *meter)
{
    if (QAccessible::isActive())
        announceUserValue(meter);
}

} // namespace kyquick
