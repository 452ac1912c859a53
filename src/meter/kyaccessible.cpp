// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The accessible interfaces of a meter widget, its rows and its cells, their
// factory, and the meter's keys.
#include "kyaccessible_p.h"
#include "kyaccessiblekeys_p.h"
#include "kyaccessiblenames_p.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QVariant>

#include "kycpuinfowidget.h"

namespace kymeter {

namespace {


// The meter holding a row or a cell: a cell sits in its row or in a strip
// inside it, so the meter is at most three widgets up.
MeterAccessibility *meterAbove(const QWidget *part)
{
    int depth = 0;
    for (const QWidget *up = part ? part->parentWidget() : nullptr; up && depth < 3; up = up->parentWidget(), ++depth)
        if (MeterAccessibility *meter = MeterAccessibility::of(up))
            return meter;
    return nullptr;
}

// Where a cell is among its meter's rows; row null for a cell no row holds.
struct Place {
    MeterAccessibility *meter = nullptr;
    QWidget *row = nullptr;
    int index = -1;
};

Place placeOf(const KyCpuInfoWidget *cell)
{
    Place place;
    place.meter = meterAbove(cell);
    if (!place.meter)
        return place;
    for (QWidget *row : place.meter->rows()) {
        const int i = int(place.meter->cellsOf(row).indexOf(const_cast<KyCpuInfoWidget *>(cell)));
        if (i >= 0) {
            place.row = row;
            place.index = i;
            break;
        }
    }
    return place;
}

// The host's text wins over ours.
QString hostFirst(const QWidget *w, QAccessible::Text t, const QString &ours)
{
    const QString host = t == QAccessible::Name ? w->accessibleName() : w->accessibleDescription();
    return host.isEmpty() ? ours : host;
}

// A group whose children are given by its meter: the meter (its rows, or
// its cells when it is its own row) or a row (its cells).
class GroupAccessible : public QAccessibleWidget
{
public:
    explicit GroupAccessible(QWidget *group) : QAccessibleWidget(group, QAccessible::Grouping) {}

    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> parts = this->parts();
        return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(parts().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QWidget *part : parts())
            if (part->isVisible() && QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(part);
        return nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        // A row's group sits right under its meter's, past any layout widget.
        if (const MeterAccessibility *meter = meterAbove(widget()))
            return QAccessible::queryAccessibleInterface(meter->meter());
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        const MeterAccessibility *meter = this->meter();
        if (meter && (t == QAccessible::Name || t == QAccessible::Description))
            return hostFirst(widget(), t, t == QAccessible::Name ? meter->name(widget()) : meter->description(widget()));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (const MeterAccessibility *meter = this->meter())
            if (meter->meter() != widget()) {
                s.readOnly = true;
                s.disabled = s.disabled || meter->isRowGreyed(widget());
            }
        return s;
    }

private:
    MeterAccessibility *meter() const
    {
        MeterAccessibility *own = MeterAccessibility::of(widget());
        return own ? own : meterAbove(widget());
    }
    QList<QWidget *> parts() const
    {
        QList<QWidget *> parts;
        const MeterAccessibility *meter = this->meter();
        if (!meter)
            return parts;
        const QList<QWidget *> rows = meter->rows();
        if (widget() == meter->meter() && !(rows.size() == 1 && rows.first() == widget())) {
            parts = rows;
        } else {
            for (KyCpuInfoWidget *cell : meter->cellsOf(widget()))
                parts.append(cell);
        }
        return parts;
    }
};

class CellAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit CellAccessible(KyCpuInfoWidget *cell) : QAccessibleWidget(cell, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // The row's group (or the meter's), past any strip that only lays the
    // cells out.
    QAccessibleInterface *parent() const override
    {
        const Place place = placeOf(cell());
        return place.row ? QAccessible::queryAccessibleInterface(place.row) : QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        const Place place = placeOf(cell());
        if (!place.row)
            return QAccessibleWidget::text(t);
        if (t == QAccessible::Name)
            return hostFirst(widget(), t, cellName(place.meter->cpuNumber(cell(), place.index)));
        if (t == QAccessible::Description)
            return hostFirst(widget(), t, place.meter->cellDescription(cell(), place.row, place.index));
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const Place place = placeOf(cell());
        s.disabled = s.disabled || (place.row && place.meter->isGreyed(place.row, place.index));
        s.readOnly = true;
        s.focusable = true;
        return s;
    }
    // The setFocus action, which AT-SPI's grabFocus calls, though Tab
    // passes cells by.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!names.contains(setFocusAction()))
            names.append(setFocusAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        if (action == setFocusAction())
            widget()->setFocus(Qt::OtherFocusReason);
        else
            QAccessibleWidget::doAction(action);
    }

    QVariant currentValue() const override
    {
        const Place place = placeOf(cell());
        return place.row ? place.meter->value(place.row, place.index) : 0.0;
    }
    void setCurrentValue(const QVariant &) override {} // the meter shows, it takes no input
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    KyCpuInfoWidget *cell() const { return static_cast<KyCpuInfoWidget *>(widget()); }
};

} // namespace

MeterAccessibility::MeterAccessibility(QWidget *meter) : QObject(meter)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&meterAccessibleFactory);
    }
    // Tab only: a click on the graph leaves the focus where it was.
    meter->setFocusPolicy(Qt::TabFocus);
    meter->installEventFilter(this);
}

MeterAccessibility *MeterAccessibility::of(const QWidget *meter)
{
    for (QObject *child : meter->children())
        if (auto *own = dynamic_cast<MeterAccessibility *>(child))
            return own;
    return nullptr;
}

QWidget *MeterAccessibility::meter() const
{
    return static_cast<QWidget *>(parent());
}

QList<QWidget *> MeterAccessibility::rows() const
{
    return {meter()};
}

QList<KyCpuInfoWidget *> MeterAccessibility::cells() const
{
    QList<KyCpuInfoWidget *> all;
    for (const QWidget *row : rows())
        all += cellsOf(row);
    return all;
}

void MeterAccessibility::announceFocusedValue(const QList<KyCpuInfoWidget *> &cells)
{
    if (!QAccessible::isActive())
        return;
    for (KyCpuInfoWidget *cell : cells) {
        if (!cell || !cell->hasFocus())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cell);
        if (QAccessibleValueInterface *value = iface ? iface->valueInterface() : nullptr) {
            QAccessibleValueChangeEvent changed(cell, value->currentValue());
            QAccessible::updateAccessibility(&changed);
        }
    }
}

// The arrow keys move the focus between the cells (a cell ignores keys, so
// they reach the meter), and gaining the focus tells screen readers the
// meter's description as it is now, before Qt tells them of the focus.
bool MeterAccessibility::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *meter = this->meter();
    if (watched != meter)
        return false;
    if (event->type() == QEvent::FocusIn && QAccessible::isActive()) {
        QAccessibleEvent changed(meter, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const QList<KyCpuInfoWidget *> cells = this->cells();
        int from = -1;
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i)->hasFocus())
                from = i;
        if (from < 0 && !meter->hasFocus())
            return false;
        const int to = cellAfterKey(key->key(), from, int(cells.size()));
        if (to < 0)
            return false;
        cells.at(to)->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

QAccessibleInterface *meterAccessibleFactory(const QString &className, QObject *object)
{
    // Asked once per class up the object's hierarchy: answer the first time.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    QWidget *widget = static_cast<QWidget *>(object);
    if (MeterAccessibility *meter = MeterAccessibility::of(widget)) {
        meter->inspected();
        return new GroupAccessible(widget);
    }
    const MeterAccessibility *meter = meterAbove(widget);
    if (!meter)
        return nullptr;
    if (meter->rows().contains(widget))
        return new GroupAccessible(widget);
    if (auto *cell = qobject_cast<KyCpuInfoWidget *>(widget))
        if (placeOf(cell).row)
            return new CellAccessible(cell);
    return nullptr;
}

void announceRefresh(const QList<KyCpuInfoWidget *> &cells, int fed)
{
    MeterAccessibility::announceFocusedValue(cells.mid(0, fed));
}

} // namespace kymeter
