// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A widget's own pixels in one image format, whether it is a window or a
// child of one, so two widgets' pictures compare pixel for pixel.
#ifndef KYWIDGETPICTURE_H
#define KYWIDGETPICTURE_H

#include <QImage>
#include <QWidget>

inline QImage kyWidgetPicture(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

#endif // KYWIDGETPICTURE_H
