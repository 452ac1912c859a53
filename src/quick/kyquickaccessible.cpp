// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The items' accessible parts: Qt Quick's attached properties set from C++,
// the parts' keys and focus, and the value told for the part the user is on.
#include "kyquickaccessible_p.h"

#include <QKeyEvent>
#include <QMetaType>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <utility>

#include "kyaccessiblekeys_p.h"
#include "kyaccessiblenames_p.h"

namespace kyquick {

namespace {


// The meta-object of the type QML knows as Accessible, registered by Qt
// Quick with its QML types; null before they are.
const QMetaObject *accessibleAttachedType()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The name is looked up afresh at each call, so the type is found as soon as it has been
    // registered; an unknown name gives null.
    return QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
#else
    return QMetaType::metaObjectForType(QMetaType::type("QQuickAccessibleAttached*"));
#endif
}

} // namespace

bool canDescribe()
{
    return accessibleAttachedType() != nullptr;
}

bool setAccessible(QQuickItem *item, const char *property, const QVariant &value)
{
    const QMetaObject *type = accessibleAttachedType();
    QObject *attached = type ? qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, type), true) : nullptr;
    // QObject::setProperty() is true only for a property the attached type declares and a value it
    // can take, so a misspelt property name gives false as well.
    return attached && attached->setProperty(property, value);
}

AccessiblePart::AccessiblePart(QQuickItem *parent, QAccessible::Role role, const QString &name,
                               std::function<double()> value)
    : QQuickItem(parent), m_value(std::move(value))
{
    // The results are dropped and nothing here tries again, so a part made while canDescribe() is
    // false stays without role and name.
    setAccessible(this, "role", int(role));
    setAccessible(this, "name", name);
    if (m_value) {
        setAccessible(this, "focusable", true);
        setAccessible(this, "readOnly", true);
    }
}

void AccessiblePart::place(const QRectF &rect)
{
    setPosition(rect.topLeft());
    setSize(rect.size());
}

void AccessiblePart::describe(const QString &description)
{
    // m_description starts empty, so a first call with an empty text sets nothing.
    if (description == m_description)
        return;
    m_description = description;
    setAccessible(this, "description", description);
}

CellWalk::CellWalk(QQuickItem *meter, std::function<QList<AccessiblePart *>()> cells,
                   std::function<void(QQuickItem *)> arrived)
    : QObject(meter), m_cells(std::move(cells)), m_arrived(std::move(arrived))
{
    // As the meter's child this filter goes when the meter does, and meter() relies on that
    // parent.
    meter->installEventFilter(this);
}

void CellWalk::watch(AccessiblePart *cell)
{
    cell->installEventFilter(this);
}

bool CellWalk::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the item does; returning false lets the item handle its
    // focus as usual.
    if (event->type() == QEvent::FocusIn) {
        // A window coming back keeps what the user heard.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
            m_arrived(static_cast<QQuickItem *>(watched));
        return false;
    }
    // A key pressed on a cell passes here untouched and is handled once Qt Quick hands it up to
    // the meter, so one press moves the focus once.
    if (watched != meter() || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keypad arrows carry KeypadModifier and count as plain ones; with Shift, Ctrl or Alt held the
    // key is left to others.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QList<AccessiblePart *> cells = m_cells();
    // -1 stands for the meter itself; with the third cell focused, from becomes 2.
    int from = -1;
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i)->hasActiveFocus())
            from = i;
    // The key came up from some other child of the meter, which keeps it.
    if (from < 0 && !meter()->hasActiveFocus())
        return false;
    const int to = kymeter::cellAfterKey(key->key(), from, int(cells.size()));
    if (to < 0)
        return false;
    cells.at(to)->forceActiveFocus(Qt::OtherFocusReason);
    return true;
}

void announceFocusedValue(const QQuickItem *meter)
{
    if (!QAccessible::isActive() || !meter->window())
        return;
    auto *part = qobject_cast<AccessiblePart *>(meter->window()->activeFocusItem());
    // The focus may be on the meter itself or in another meter of the same window; neither is
    // told.
    if (!part || !meter->isAncestorOf(part))
        return;
    QAccessibleValueChangeEvent changed(part, part->value());
    QAccessible::updateAccessibility(&changed);
}

} // namespace kyquick
