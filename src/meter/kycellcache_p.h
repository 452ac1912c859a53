// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The one cache of a history cell: its last picture, kept at device
// resolution and moved on by whole columns.
//
// Every column inside the border shows one sample's bar over the same
// background and between the same border rows, so a column's pixels depend
// only on the look and on where its bar's top lies. Beside the cell's own
// picture the image keeps one such column for every visible top, drawn
// with the picture by the cell's one drawing routine. Each sample moves
// the graph one column towards the oldest side: the picture is scrolled in
// place by the samples that came since it was last shown, and the columns
// that come free are copied from the kept ones. No painter is opened on
// the picture once it is drawn, as long as the look stays the same.
//
// A stacked column has up to seven segment ends, too many looks to keep a
// column for each: with a stacked look the picture is scrolled the same
// way, and the columns that come free are drawn by the stacked routine,
// clipped to them (a column's pixels depend on its own sample alone).
//
// The picture is used only where it gives the drawing's own pixels: a
// whole device pixel ratio, on a painter that maps it to whole device
// pixels, opaque colours and no toggle mark (whose wide pen crosses
// columns). Elsewhere the cell is drawn directly.
#ifndef KYCELLCACHE_P_H
#define KYCELLCACHE_P_H

#include <QImage>
#include <QList>

#include <cstddef>

#include "kycellpaint_p.h"

class QPainter;

namespace kymeter {

class CellCache
{
public:
    // The history got one more sample: the picture is one column behind.
    // The caller calls it once for every sample appended to the history
    // it gives paint() or picture(), whoever keeps that history (a cell,
    // an item model), and calls clear() when the history changes any
    // other way (samples dropped from its newest w + 1).
    void sampleAdded();

    // Paints the cell at the painter's origin through the kept picture,
    // bringing the picture up to date first. False, having painted
    // nothing, where the picture could differ from the direct drawing; the
    // caller then calls paintCell() itself.
    // modes: the samples' mode shares, for a stacked look (paintCell()).
    bool paint(QPainter &painter, const CellLook &look, const QList<float> &history,
               const QList<ModeSample> &modes = QList<ModeSample>());

    // The kept picture brought up to date, for a caller that puts it on
    // screen itself (a scene graph texture): the cell's pixels are its
    // top-left look.size x ratio device pixels, the kept columns lie right
    // of them. Null where it could differ from the direct drawing; the
    // caller then draws the cell itself.
    const QImage *picture(const CellLook &look, const QList<float> &history,
                          const QList<ModeSample> &modes = {});

    // Drops the picture.
    void clear();

    // Bytes the picture takes; 0 when there is none.
    std::size_t bytes() const;

    // With false, paint() uses no picture and returns false: every paint
    // draws directly (for tests and measurements). True by default.
    void setEnabled(bool enabled);

private:
    void drawAfresh(const QList<float> &history, const QList<ModeSample> &modes);
    void scroll(int k);
    void copyKeptColumn(int x, int top);

    CellLook m_look;
    QImage m_picture;
    int m_behind = 0; // samples added since the picture was brought up to date
    bool m_enabled = true;
};

} // namespace kymeter

#endif // KYCELLCACHE_P_H
