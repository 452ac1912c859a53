// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The history cell's drawing (see the header).
#include "kycellpaint_p.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace kymeter {

namespace {

// Where the cell's pixel edges fall on the paint device. The cell is drawn
// as filled rectangles between logical pixel edges, never with hairlines:
// a cosmetic line is one device pixel wide whatever the ratio, which combs
// the bars at ratio 2 and leaves gaps at 1.5. At a whole ratio every
// logical edge is a device pixel edge already. At 1.25, 1.5 or 1.75 it is
// not, and each edge is moved to the nearest device pixel edge, the same
// rounding Qt applies to a widget's geometry: neighbouring rectangles then
// share their device edges exactly (no gaps, no overlaps) and the cell's
// outer edges are its device rectangle's. Under a rotated or sheared
// painter there is no pixel grid to keep to, and the logical edges are used
// as they are.
class DeviceGrid
{
public:
    explicit DeviceGrid(const QPainter &painter)
    {
        const QTransform &t = painter.deviceTransform();
        m_sx = t.m11();
        m_sy = t.m22();
        m_dx = t.dx();
        m_dy = t.dy();
        // Whole offsets at ratio 1 need no moving: the common case stays
        // plain integer rectangles.
        m_snap = t.type() <= QTransform::TxScale && m_sx != 0.0 && m_sy != 0.0
              && !(m_sx == 1.0 && m_sy == 1.0 && m_dx == std::floor(m_dx) && m_dy == std::floor(m_dy));
    }

    // Fills columns x0 .. x1 - 1 and rows y0 .. y1 - 1 (nothing if empty).
    void fill(QPainter &painter, int x0, int y0, int x1, int y1, const QColor &colour) const
    {
        if (x1 <= x0 || y1 <= y0)
            return;
        if (!m_snap) {
            painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), colour);
            return;
        }
        painter.fillRect(QRectF(QPointF(edge(x0, m_sx, m_dx), edge(y0, m_sy, m_dy)),
                                QPointF(edge(x1, m_sx, m_dx), edge(y1, m_sy, m_dy))),
                         colour);
    }

private:
    // The logical coordinate of the device pixel edge nearest to v.
    static qreal edge(int v, qreal scale, qreal offset)
    {
        return (std::floor(v * scale + offset + 0.5) - offset) / scale;
    }

    qreal m_sx = 1.0, m_sy = 1.0, m_dx = 0.0, m_dy = 0.0;
    bool m_snap = false;
};

void stripes(QPainter &painter, const DeviceGrid &grid, QSize size, const QColor &colour)
{
    // Every fourth row from 3, between the side borders; a stripe on the
    // bottom border's row would be the border's.
    for (int y = 3; y < size.height() - 1; y += 4)
        grid.fill(painter, 1, y, size.width() - 1, y + 1, colour);
}

// Everything but the bars, with the bars' samples j = firstJ .. lastJ
// (0 the newest, column w - j) left to bars(grid, firstJ, lastJ), drawn
// between the stripes and the toggle mark.
template <typename Bars>
void paintWith(QPainter &painter, const CellLook &look, int historySize, int firstColumn, int lastColumn,
               Bars &&bars)
{
    if (historySize == 0 || lastColumn < firstColumn)
        return;
    const int w = look.size.width();
    const int h = look.size.height();
    const CellColours &colours = look.colours;

    painter.save();
    if (look.direction == Qt::RightToLeft) {
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }
    const bool whole = firstColumn <= 0 && lastColumn >= w - 1;
    if (!whole)
        painter.setClipRect(QRect(firstColumn, 0, lastColumn - firstColumn + 1, h), Qt::IntersectClip);
    const DeviceGrid grid(painter);

    grid.fill(painter, 0, 0, w, h, colours.background);
    stripes(painter, grid, look.size, colours.stripes);

    // Sample j (0 the newest) is column w - j: the newest lies just right
    // of the cell and the second newest under the right border, so neither
    // shows. A bar covers the rows from its top down; the border's rows and
    // columns are the border's alone, so bars are cut to its inside.
    bars(grid, qMax(2, w - lastColumn), qMin(qMin(w, historySize) - 1, w - firstColumn));

    if (look.toggleMark) {
        const QPen markPen(QBrush(colours.toggleMark, Qt::SolidPattern), 2.0, Qt::SolidLine,
                           Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(markPen);
        painter.drawLine(w - 19, h - 2, w - 19, h - 19);
        painter.drawLine(w - 19, h - 2, w - 2, h - 2);
        painter.drawLine(w - 2, h - 2, w - 2, h - 19);
        painter.drawLine(w - 2, h - 19, w - 19, h - 19);
        if (look.active) {
            painter.drawLine(w - 15, h - 6, w - 6, h - 15);
            painter.drawLine(w - 6, h - 6, w - 15, h - 15);
        } else {
            painter.drawLine(w - 18, h - 9, w - 11, h - 4);
            painter.drawLine(w - 11, h - 4, w - 3, h - 17);
        }
    }

    // The outermost columns and rows, drawn last over whatever lies there.
    grid.fill(painter, 0, 0, w, 1, colours.border);
    grid.fill(painter, 0, h - 1, w, h, colours.border);
    grid.fill(painter, 0, 1, 1, h - 1, colours.border);
    grid.fill(painter, w - 1, 1, w, h - 1, colours.border);

    painter.restore();
}

// The mode shares of sample j (0 the newest), or null when it has none.
const ModeSample *modesOf(const QList<ModeSample> &modes, int j)
{
    const int n = int(modes.size());
    if (j >= n)
        return nullptr;
    const ModeSample &s = modes.at(n - 1 - j);
    return s.count > 0 ? &s : nullptr;
}

// What a column inside the border shows in the stacked drawing: the plain
// bar's top, or a stack's segment ends.
struct StackedColumn
{
    bool stacked = false;
    int tops[kModeCount] = {};

    bool operator!=(const StackedColumn &o) const
    {
        if (stacked != o.stacked)
            return true;
        for (int m = 0; m < kModeCount; ++m)
            if (tops[m] != o.tops[m])
                return true;
        return false;
    }
};

StackedColumn stackedColumn(const QList<float> &history, const QList<ModeSample> &modes, int j, int h)
{
    StackedColumn c;
    const int n = int(history.size());
    if (const ModeSample *s = modesOf(modes, j)) {
        c.stacked = true;
        stackTops(*s, h, c.tops);
    } else {
        c.tops[0] = j < n ? visibleBarTop(history.at(n - 1 - j), h) : h - 1;
    }
    return c;
}

} // namespace

ModeSample modeSample(const QList<float> &shares)
{
    ModeSample sample {};
    sample.count = qMin(int(shares.size()), int(kModeCount));
    for (int m = 0; m < sample.count; ++m)
        sample.share[m] = shares.at(m);
    return sample;
}

QList<ModeSample> modeSamples(const QList<QList<float>> &shares)
{
    QList<ModeSample> out;
    out.reserve(shares.size());
    for (const QList<float> &s : shares)
        out.append(modeSample(s));
    return out;
}

ModeColours defaultModeColours()
{
    return {{QColor(0x2e, 0x9a, 0x3c), QColor(0x3d, 0x7b, 0xf0), QColor(0xe0, 0x3c, 0x31), QColor(0x8a, 0x8a, 0x8a),
             QColor(0xb5, 0x7c, 0x00), QColor(0xc0, 0x40, 0xc8), QColor(0x00, 0x99, 0xa0)}};
}

CellColours cellColours(bool active)
{
    if (active)
        return { Qt::white, QColor(217, 244, 219), QColor(133, 216, 117), QColor(133, 133, 133),
                 QColor(87, 201, 65) };
    return { Qt::white, QColor(230, 230, 230), QColor(166, 166, 166), QColor(87, 201, 65),
             QColor(133, 133, 133) };
}

qreal pixelRatioOf(const QPainter &painter)
{
    const QTransform &t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && t.m11() == t.m22() && t.m11() > 0)
        return t.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

CellLook cellLook(QSize size, qreal devicePixelRatio, bool active, bool toggleMark,
                  Qt::LayoutDirection direction)
{
    CellLook look;
    look.size = size;
    look.devicePixelRatio = devicePixelRatio;
    look.colours = cellColours(active);
    look.active = active;
    look.toggleMark = toggleMark;
    look.direction = direction;
    return look;
}

int barTop(float v, int h)
{
    const float hf = float(h);
    const float scaled = v * hf;
    float top = hf - scaled;
    // At or below row h nothing shows; a NaN sample lands here too.
    // Converting such values (or a huge negative top) to int is undefined,
    // so they are settled while still in float.
    if (!(top < hf))
        return -1;
    // Everything above row 0 is clipped, so a top of 0 paints the same.
    if (top < 0.0f)
        top = 0.0f;
    return int(top);
}

int visibleBarTop(float v, int h)
{
    const int top = barTop(v, h);
    return top < 0 ? h - 1 : qBound(1, top, h - 1);
}

void stackTops(const ModeSample &sample, int h, int tops[kModeCount])
{
    const int count = qBound(0, sample.count, kModeCount);
    float sum = 0.0f;
    int top = h - 1;
    for (int m = 0; m < kModeCount; ++m) {
        if (m < count) {
            const float share = sample.share[m];
            if (share > 0.0f)
                sum += share;
            top = visibleBarTop(sum, h);
        }
        tops[m] = top;
    }
}

bool sampleChangesCell(const QList<float> &history, QSize size)
{
    const int n = int(history.size());
    if (n <= 1)
        return n == 1;
    const int w = size.width();
    const int h = size.height();
    // Column x shows sample j = w - x (0 the newest); before the sample
    // came it showed the one now at j + 1. Columns 1 .. w - 2 lie inside
    // the border, so samples j = 2 .. w are compared; a column without a
    // sample shows no bar.
    const auto top = [&](int j) { return j < n ? visibleBarTop(history.at(n - 1 - j), h) : h - 1; };
    const int first = top(2);
    for (int j = 3; j <= w; ++j)
        if (top(j) != first)
            return true;
    return false;
}

bool stackedSampleChangesCell(const QList<float> &history, const QList<ModeSample> &modes, QSize size)
{
    const int n = int(history.size());
    if (n <= 1)
        return n == 1;
    // As sampleChangesCell: samples j = 2 .. w pass through the columns
    // inside the border.
    const int w = size.width();
    const int h = size.height();
    const StackedColumn first = stackedColumn(history, modes, 2, h);
    for (int j = 3; j <= w; ++j)
        if (stackedColumn(history, modes, j, h) != first)
            return true;
    return false;
}

void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history)
{
    paintCell(painter, look, history, 0, look.size.width() - 1);
}

void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               int firstColumn, int lastColumn)
{
    const int w = look.size.width();
    const int h = look.size.height();
    const int n = int(history.size());
    const QColor &colour = look.colours.bars;
    paintWith(painter, look, n, firstColumn, lastColumn, [&](const DeviceGrid &grid, int firstJ, int lastJ) {
        // Neighbouring bars with the same top are filled as one rectangle.
        const int bottom = h - 1;
        int runTop = -1;  // none yet
        int runRight = 0; // the run's columns end before this one
        for (int j = firstJ; j <= lastJ; ++j) {
            const int x = w - j;
            const int t = visibleBarTop(history.at(n - 1 - j), h);
            if (t != runTop) {
                if (runTop >= 0)
                    grid.fill(painter, x + 1, runTop, runRight, bottom, colour);
                runTop = t;
                runRight = x + 1;
            }
        }
        if (runTop >= 0)
            grid.fill(painter, w - lastJ, runTop, runRight, bottom, colour);
    });
}

void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               const QList<ModeSample> &modes)
{
    paintCell(painter, look, history, modes, 0, look.size.width() - 1);
}

void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               const QList<ModeSample> &modes, int firstColumn, int lastColumn)
{
    if (!look.stacked) {
        paintCell(painter, look, history, firstColumn, lastColumn);
        return;
    }
    const int w = look.size.width();
    const int h = look.size.height();
    paintWith(painter, look, int(history.size()), firstColumn, lastColumn,
              [&](const DeviceGrid &grid, int firstJ, int lastJ) {
                  const int bottom = h - 1;
                  for (int j = firstJ; j <= lastJ; ++j) {
                      const int x = w - j;
                      const StackedColumn c = stackedColumn(history, modes, j, h);
                      if (!c.stacked) {
                          grid.fill(painter, x, c.tops[0], x + 1, bottom, look.colours.bars);
                          continue;
                      }
                      int below = bottom;
                      for (int m = 0; m < kModeCount; ++m) {
                          grid.fill(painter, x, c.tops[m], x + 1, below, look.modeColours.colour[m]);
                          below = c.tops[m];
                      }
                  }
              });
}

void paintStripes(QPainter &painter, QSize size, const QColor &colour)
{
    painter.save();
    const DeviceGrid grid(painter);
    stripes(painter, grid, size, colour);
    painter.restore();
}

} // namespace kymeter
