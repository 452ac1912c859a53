// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The history cell's kept picture (see the header for why it is exact).
#include "kycellcache_p.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace kymeter {

namespace {

bool s_enabled = true;

// Scrolls tried for one paint; a cell gets one sample per refresh, more
// only when paints were skipped.
const int kMaxScroll = 8;

// The toggle mark's wide pen reaches 20 columns in from the newest side;
// columns from there on are never scrolled or drawn in part.
const int kMarkColumns = 21;

bool isWhole(qreal v)
{
    return v == std::floor(v);
}

bool opaque(const CellColours &c)
{
    return c.background.alpha() == 255 && c.stripes.alpha() == 255 && c.bars.alpha() == 255
        && c.toggleMark.alpha() == 255 && c.border.alpha() == 255;
}

} // namespace

void setCellCacheEnabled(bool enabled)
{
    s_enabled = enabled;
}

bool CellCache::paint(QPainter &painter, const CellLook &look, const QList<float> &history)
{
    const qreal ratio = look.devicePixelRatio;
    const int w = look.size.width();
    const int h = look.size.height();
    if (!s_enabled)
        return false;
    if (history.isEmpty() || ratio < 1 || ratio > 16 || !isWhole(ratio) || w < 3
        || h < 3 || w > 4096 || h > 4096 || !opaque(look.colours)) {
        clear();
        return false;
    }
    // The picture is put down as it is: the painter must map it onto whole
    // device pixels at its own ratio, and blend nothing.
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio || !isWhole(t.dx())
        || !isWhole(t.dy()) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;

    const int n = int(history.size());
    m_wanted.assign(std::size_t(w), h - 1);
    for (int x = 1; x <= w - 2; ++x) {
        const int j = w - x;
        if (j < n)
            m_wanted[std::size_t(x)] = visibleBarTop(history.at(n - 1 - j), h);
    }

    if (look != m_look || m_picture.isNull()) {
        m_look = look;
        drawAfresh(history);
    } else {
        const int lastScrolled = look.toggleMark ? w - 1 - kMarkColumns : w - 2;
        int bestK = 0;
        int best = changedAfter(0, lastScrolled);
        for (int k = 1; k <= kMaxScroll && best > 0 && k < lastScrolled; ++k) {
            const int changed = changedAfter(k, lastScrolled);
            if (changed < best) {
                best = changed;
                bestK = k;
            }
        }
        if (bestK > 0)
            scroll(bestK, lastScrolled);
        int first = -1, last = -1;
        for (int x = 1; x <= w - 2; ++x) {
            if (m_tops[std::size_t(x)] != m_wanted[std::size_t(x)]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (last > lastScrolled) {
            // Inside the mark's reach: a wide line cut by a clip is not the
            // same line, so the mark is only ever drawn whole.
            drawAfresh(history);
        } else if (first >= 0) {
            QPainter picture(&m_picture);
            paintCell(picture, m_look, history, first, last);
            for (int x = first; x <= last; ++x)
                m_tops[std::size_t(x)] = m_wanted[std::size_t(x)];
        }
    }
    painter.drawImage(QPointF(0, 0), m_picture);
    return true;
}

void CellCache::clear()
{
    m_look = CellLook();
    m_picture = QImage();
    m_tops.clear();
    m_tops.shrink_to_fit();
    m_wanted.clear();
    m_wanted.shrink_to_fit();
}

std::size_t CellCache::bytes() const
{
    return std::size_t(m_picture.sizeInBytes()) + (m_tops.capacity() + m_wanted.capacity()) * sizeof(int);
}

void CellCache::drawAfresh(const QList<float> &history)
{
    const int ratio = int(m_look.devicePixelRatio);
    const QSize size = m_look.size * ratio;
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);
    {
        QPainter picture(&m_picture);
        paintCell(picture, m_look, history);
    }
    m_tops = m_wanted;
}

// How many columns inside the border would differ from the wanted ones
// after scrolling by k: the k columns that come free at the newest end
// count as differing.
int CellCache::changedAfter(int k, int lastScrolled) const
{
    const int w = m_look.size.width();
    int changed = 0;
    for (int x = 1; x <= w - 2; ++x) {
        int top = m_tops[std::size_t(x)];
        if (x <= lastScrolled)
            top = x + k <= lastScrolled ? m_tops[std::size_t(x + k)] : -1;
        changed += top != m_wanted[std::size_t(x)];
    }
    return changed;
}

// Moves columns 1 .. lastScrolled k columns towards the oldest side, as k
// new samples push them; the k columns that come free are marked unknown.
void CellCache::scroll(int k, int lastScrolled)
{
    const int w = m_look.size.width();
    const int moved = lastScrolled - k;
    if (moved > 0) {
        const int ratio = int(m_look.devicePixelRatio);
        // Right to left, column x lies at picture column w - 1 - x.
        const bool mirrored = m_look.direction == Qt::RightToLeft;
        const int to = mirrored ? w - 1 - lastScrolled + k : 1;
        const int from = mirrored ? w - 1 - lastScrolled : 1 + k;
        const std::size_t pixel = sizeof(quint32) * std::size_t(ratio);
        const qsizetype stride = m_picture.bytesPerLine();
        uchar *bits = m_picture.bits();
        for (int row = 0; row < m_picture.height(); ++row) {
            uchar *line = bits + row * stride;
            std::memmove(line + std::size_t(to) * pixel, line + std::size_t(from) * pixel,
                         std::size_t(moved) * pixel);
        }
    }
    for (int x = 1; x <= lastScrolled; ++x)
        m_tops[std::size_t(x)] = x + k <= lastScrolled ? m_tops[std::size_t(x + k)] : -1;
}

} // namespace kymeter
