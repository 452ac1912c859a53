// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The one cache of a history cell: its last picture, kept at device
// resolution and moved on by whole columns.
//
// Every column inside the border shows one sample's bar over the same
// background, so a column's pixels depend only on the look and on where
// its bar's top lies. A new sample moves the picture one column towards
// the oldest side; the picture is scrolled in place and only the columns
// whose bar top differs then are drawn again, by the cell's one drawing
// routine, clipped to them. The picture is drawn afresh whenever the look
// changes, and whenever columns within reach of the toggle mark change: a
// wide line cut by a clip is not the same line.
//
// The picture is used only where it gives the drawing's own pixels: a
// whole device pixel ratio, on a painter that maps it to whole device
// pixels. Elsewhere the cell is drawn directly.
#ifndef KYCELLCACHE_P_H
#define KYCELLCACHE_P_H

#include <QImage>
#include <QList>

#include <cstddef>
#include <vector>

#include "kycellpaint_p.h"

class QPainter;

namespace kymeter {

class CellCache
{
public:
    // Paints the cell at the painter's origin through the kept picture,
    // bringing the picture up to date first. False, having painted
    // nothing, where the picture could differ from the direct drawing; the
    // caller then calls paintCell() itself.
    bool paint(QPainter &painter, const CellLook &look, const QList<float> &history);

    // Drops the picture.
    void clear();

    // Bytes the picture takes; 0 when there is none.
    std::size_t bytes() const;

private:
    void drawAfresh(const QList<float> &history);
    void scroll(int k, int lastScrolled);
    int changedAfter(int k, int lastScrolled) const;

    CellLook m_look;
    QImage m_picture;
    std::vector<int> m_tops;   // per column: the visible bar top it shows
    std::vector<int> m_wanted; // per column: the top the history asks for
};

// For tests and measurements: with false, no cache is used and every paint
// draws directly.
void setCellCacheEnabled(bool enabled);

} // namespace kymeter

#endif // KYCELLCACHE_P_H
