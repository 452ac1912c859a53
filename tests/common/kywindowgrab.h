// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A window's pixels as the platform shows them and as grab() renders them
// afresh, for the tests that compare the two.
#ifndef KYWINDOWGRAB_H
#define KYWINDOWGRAB_H

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

// Lets every pending paint reach the window system, then reads the
// window's pixels back from it (from the backing store, offscreen).
inline QImage kyOnScreen(QWidget &window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QApplication::sync();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The window painted afresh into an image.
inline QImage kyRendered(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

#endif // KYWINDOWGRAB_H
