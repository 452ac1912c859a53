// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What screen readers learn about a CpuMeter, as about the widget panel: a
// group named "CPU usage" whose description is the total text, with one
// child "CPU <n>" per cell whose value is its busy percentage, 0 to 100.
// It speaks only where the user is: Tab reaches the meter (its total is
// brought up to date then), the arrow keys, Home and End walk the cells,
// and only the cell the user is on sends its value changes.
// Internal to the QML module.
#ifndef KYCPUMETERACCESSIBLE_P_H
#define KYCPUMETERACCESSIBLE_P_H

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

class KyCpuMeterItem;
class QQuickItem;

namespace kyquick {

// Helpers every item's interfaces share.

// The item's rectangle `local` in screen coordinates; empty off a window.
QRect onScreen(const QQuickItem *item, const QRectF &local);

// The item's accessible parent as Qt Quick's own items have it: its parent
// item, or the window for an item at the top of the scene.
QAccessibleInterface *parentInterface(const QQuickItem *item);

// Registers the item kind's interface factory (once per process) and makes
// the item part of its window's accessible tree, as a group. Needs the
// item's QML engine, so it is called from componentComplete.
void listInAccessibleTree(QQuickItem *item, QAccessible::InterfaceFactory factory);

// Which of an item's parts the user is on, as screen readers learn it:
// the item itself or one of parts() (cells, asked for at each use). Tab
// reaches the item (activeFocusOnTab); with the focus on it the arrow keys,
// Home and End walk the parts, each move told as a focus change of the
// part's interface. Gaining the focus puts the user on the item and tells
// its description as it is then. A child of the item, watching its events.
class CellFocus : public QObject
{
public:
    CellFocus(QQuickItem *item, std::function<QList<QAccessibleInterface *>()> parts);

    static CellFocus *of(const QQuickItem *item);
    // The interface the user is on while the item has the focus; null
    // without the focus (or a part that has gone).
    static QAccessibleInterface *userOn(const QQuickItem *item);

    // Gives the item the focus and puts the user on part (the item itself
    // for any interface not among the parts).
    void moveTo(QAccessibleInterface *part);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveTo(int to);
    QQuickItem *item() const;

    const std::function<QList<QAccessibleInterface *>()> m_parts;
    int m_current = -1;
};

// Gives item its CellFocus (once). Called from makeAccessible.
void walkPartsWithKeys(QQuickItem *item, std::function<QList<QAccessibleInterface *>()> parts);

// While QAccessible::isActive(): a value change for the part the user is
// on, if it has a value.
void announceUserValue(const QQuickItem *item);

// The setFocus action, which AT-SPI's grabFocus calls, on an item or one of
// its parts: focusItem() is the item holding the interface.
class FocusAction : public QAccessibleActionInterface
{
public:
    QStringList actionNames() const override { return {setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &action) override;

protected:
    virtual QQuickItem *focusItem() const = 0;
};

// One processor's cell, in whichever item draws it: a read-only progress
// bar named "CPU <n>" (translated) with a value from 0 to 100, without
// children or an object of its own, that the user can be put on (focused
// while CellFocus has the user on it). The item's kind says whether the
// cell is still there, where it is drawn, which item holds it, whether it
// is greyed and its value.
class CellInterface : public QAccessibleInterface, public QAccessibleValueInterface, public FocusAction
{
public:
    explicit CellInterface(int index) : m_index(index) {}

    QObject *object() const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override {} // the meter shows, it takes no input
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

protected:
    int index() const { return m_index; }
    // Asked only while isValid().
    virtual bool isGreyed() const = 0;
    virtual double busy() const = 0;

private:
    int m_index;
};

// The interfaces of an item's parts, one per index, made when first asked
// for and deleted with their holder.
class PartInterfaces
{
public:
    PartInterfaces() = default;
    ~PartInterfaces();
    Q_DISABLE_COPY(PartInterfaces)

    // The part's interface, made by make(i) for this and every lower index
    // not made yet.
    QAccessibleInterface *at(int index, const std::function<QAccessibleInterface *(int)> &make);
    // The part's index, or -1 for an interface not made here.
    int indexOf(const QAccessibleInterface *part) const;

private:
    QList<QAccessible::Id> m_ids;
};

// Registers the interfaces' factory (once per process), makes the item part
// of its window's accessible tree and gives it its keys. Called once the
// item's QML engine is known (componentComplete). The item itself is a Tab
// stop from its constructor on, so that QML may turn that off.
void makeAccessible(KyCpuMeterItem *meter);

// After a refresh, while QAccessible::isActive(): a value change for the
// cell the user is on, if any.
void announceRefresh(KyCpuMeterItem *meter);

} // namespace kyquick

#endif // KYCPUMETERACCESSIBLE_P_H
