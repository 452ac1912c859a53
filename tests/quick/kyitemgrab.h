// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// An item's pixels as its window's scene graph renders them, for the pixel
// comparisons against the widgets.
#ifndef KYITEMGRAB_H
#define KYITEMGRAB_H

#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSharedPointer>
#include <QSignalSpy>

// The item grabbed, transparent where it draws nothing; null on failure.
inline QImage kyGrabItem(QQuickItem *item)
{
    QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return QImage();
    QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
    if (!ready.wait(5000))
        return QImage();
    return result->image();
}

#endif // KYITEMGRAB_H
