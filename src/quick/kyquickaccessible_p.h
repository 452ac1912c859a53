// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How the QML items tell screen readers about their cells, through Qt
// Quick's own accessibility: every part (a cell, a fleet row) is a real
// child item lying over where it is drawn, described by its Accessible
// attached properties, set from C++. Internal to the QML module.
//
// A cell is a read-only slider from 0 to 100: on Qt 5.15 and Qt 6 a Qt
// Quick item has a value for screen readers only in the slider, spin box,
// dial and scroll bar roles, and a meter's cells are of use only with
// their values. Qt Quick has no disabled state for an item that can still
// take the focus, so a greyed cell says "offline" as its description.
#ifndef KYQUICKACCESSIBLE_P_H
#define KYQUICKACCESSIBLE_P_H

#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QString>

#include <functional>

namespace kyquick {

// Whether Qt Quick's Accessible type is known: it is registered with
// QtQuick's QML types, which the module imports on Qt 6, and which on Qt 5
// come with the first document of the engine that imports QtQuick.
bool canDescribe();

// Sets the item's Accessible.<property> (as QML's "Accessible.name: ..."
// would), making its attached object, which lists the item in its window's
// accessible tree. False while !canDescribe().
bool setAccessible(QQuickItem *item, const char *property, const QVariant &value);

// A part over its meter's drawing, with the value screen readers read from
// it (0 to 100) computed when they ask. The value has no change signal: Qt
// Quick would tell every change, and only the part the user is on may
// speak (announceFocusedValue).
class AccessiblePart : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(double value READ value)
    Q_PROPERTY(double minimumValue READ minimumValue CONSTANT)
    Q_PROPERTY(double maximumValue READ maximumValue CONSTANT)
    Q_PROPERTY(double stepSize READ stepSize CONSTANT)

public:
    // A group (a fleet row) without a value function; a cell, focusable by
    // screen readers but passed by Tab, with one.
    AccessiblePart(QQuickItem *parent, QAccessible::Role role, const QString &name,
                   std::function<double()> value = nullptr);

    double value() const { return m_value ? m_value() : 0.0; }
    double minimumValue() const { return 0.0; }
    double maximumValue() const { return 100.0; }
    double stepSize() const { return 0.0; }

    // Lies over rect, in its parent item's pixels.
    void place(const QRectF &rect);
    // Sets Accessible.description if it changed (Qt Quick then tells it).
    void describe(const QString &description);

private:
    std::function<double()> m_value;
    QString m_description;
};

// The keys and focus of a meter's cells. The meter is one Tab stop; with
// the focus on it or a cell, the arrow keys, Home and End move the focus
// along cells() (asked at each key), and Tab leaves the meter (Qt Quick
// passes the key a cell ignores up to the meter). arrived(item) runs when
// the meter or a cell gains the focus, before Qt Quick tells screen
// readers of the focus, so that what they read then is up to date. A child
// of the meter, watching its events and those of the cells given to watch().
class CellWalk : public QObject
{
public:
    CellWalk(QQuickItem *meter, std::function<QList<AccessiblePart *>()> cells,
             std::function<void(QQuickItem *)> arrived);

    void watch(AccessiblePart *cell);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QQuickItem *meter() const { return static_cast<QQuickItem *>(parent()); }

    const std::function<QList<AccessiblePart *>()> m_cells;
    const std::function<void(QQuickItem *)> m_arrived;
};

// The child of owner of class T (a meter's parts), if any.
template <typename T>
T *childOfClass(const QObject *owner)
{
    for (QObject *child : owner->children())
        if (auto *found = dynamic_cast<T *>(child))
            return found;
    return nullptr;
}

// While QAccessible::isActive(): a value change for the part of meter that
// has the active focus, if any.
void announceFocusedValue(const QQuickItem *meter);

} // namespace kyquick

#endif // KYQUICKACCESSIBLE_P_H
