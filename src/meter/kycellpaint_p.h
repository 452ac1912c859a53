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

// The stacked drawing's modes, bottom to top: user, nice, system, iowait,
// irq, softirq, steal (KyCpuMode's order).
constexpr int kModeCount = 7;

// One sample's shares of its interval per mode, 0 to 1 each; count says
// how many of the modes it gives (a kernel without steal gives 6, a 2.4
// kernel 3), 0: none at all, and the sample is drawn as the plain bar.
struct ModeSample
{
    float share[kModeCount];
    int count;
};

// A sample's shares as a host hands them over, one per mode in order;
// those past kModeCount are ignored.
ModeSample modeSample(const QList<float> &shares);
// A history of such shares, oldest first, one sample each.
QList<ModeSample> modeSamples(const QList<QList<float>> &shares);

// A colour per mode.
struct ModeColours
{
    QColor colour[kModeCount];

    bool operator==(const ModeColours &o) const
    {
        for (int m = 0; m < kModeCount; ++m)
            if (colour[m] != o.colour[m])
                return false;
        return true;
    }
    bool operator!=(const ModeColours &o) const { return !(*this == o); }
};

// The default mode colours: hues apart (the usual ones of CPU meters:
// user green, nice blue, system red, iowait grey, irq amber, softirq
// magenta, steal teal), all of a middle lightness that reaches 3:1 against
// white as against the dark themes' bases.
ModeColours defaultModeColours();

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
    bool stacked = false;         // bars stacked by mode, in modeColours
    ModeColours modeColours;

    bool operator==(const CellLook &o) const
    {
        return size == o.size && devicePixelRatio == o.devicePixelRatio && colours == o.colours
            && active == o.active && toggleMark == o.toggleMark && direction == o.direction
            && stacked == o.stacked && (!stacked || modeColours == o.modeColours);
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

// The stacked bar's rounding, the one rule for its heights: segment k
// (mode k, bottom to top) ends at tops[k] = visibleBarTop(c, h), c the sum
// of the shares of modes 0 to k (a share below 0, or NaN, counts as 0),
// and fills the rows from tops[k] down to the row above tops[k - 1] (above
// the bottom border for k = 0). So the segments tile the bar without gaps
// or overlaps, and the stack's top is where the single-colour bar's top
// lies for the shares' sum. Modes past the sample's count end where the
// last given one does (no rows).
void stackTops(const ModeSample &sample, int h, int tops[kModeCount]);

// Appends to a history of a cell `width` pixels wide, the rule every
// history of a cell follows (KyAppendCpuSample): it grows to width + 1
// entries, then drops its oldest for each new one (one at most, so a
// narrowed cell keeps its longer history).
template <typename T>
void appendToHistory(QList<T> &history, const T &sample, int width)
{
    const int length = int(history.size());
    history.append(sample);
    if (length > width)
        history.removeFirst();
}

// Whether appending the newest sample of `history` changed any pixel of a
// cell of the given size that showed the history before it. The graph
// moves one column towards the oldest side; inside the border that changes
// nothing when every column it moves through shows the same visible top,
// as the graph of a processor that stayed idle (or busy) does. The first
// sample always changes the cell, which drew nothing before it.
bool sampleChangesCell(const QList<float> &history, QSize size);

// The same for the stacked drawing. modes holds the newest samples' mode
// shares, aligned with history's newest end (modes.last() belongs to
// history.last()); it may be shorter, and the older samples have none. A
// column then looks alike only when all its segments' ends do.
bool stackedSampleChangesCell(const QList<float> &history, const QList<ModeSample> &modes, QSize size);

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

// The stacked drawing beside it: with look.stacked, each bar whose sample
// has mode shares (modes, aligned as for stackedSampleChangesCell) is
// drawn as segments by stackTops() in the look's mode colours; a sample
// without shares gets the plain bar. Everything else, and every pixel
// without look.stacked, is paintCell()'s.
void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               const QList<ModeSample> &modes);
void paintCell(QPainter &painter, const CellLook &look, const QList<float> &history,
               const QList<ModeSample> &modes, int firstColumn, int lastColumn);

// The background stripes alone, every 4 rows from row 3, between the side
// borders of a cell of the given size.
void paintStripes(QPainter &painter, QSize size, const QColor &colour);

} // namespace kymeter

#endif // KYCELLPAINT_P_H
