// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Accessible interfaces for the CpuMeter item and its cells, and their factory.
#include "kycpumeteraccessible_p.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <cmath>
#include <memory>
#include <utility>

#include "kyaccessiblekeys_p.h"
#include "kybusypercent_p.h"
#include "kycpumeteritem_p.h"

namespace kyquick {

namespace {

// The widgets' translation context: a meter's parts are called what a
// panel's are.
class KyMeterAccessible
{
    Q_DECLARE_TR_FUNCTIONS(KyMeterAccessible)
};

// A cell's busy percentage to one decimal, as the widget cells report it;
// 0 while its processor is offline.
double cellValue(const KyCpuMeterItem *meter, int i)
{
    const QModelIndex row = meter->model()->index(i);
    if (!row.data(KyCpuUsageModel::OnlineRole).toBool())
        return 0;
    return kymeter::busyPercent(row.data(KyCpuUsageModel::BusyRole).toDouble());
}

class CellAccessible : public CellInterface
{
public:
    CellAccessible(KyCpuMeterItem *meter, int index) : CellInterface(index), m_meter(meter) {}

    bool isValid() const override { return m_meter && index() < m_meter->cellCount(); }
    QWindow *window() const override { return m_meter ? m_meter->window() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_meter); }
    QRect rect() const override { return isValid() ? onScreen(m_meter, m_meter->cellRect(index())) : QRect(); }

protected:
    bool isGreyed() const override
    {
        return !m_meter->model()->index(index()).data(KyCpuUsageModel::OnlineRole).toBool();
    }
    double busy() const override { return cellValue(m_meter, index()); }
    QQuickItem *focusItem() const override { return isValid() ? m_meter.data() : nullptr; }

private:
    QPointer<KyCpuMeterItem> m_meter;
};

class MeterAccessible : public QAccessibleObject, public FocusAction
{
public:
    explicit MeterAccessible(KyCpuMeterItem *meter) : QAccessibleObject(meter) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return QAccessibleObject::interface_cast(t);
    }

    QAccessibleInterface *parent() const override { return parentInterface(meter()); }
    int childCount() const override { return meter()->cellCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_cells.at(index, [this](int i) { return new CellAccessible(meter(), i); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_cells.indexOf(child); }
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
            //: What a screen reader calls the meter: the load of all processors.
            return KyMeterAccessible::tr("CPU usage");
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
        s.focusable = true;
        s.focused = CellFocus::userOn(meter()) == this;
        return s;
    }

protected:
    QQuickItem *focusItem() const override { return meter(); }

private:
    KyCpuMeterItem *meter() const { return static_cast<KyCpuMeterItem *>(object()); }

    mutable PartInterfaces m_cells;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("KyCpuMeterItem"))
        if (auto *meter = qobject_cast<KyCpuMeterItem *>(object))
            return new MeterAccessible(meter);
    return nullptr;
}

} // namespace

QString CellInterface::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        //: What a screen reader calls one cell of the meter; %1 is its processor's number.
        return KyMeterAccessible::tr("CPU %1").arg(QString::number(m_index));
    return QString();
}

QAccessible::State CellInterface::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    s.disabled = isValid() && isGreyed();
    s.focusable = true;
    QQuickItem *item = isValid() ? focusItem() : nullptr;
    s.focused = item && CellFocus::userOn(item) == this;
    return s;
}

void *CellInterface::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    if (t == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QVariant CellInterface::currentValue() const
{
    return isValid() ? busy() : 0.0;
}

PartInterfaces::~PartInterfaces()
{
    for (QAccessible::Id id : std::as_const(m_ids))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *PartInterfaces::at(int index, const std::function<QAccessibleInterface *(int)> &make)
{
    while (m_ids.size() <= index)
        m_ids.append(QAccessible::registerAccessibleInterface(make(int(m_ids.size()))));
    return QAccessible::accessibleInterface(m_ids.at(index));
}

int PartInterfaces::indexOf(const QAccessibleInterface *part) const
{
    for (int i = 0; i < m_ids.size(); ++i)
        if (QAccessible::accessibleInterface(m_ids.at(i)) == part)
            return i;
    return -1;
}

CellFocus::CellFocus(QQuickItem *item, std::function<QList<QAccessibleInterface *>()> parts)
    : QObject(item), m_parts(std::move(parts))
{
    item->installEventFilter(this);
}

CellFocus *CellFocus::of(const QQuickItem *item)
{
    for (QObject *child : item->children())
        if (auto *focus = dynamic_cast<CellFocus *>(child))
            return focus;
    return nullptr;
}

QAccessibleInterface *CellFocus::userOn(const QQuickItem *item)
{
    const CellFocus *focus = of(item);
    if (!focus || !item->hasActiveFocus())
        return nullptr;
    if (focus->m_current < 0)
        return QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item));
    return focus->m_parts().value(focus->m_current);
}

void CellFocus::moveTo(QAccessibleInterface *part)
{
    QQuickItem *item = this->item();
    if (!item->hasActiveFocus())
        item->forceActiveFocus(Qt::OtherFocusReason);
    if (item->hasActiveFocus())
        moveTo(int(m_parts().indexOf(part)));
}

void CellFocus::moveTo(int to)
{
    if (to == m_current)
        return;
    m_current = to;
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *on = userOn(item())) {
        QAccessibleEvent focused(on, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

bool CellFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    if (event->type() == QEvent::FocusIn) {
        // Arriving, the user is on the item, which brings its description
        // up to date before Qt Quick tells of the focus. (A window coming
        // back keeps the user where they were.)
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
            m_current = -1;
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(item(), QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const int to = kymeter::cellAfterKey(key->key(), m_current, int(m_parts().size()));
        if (to < 0)
            return false;
        moveTo(to);
        return true;
    }
    return false;
}

QQuickItem *CellFocus::item() const
{
    return static_cast<QQuickItem *>(parent());
}

void walkPartsWithKeys(QQuickItem *item, std::function<QList<QAccessibleInterface *>()> parts)
{
    if (!CellFocus::of(item))
        new CellFocus(item, std::move(parts));
}

void announceUserValue(const QQuickItem *item)
{
    QAccessibleInterface *on = CellFocus::userOn(item);
    if (QAccessibleValueInterface *value = on ? on->valueInterface() : nullptr) {
        QAccessibleValueChangeEvent changed(on, value->currentValue());
        QAccessible::updateAccessibility(&changed);
    }
}

void FocusAction::doAction(const QString &action)
{
    QQuickItem *item = action == setFocusAction() ? focusItem() : nullptr;
    if (CellFocus *focus = item ? CellFocus::of(item) : nullptr)
        focus->moveTo(dynamic_cast<QAccessibleInterface *>(this));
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

void listInAccessibleTree(QQuickItem *item, QAccessible::InterfaceFactory factory)
{
    static QList<QAccessible::InterfaceFactory> installed;
    if (!installed.contains(factory)) {
        installed.append(factory);
        QAccessible::installFactory(factory);
    }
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
    QQmlProperty(item, QStringLiteral("Accessible.role"), qmlContext(probe.get())).write(int(QAccessible::Grouping));
}

void makeAccessible(KyCpuMeterItem *meter)
{
    listInAccessibleTree(meter, &factory);
    walkPartsWithKeys(meter, [meter] {
        QList<QAccessibleInterface *> cells;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(meter);
        for (int i = 0; iface && i < iface->childCount(); ++i)
            cells.append(iface->child(i));
        return cells;
    });
}

void announceRefresh(KyCpuMeterItem *meter)
{
    if (!QAccessible::isActive())
        return;
    announceUserValue(meter);
}

} // namespace kyquick
