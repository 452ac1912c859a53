// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The accessibility events a test sees, captured with an update handler
// (QAccessible::installUpdateHandler(record)).
#ifndef KYSEENEVENTS_H
#define KYSEENEVENTS_H

#include <QAccessible>
#include <QList>
#include <QVariant>

namespace {

struct Seen {
    QAccessible::Event type;
    QObject *object;
    QVariant value;
};

inline QList<Seen> &seen()
{
    static QList<Seen> list;
    return list;
}

inline void record(QAccessibleEvent *event)
{
    QVariant value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    seen().append(Seen{event->type(), event->object(), value});
}

inline QList<Seen> seenFor(QAccessible::Event type)
{
    QList<Seen> out;
    for (const Seen &s : seen())
        if (s.type == type)
            out.append(s);
    return out;
}

} // namespace

#endif // KYSEENEVENTS_H
