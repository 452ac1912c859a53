// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Accessible interfaces for the CpuMeter item and its cells, and their factory.
#include "kycpumeteraccessible_p.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <cmath>
#include <memory>

#include "kycpumeteritem_p.h"

namespace kyquick {

namespace {

// A cell's busy percentage to one decimal, as the widget cells report it;
// 0 while its processor is offline.
double cellValue(const KyCpuMeterItem *meter, int i)
{
    const QModelIndex row = meter->model()->index(i);
    if (!row.data(KyCpuUsageModel::OnlineRole).toBool())
        return 0;
    return busyPercent(row.data(KyCpuUsageModel::BusyRole).toDouble());
}

class CellAccessible : public QAccessibleInterface, public QAccessibleValueInterface
{
public:
    CellAccessible(KyCpuMeterItem *meter, int index) : m_meter(meter), m_index(index) {}

    bool isValid() const override { return m_meter && m_index < m_meter->cellCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_meter ? m_meter->window() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_meter); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("CPU ") + QString::number(m_index);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return isValid() ? onScreen(m_meter, m_meter->cellRect(m_index)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        if (isValid() && !m_meter->model()->index(m_index).data(KyCpuUsageModel::OnlineRole).toBool())
            s.disabled = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
    }

    QVariant currentValue() const override { return isValid() ? cellValue(m_meter, m_index) : 0.0; }
    void setCurrentValue(const QVariant &) override {} // the meter shows, it takes no input
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    QPointer<KyCpuMeterItem> m_meter;
    int m_index;
};

class MeterAccessible : public QAccessibleObject
{
public:
    explicit MeterAccessible(KyCpuMeterItem *meter) : QAccessibleObject(meter) {}

    ~MeterAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface *parent() const override { return parentInterface(meter()); }
    int childCount() const override { return meter()->cellCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        while (m_cells.size() <= index) {
            auto *cell = new CellAccessible(meter(), int(m_cells.size()));
            m_cells.append(QAccessible::registerAccessibleInterface(cell));
        }
        return QAccessible::accessibleInterface(m_cells.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < m_cells.size(); ++i)
            if (QAccessible::accessibleInterface(m_cells.at(i)) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (onScreen(meter(), meter()->cellRect(i)).contains(x, y))
                return child(i);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("CPU usage");
        if (t == QAccessible::Description)
            return meter()->total();
        return QString();
    }
    QRect rect() const override { return onScreen(meter(), QRectF(0, 0, meter()->width(), meter()->height())); }
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !meter()->isVisible();
        return s;
    }

private:
    KyCpuMeterItem *meter() const { return static_cast<KyCpuMeterItem *>(object()); }

    mutable QList<QAccessible::Id> m_cells;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("KyCpuMeterItem"))
        if (auto *meter = qobject_cast<KyCpuMeterItem *>(object))
            return new MeterAccessible(meter);
    return nullptr;
}

} // namespace

double busyPercent(double fraction)
{
    const double v = std::round(fraction * 1000.0) / 10.0;
    return v > 0 ? (v < 100 ? v : 100) : 0;
}

QRect onScreen(const QQuickItem *item, const QRectF &local)
{
    if (!item->window())
        return QRect();
    const QPointF topLeft = item->mapToGlobal(local.topLeft());
    return QRect(topLeft.toPoint(), local.size().toSize());
}

QAccessibleInterface *parentInterface(const QQuickItem *item)
{
    if (item->parentItem() && item->window() && item->parentItem() != item->window()->contentItem())
        return QAccessible::queryAccessibleInterface(item->parentItem());
    return item->window() ? QAccessible::queryAccessibleInterface(item->window()) : nullptr;
}

void listInAccessibleTree(QQuickItem *item, QAccessible::Role role)
{
    // Qt Quick lists an item in its window's accessible tree once the item
    // has its Accessible attached object. Setting one of its properties
    // makes it; the name resolves in a context that imports QtQuick.
    QQmlEngine *engine = qmlEngine(item);
    if (!engine)
        return;
    QQmlComponent imports(engine);
    imports.setData("import QtQuick 2.0\nQtObject {}\n", QUrl());
    const std::unique_ptr<QObject> probe(imports.create());
    if (!probe)
        return;
    QQmlProperty(item, QStringLiteral("Accessible.role"), qmlContext(probe.get())).write(int(role));
}

void makeAccessible(KyCpuMeterItem *meter)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&factory);
    }
    listInAccessibleTree(meter, QAccessible::Grouping);
}

void announceRefresh(KyCpuMeterItem *meter)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent description(meter, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(meter);
    for (int i = 0; iface && i < meter->cellCount(); ++i) {
        QAccessibleValueChangeEvent changed(iface->child(i), cellValue(meter, i));
        QAccessible::updateAccessibility(&changed);
    }
}

} // namespace kyquick
