// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfowidget.h"

#include <QBrush>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <vector>

#include "kycellblit_p.h"
#include "kycellpicture_p.h"
#include "kycellreading.h"
#include "kycellrepaint_p.h"

namespace {

// What m_active switches between: green while active, grey otherwise.
struct CellColours
{
    QRgb stripes;
    QRgb bars;
    QRgb toggleMark;
    QRgb border;
};

const CellColours kInactiveColours = { qRgb(230, 230, 230), qRgb(166, 166, 166),
                                       qRgb(87, 201, 65), qRgb(133, 133, 133) };
const CellColours kActiveColours = { qRgb(217, 244, 219), qRgb(133, 216, 117),
                                     qRgb(133, 133, 133), qRgb(87, 201, 65) };

const CellColours &coloursFor(bool active)
{
    return active ? kActiveColours : kInactiveColours;
}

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

} // namespace

KyCpuInfoWidget::KyCpuInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_showToggleMark(false)
    , m_active(true)
{
    setAttribute(Qt::WA_MouseTracking, true);
    setFixedHeight(21);
}

KyCpuInfoWidget::~KyCpuInfoWidget()
{
    kymeter::forgetCellReading(this);
    kymeter::forgetCellPicture(this);
}

QSize KyCpuInfoWidget::sizeHint() const
{
    return QSize(30, 22);
}

void KyCpuInfoWidget::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

bool KyCpuInfoWidget::isActive() const
{
    return m_active;
}

void KyCpuInfoWidget::setShowToggleMark(bool show)
{
    if (m_showToggleMark == show)
        return;
    m_showToggleMark = show;
    update();
}

bool KyCpuInfoWidget::showToggleMark() const
{
    return m_showToggleMark;
}

void KyCpuInfoWidget::addCpuInfo(float cupInfo)
{
    // One column per sample plus the one hidden at x = W. The length is
    // taken before the append and at most one sample leaves per call, so a
    // narrowed cell keeps its longer history.
    const int length = m_history.size();
    const int width = this->width();
    m_history.append(cupInfo);
    if (length > width)
        m_history.removeFirst();
    if (!KyCellRepaintBatch::takeOver(this))
        update();
}

void KyCpuInfoWidget::paintEvent(QPaintEvent *event)
{
    if (m_history.isEmpty())
        return;

    // The whole cell, drawn from a history; the kept picture and its store
    // of columns are made with this too, so both ways give the same pixels.
    const auto drawDirect = [this](QPainter &painter, const QList<float> &history) {
        const CellColours &colours = coloursFor(m_active);
        const int w = width();
        const int h = height();

        painter.save();
        const DeviceGrid grid(painter);

        grid.fill(painter, 0, 0, w, h, Qt::white);
        fillWithPattern(&painter, QColor(colours.stripes));

        // Sample j (0 the newest) is column w - j: the newest lies just right
        // of the cell and the second newest under the right border, so
        // neither shows. A bar covers the rows from its top t down; the
        // border's rows and columns are the border's alone, so bars are cut
        // to its inside (at ratio 1 that changes no pixel, as the border used
        // to cover them). Neighbouring bars with the same top are filled as
        // one rectangle.
        const QColor barColour(colours.bars);
        const int n = int(history.size());
        const int bars = qMin(w, n);
        const int bottom = h - 1;
        int runRight = -1; // the run's columns are x .. runRight - 1
        int runTop = bottom;
        for (int j = 2; j < bars; ++j) {
            const int x = w - j;
            const int top = kymeter::barTop(history.at(n - 1 - j), h);
            const int t = top < 0 ? bottom : qBound(1, top, bottom);
            if (t != runTop) {
                grid.fill(painter, x + 1, runTop, runRight, bottom, barColour);
                runTop = t;
                runRight = x + 1;
            }
        }
        grid.fill(painter, w - bars + 1, runTop, runRight, bottom, barColour);

        if (m_showToggleMark) {
            const QPen markPen(QBrush(QColor(colours.toggleMark), Qt::SolidPattern), 2.0,
                               Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(markPen);
            painter.drawLine(w - 19, h - 2, w - 19, h - 19);
            painter.drawLine(w - 19, h - 2, w - 2, h - 2);
            painter.drawLine(w - 2, h - 2, w - 2, h - 19);
            painter.drawLine(w - 2, h - 19, w - 19, h - 19);
            if (m_active) {
                painter.drawLine(w - 15, h - 6, w - 6, h - 15);
                painter.drawLine(w - 6, h - 6, w - 15, h - 15);
            } else {
                painter.drawLine(w - 18, h - 9, w - 11, h - 4);
                painter.drawLine(w - 11, h - 4, w - 3, h - 17);
            }
        }

        // The outermost columns and rows, drawn last over whatever lies there.
        const QColor borderColour(colours.border);
        grid.fill(painter, 0, 0, w, 1, borderColour);
        grid.fill(painter, 0, h - 1, w, h, borderColour);
        grid.fill(painter, 0, 1, 1, h - 1, borderColour);
        grid.fill(painter, w - 1, 1, w, h - 1, borderColour);

        painter.restore();
    };

    // Painted into the window's backing store, the cell's columns are
    // copied there straight from the shared store of columns; every other
    // device gets the kept picture through a painter. The store is made,
    // and a column it lacks drawn into it, by the kept picture.
    QPoint redirect;
    QPaintDevice *device = sharedPainter() ? nullptr : redirected(&redirect);
    if (const int ratio = kymeter::blitRatio(device)) {
        static std::vector<const quint32 *> columns;
        const auto haveColumns = [&]() {
            return kymeter::cellColumns(ratio, this, m_history, m_active, m_showToggleMark, columns);
        };
        const bool ready = haveColumns()
            || (kymeter::keptCellPicture(ratio, this, m_history, m_active, m_showToggleMark, drawDirect)
                && haveColumns());
        if (ready
            && kymeter::copyColumnsIntoBackingStore(device, redirect, event->region(), size(),
                                                    columns))
            return;
    }

    QPainter painter(this);
    if (!kymeter::paintCachedCell(painter, this, m_history, m_active, m_showToggleMark, drawDirect))
        drawDirect(painter, m_history);
    painter.end();
}

void KyCpuInfoWidget::fillWithPattern(QPainter *painter, QColor color)
{
    // Every fourth row from 3, between the side borders; a stripe on the
    // bottom border's row would be the border's.
    painter->save();
    const DeviceGrid grid(*painter);
    const int w = width();
    const int h = height();
    for (int y = 3; y < h - 1; y += 4)
        grid.fill(*painter, 1, y, w - 1, y + 1, color);
    painter->restore();
}
