// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Accessible interfaces for the fleet widget, its rows and their cells, and
// their factory.
#include "kyfleetaccessible_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>

#include "kyaccessible_p.h"
#include "kybusypercent_p.h"
#include "kycpuinfowidget.h"
#include "kyfleetcpuwnd.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetsource.h"

namespace kyfleet {

namespace {

// The widgets' translation context, as for the panel's parts.
class KyMeterAccessible
{
    Q_DECLARE_TR_FUNCTIONS(KyMeterAccessible)
};

// The source the widget reads through: the first one it made, as a child.
KyFleetSource *sourceOf(const QWidget *fleet)
{
    return fleet ? fleet->findChild<KyFleetSource *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

KyFleetCpuWnd *fleetOfRow(const QWidget *row)
{
    // A row is a plain QWidget right under the widget, named after its
    // machine; the widget's labels are QLabels.
    if (!row || row->metaObject() != &QWidget::staticMetaObject)
        return nullptr;
    return qobject_cast<KyFleetCpuWnd *>(row->parentWidget());
}

// The rows laid out for the machines shown, in their order.
QList<QWidget *> rowsOf(const KyFleetCpuWnd *fleet)
{
    QList<QWidget *> rows;
    const KyFleetSource *source = sourceOf(fleet);
    if (!source)
        return rows;
    const QList<QWidget *> children = fleet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QString &machine : source->shownMachines())
        for (QWidget *child : children)
            if (child->objectName() == machine && fleetOfRow(child)) {
                rows.append(child);
                break;
            }
    return rows;
}

QList<KyCpuInfoWidget *> cellsOf(const QWidget *row)
{
    return row->findChildren<KyCpuInfoWidget *>();
}

class FleetAccessible : public QAccessibleWidget
{
public:
    // Made only once something asked, so an answer costs no events to a
    // meter nobody inspects.
    explicit FleetAccessible(KyFleetCpuWnd *fleet) : QAccessibleWidget(fleet, QAccessible::Grouping)
    {
        m_source = sourceOf(fleet);
        if (m_source)
            m_follow = QObject::connect(m_source, &KyFleetSource::answered, fleet, [this]() { announceAnswer(); });
    }
    ~FleetAccessible() override { QObject::disconnect(m_follow); }

    int childCount() const override { return int(rowsOf(fleet()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> rows = rowsOf(fleet());
        return index >= 0 && index < rows.size() ? QAccessible::queryAccessibleInterface(rows.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(rowsOf(fleet()).indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QWidget *row : rowsOf(fleet()))
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row))
                if (iface->rect().contains(x, y))
                    return iface;
        return nullptr;
    }

    // A name or description the host gave the widget wins over ours.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            //: What a screen reader calls the fleet meter: the load of the machines it shows.
            return KyMeterAccessible::tr("Fleet CPU usage");
        }
        if (t == QAccessible::Description) {
            if (!widget()->accessibleDescription().isEmpty() || !m_source)
                return widget()->accessibleDescription();
            QStringList lines;
            for (const QString &line : {m_source->hiddenText(), m_source->statusText()})
                if (!line.isEmpty())
                    lines << line;
            return lines.join(QLatin1Char('\n'));
        }
        return QAccessibleWidget::text(t);
    }

private:
    KyFleetCpuWnd *fleet() const { return static_cast<KyFleetCpuWnd *>(widget()); }

    // Every row's total and every cell's value may have moved; only what
    // the user is on says so (a screen reader speaks each change it hears,
    // and the meter is told its description when it gains the focus).
    void announceAnswer()
    {
        if (!QAccessible::isActive())
            return;
        for (QWidget *row : rowsOf(fleet())) {
            for (KyCpuInfoWidget *cell : cellsOf(row)) {
                if (!cell->hasFocus())
                    continue;
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cell);
                if (!iface || !iface->valueInterface())
                    continue;
                QAccessibleValueChangeEvent changed(cell, iface->valueInterface()->currentValue());
                QAccessible::updateAccessibility(&changed);
            }
        }
    }

    QPointer<KyFleetSource> m_source;
    QMetaObject::Connection m_follow;
};

class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(QWidget *row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    int childCount() const override { return int(cellsOf(widget()).size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<KyCpuInfoWidget *> cells = cellsOf(widget());
        return index >= 0 && index < cells.size() ? QAccessible::queryAccessibleInterface(cells.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        const QList<KyCpuInfoWidget *> cells = cellsOf(widget());
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i) == child->object())
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (KyCpuInfoWidget *cell : cellsOf(widget()))
            if (cell->isVisible() && QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(cell);
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const KyFleetSource *source = sourceOf(fleetOfRow(widget()));
        if (!source)
            return QAccessibleWidget::text(t);
        if (t == QAccessible::Name)
            return shownLabel(widget()->objectName());
        if (t == QAccessible::Description)
            return source->totalText(widget()->objectName());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        // As the row greys a machine missing from the last good answer.
        if (const KyFleetSource *source = sourceOf(fleetOfRow(widget())))
            s.disabled = s.disabled || !source->isReachable(widget()->objectName());
        return s;
    }
};

class CellAccessible : public kymeter::CellAccessibleBase
{
public:
    explicit CellAccessible(QWidget *cell) : CellAccessibleBase(cell) {}

    // The row's group, past the strip that only lays the cells out.
    QAccessibleInterface *parent() const override
    {
        QWidget *row = this->row();
        return row ? QAccessible::queryAccessibleInterface(row) : CellAccessibleBase::parent();
    }

protected:
    // Cells are in processor order, one per processor the answers name.
    int cpuNumber() const override
    {
        const QWidget *row = this->row();
        return row ? int(cellsOf(row).indexOf(static_cast<KyCpuInfoWidget *>(widget()))) : 0;
    }
    bool isGreyed() const override
    {
        const KyFleetSource *source = this->source();
        return source && !source->isCellActive(row()->objectName(), cpuNumber());
    }
    // The busy percentage over the machine's last interval; 0 while greyed
    // and before the first interval.
    double busy() const override
    {
        const KyFleetSource *source = this->source();
        if (!source || isGreyed())
            return 0;
        const int cell = cpuNumber();
        const QVector<float> fractions = source->machineFractions(row()->objectName());
        if (cell < 0 || cell >= fractions.size() || fractions.at(cell) < 0)
            return 0;
        return kymeter::busyPercent(fractions.at(cell));
    }

private:
    // The row above the cell's strip.
    QWidget *row() const
    {
        QWidget *strip = widget()->parentWidget();
        return strip ? strip->parentWidget() : nullptr;
    }
    const KyFleetSource *source() const
    {
        QWidget *row = this->row();
        return row ? sourceOf(fleetOfRow(row)) : nullptr;
    }
};

QAccessibleInterface *fleetAccessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    QWidget *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("KyFleetCpuWnd"))
        if (auto *fleet = qobject_cast<KyFleetCpuWnd *>(widget))
            return new FleetAccessible(fleet);
    if (className == QLatin1String("QWidget") && fleetOfRow(widget))
        return new RowAccessible(widget);
    if (className == QLatin1String("KyCpuInfoWidget") && widget->parentWidget()
        && fleetOfRow(widget->parentWidget()->parentWidget()))
        return new CellAccessible(widget);
    return nullptr;
}

} // namespace

void installFleetAccessibility(KyFleetCpuWnd *fleet)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&fleetAccessibleFactory);
    }
    // Every cell of every row shown, row after row, at each key.
    kymeter::walkCellsWithKeys(fleet, [fleet] {
        QList<KyCpuInfoWidget *> cells;
        for (const QWidget *row : rowsOf(fleet))
            cells += cellsOf(row);
        return cells;
    });
}

} // namespace kyfleet
