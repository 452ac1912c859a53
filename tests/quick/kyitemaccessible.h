// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// An item's interface as an assistive tool reaches it: from its window.
#ifndef KYITEMACCESSIBLE_H
#define KYITEMACCESSIBLE_H

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

// The item's interface when it is a child of its window's interface with
// that window as its parent; null otherwise.
inline QAccessibleInterface *kyAccessibleFromWindow(QQuickItem *item)
{
    QAccessibleInterface *window = item->window() ? QAccessible::queryAccessibleInterface(item->window()) : nullptr;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!window || !iface || iface->parent() != window)
        return nullptr;
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i) == iface)
            return iface;
    return nullptr;
}

#endif // KYITEMACCESSIBLE_H
