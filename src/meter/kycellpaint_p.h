// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The history cell's drawing: one routine that makes every pixel of a cell
// from its look and its samples. It needs a QPainter only, no widget, so
// anything that shows a cell (the widget, a Qt Quick item) gets the same
// pixels from the same history.
#ifndef KYCELLPAINT_P_H
#define KYCELLPAINT_P_H

#include <QColor>
#include <QList>
#include <QSize>
#include <Qt>

class QPainter;

namespace kymeter {

// The colours one colour set gives each part of the cell.
struct CellColours
{
    QColor background;
    QColor stripes;
    QColor bars;
    QColor toggleMark;
    QColor border;

    bool operator==(const CellColours &o) const
    {
        return background == o.background && stripes == o.stripes && bars == o.bars
            && toggleMark == o.toggleMark && border == o.border;
    }
    bool operator!=(const CellColours &o) const { return !(*this == o); }
};

// The green set while active, the grey one otherwise.
CellColours cellColours(bool active);

// Everything the drawing reads besides the samples. Two equal looks with
// the same history give the same pixels, so a cache of a cell's pixels is
// valid exactly as long as its look compares equal.
struct CellLook
{
    QSize size;                   // the cell's size in logical pixels
    qreal devicePixelRatio = 1.0; // of the device the cell is shown on
    CellColours colours = cellColours(true);
    bool active = true;           // picks the toggle mark's symbol: cross, else tick
    bool toggleMark = false;      // whether the toggle mark is drawn
    Qt::LayoutDirection direction = Qt::LeftToRight; // right to left mirrors the cell

    bool operator==(const CellLook &o) const
    {
        return size == o.size && devicePixelRatio == o.devicePixelRatio && colours == o.colours
            && active == o.active && toggleMark == o.toggleMark && direction == o.direction;
    }
    bool operator!=(const CellLook &o) const { return !(*this == o); }
};

// The device pixel ratio a painter draws at: its scale onto the device
// where that is a plain scale, else its device's own ratio.
qreal pixelRatioOf(const QPainter &painter);

// A look with the colour set that `active` selects.
CellLook cellLook(QSize size, qreal devicePixelRatio, bool active, bool toggleMark,
                  Qt::LayoutDirection direction);

// Where a bar of fraction v starts in a cell h pixels high: the row of its
// top, from 0 to h - 1, or -1 for a bar that lies wholly at or below row h
// and shows nothing (fractions of 0 or less, and NaN).
int barTop(float v, int h);

// The first row a bar of fraction v fills inside the border of a cell h
// pixels high, or h - 1 when it fills none: two samples with the same
// visible top give their columns the same pixels.
int visibleBarTop(float v, int h);

// Whether appending the newest sample of `history` changed any pixel of a
// cell of the given size that showed the history before it. The graph
// moves one column towards the oldest side; inside the border that changes
// nothing when every column it moves through shows the same visible top,
// as the graph of a processor that stayed idle (or busy) does. The first
// sample always changes the cell, which drew nothing before it.
bool sampleChangesCell(const QList<float> &history, QSize size);

// Draws the whole cell at the painter's origin, as it shows `history`
// (oldest first): background, stripes, one bar per sample with the newest
// at the right, the toggle mark if the look has it, and the border. An
// empty history draws nothing. Edges are snapped to the painter's device
// pixels; the look's device pixel ratio is what caches key on.
void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history);

// The same, touching only columns firstColumn to lastColumn (counted in
// the look's direction: column 0 is the oldest side); their pixels are
// exactly those of the whole drawing.
void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               int firstColumn, int lastColumn);

// The background stripes alone, every 4 rows from row 3, between the side
// borders of a cell of the given size.
void paintStripes(QPainter &painter, QSize size, const QColor &colour);

} // namespace kymeter

#endif // KYCELLPAINT_P_H
