// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The history cell's kept picture (see the header for why it is exact).
#include "kycellcache_p.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace kymeter {

namespace {

// More samples than any cell has columns: the whole picture is behind.
const int kManyBehind = 1 << 20;

bool isWhole(qreal v)
{
    return v == std::floor(v);
}

bool opaque(const CellLook &look)
{
    const CellColours &c = look.colours;
    if (look.stacked)
        for (const QColor &m : look.modeColours.colour)
            if (m.alpha() != 255)
                return false;
    return c.background.alpha() == 255 && c.stripes.alpha() == 255 && c.bars.alpha() == 255
        && c.toggleMark.alpha() == 255 && c.border.alpha() == 255;
}

// Whether the kept picture gives exactly what the drawing would.
bool cacheable(const CellLook &look, const QList<float> &history)
{
    const qreal ratio = look.devicePixelRatio;
    const int w = look.size.width();
    const int h = look.size.height();
    return !history.isEmpty() && ratio >= 1 && ratio <= 16 && isWhole(ratio) && w >= 3
        && h >= 3 && w <= 4096 && h <= 4096 && !look.toggleMark && opaque(look);
}

// A history whose columns 1 .. h - 1, drawn in a cell h + 1 pixels wide,
// show the visible bar tops 1 .. h - 1: column x holds the sample at index
// x, which reaches half a row below the top of row x.
QList<float> keptColumnsHistory(int h)
{
    QList<float> history;
    history.reserve(h + 2);
    history.append(0.0f);
    for (int x = 1; x <= h - 1; ++x)
        history.append((float(h - x) - 0.5f) / float(h));
    history.append(0.0f);
    history.append(0.0f);
    return history;
}

} // namespace

void CellCache::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void CellCache::sampleAdded()
{
    if (m_behind < kManyBehind)
        ++m_behind;
}

bool CellCache::paint(QPainter &painter, const CellLook &look, const QList<float> &history,
                      const QList<ModeSample> &modes)
{
    if (!m_enabled)
        return false;
    if (!cacheable(look, history)) {
        clear();
        return false;
    }
    // The picture is put down as it is: the painter must map it onto whole
    // device pixels at its own ratio, and blend nothing.
    const qreal ratio = look.devicePixelRatio;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio || !isWhole(t.dx())
        || !isWhole(t.dy()) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QImage *image = picture(look, history, modes);
    const int r = int(ratio);
    painter.drawImage(QPointF(0, 0), *image, QRectF(0, 0, look.size.width() * r, look.size.height() * r));
    return true;
}

const QImage *CellCache::picture(const CellLook &look, const QList<float> &history,
                                 const QList<ModeSample> &modes)
{
    if (!m_enabled)
        return nullptr;
    if (!cacheable(look, history)) {
        clear();
        return nullptr;
    }
    const int w = look.size.width();
    const int h = look.size.height();
    const int inside = w - 2; // the columns between the side borders
    if (look != m_look || m_picture.isNull() || m_behind >= inside) {
        m_look = look;
        drawAfresh(history, modes);
    } else if (m_behind > 0) {
        const int k = m_behind;
        scroll(k);
        // The k newest columns inside the border came free. Column x shows
        // sample j = w - x (0 the newest); a column without a sample shows
        // no bar, as one whose bar lies below the border.
        if (look.stacked) {
            QPainter picture(&m_picture);
            paintCell(picture, m_look, history, modes, w - 1 - k, w - 2);
        } else {
            const int n = int(history.size());
            const bool mirrored = look.direction == Qt::RightToLeft;
            for (int x = w - 1 - k; x <= w - 2; ++x) {
                const int j = w - x;
                const int top = j < n ? visibleBarTop(history.at(n - 1 - j), h) : h - 1;
                copyKeptColumn(mirrored ? w - 1 - x : x, top);
            }
        }
        m_behind = 0;
    }
    return &m_picture;
}

void CellCache::clear()
{
    m_look = CellLook();
    m_picture = QImage();
}

std::size_t CellCache::bytes() const
{
    return std::size_t(m_picture.sizeInBytes());
}

// The cell's picture, and right of it the kept columns: a cell h + 1 wide
// whose column t shows the visible top t, at picture column w + t.
void CellCache::drawAfresh(const QList<float> &history, const QList<ModeSample> &modes)
{
    const int ratio = int(m_look.devicePixelRatio);
    const int w = m_look.size.width();
    const int h = m_look.size.height();
    const QSize size(w + h + 1, h);
    if (m_picture.size() != size * ratio)
        m_picture = QImage(size * ratio, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);

    CellLook kept = m_look;
    kept.size = QSize(h + 1, h);
    kept.direction = Qt::LeftToRight; // a column reads the same either way
    QPainter picture(&m_picture);
    paintCell(picture, m_look, history, modes);
    kept.stacked = false; // stacked columns are drawn, never copied
    picture.translate(w, 0);
    paintCell(picture, kept, keptColumnsHistory(h));
    m_behind = 0;
}

// Moves the columns inside the border k columns towards the oldest side,
// as k new samples push them. Right to left, column x lies at picture
// column w - 1 - x, and the oldest side is the right.
void CellCache::scroll(int k)
{
    const int w = m_look.size.width();
    const int moved = w - 2 - k;
    const int ratio = int(m_look.devicePixelRatio);
    const bool mirrored = m_look.direction == Qt::RightToLeft;
    const int to = mirrored ? 1 + k : 1;
    const int from = mirrored ? 1 : 1 + k;
    const std::size_t pixel = sizeof(quint32) * std::size_t(ratio);
    const qsizetype stride = m_picture.bytesPerLine();
    uchar *bits = m_picture.bits();
    for (int row = 0; row < m_picture.height(); ++row) {
        uchar *line = bits + row * stride;
        std::memmove(line + std::size_t(to) * pixel, line + std::size_t(from) * pixel,
                     std::size_t(moved) * pixel);
    }
}

// Gives picture column x the pixels of the kept column for bar top `top`.
void CellCache::copyKeptColumn(int x, int top)
{
    const int ratio = int(m_look.devicePixelRatio);
    const std::size_t pixel = sizeof(quint32) * std::size_t(ratio);
    const std::size_t source = std::size_t(m_look.size.width() + top) * pixel;
    const std::size_t target = std::size_t(x) * pixel;
    const qsizetype stride = m_picture.bytesPerLine();
    uchar *bits = m_picture.bits();
    for (int row = 0; row < m_picture.height(); ++row) {
        uchar *line = bits + row * stride;
        std::memcpy(line + target, line + source, pixel);
    }
}

} // namespace kymeter
