// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's drawing and history rule, reachable without a widget.
#include "kycpucellpaint.h"

#include <QPainter>
#include <QRect>

#include "kycellpaint_p.h"

void KyPaintCpuCell(QPainter &painter, const QSize &size, const QList<float> &history, bool active)
{
    painter.save();
    // The widget's own painter clips to the widget; the newest sample's
    // column lies just right of the cell.
    painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    kymeter::paintCell(painter, kymeter::cellLook(size, ratio, active, false, Qt::LeftToRight), history);
    painter.restore();
}

void KyAppendCpuSample(QList<float> &history, float sample, int width)
{
    kymeter::appendToHistory(history, sample, width);
}

bool KyCpuSampleChangesCell(const QList<float> &history, const QSize &size)
{
    return kymeter::sampleChangesCell(history, size);
}
