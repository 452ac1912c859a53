// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's drawing and history rule, reachable without a widget.
#include "kycpucellpaint.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include "kycellpicture_p.h"

void KyPaintCpuCell(QPainter &painter, const QSize &size, const QList<float> &history, bool active)
{
    // An empty history leaves the painter untouched: not even the background or the border is
    // drawn.
    if (history.isEmpty())
        return;
    const int w = size.width();
    const int h = size.height();
    const QColor stripes = active ? QColor(217, 244, 219) : QColor(230, 230, 230);
    const QColor bars = active ? QColor(133, 216, 117) : QColor(166, 166, 166);
    const QColor border = active ? QColor(87, 201, 65) : QColor(133, 133, 133);
    painter.save();
    painter.setClipRect(QRect(0, 0, w, h), Qt::IntersectClip);
    painter.fillRect(QRect(0, 0, w, h), Qt::white);
    for (int y = 3; y < h - 1; y += 4)
        painter.fillRect(QRect(1, y, w - 2, 1), stripes);
    const int n = int(history.size());
    // Column w - j shows the entry j places before the newest: with 10 entries and w = 30, j = 2
    // puts entry 7 at x = 28, just inside the right border. The bounds keep x and the entry's
    // index from running off the left end.
    for (int j = 2; j < qMin(w, n); ++j) {
        const int top = kymeter::barTop(history.at(n - 1 - j), h);
        // With h = 21 and top = 0 the bar starts at row 1 and is 19 high, clear of both borders.
        if (top >= 0)
            painter.fillRect(QRect(w - j, qMax(1, top), 1, h - 1 - qMax(1, top)), bars);
    }
    painter.fillRect(QRect(0, 0, w, 1), border);
    painter.fillRect(QRect(0, h - 1, w, 1), border);
    painter.fillRect(QRect(0, 1, 1, h - 2), border);
    painter.fillRect(QRect(w - 1, 1, 1, h - 2), border);
    painter.restore();
}

void KyAppendCpuSample(QList<float> &history, float sample, int width)
{
    // Taken before the append, so a history grows to width + 1 entries and then slides: at width
    // 30 it stays at 31.
    const int length = int(history.size());
    history.append(sample);
    if (length > width)
        history.removeFirst();
}
