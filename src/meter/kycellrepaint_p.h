// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One repaint for a whole row of cells fed together.
//
// A cell schedules its own repaint when it gets a sample. With one
// processor per cell, a panel that feeds every cell on each refresh would
// put every cell on the repaint manager's dirty list, and the work Qt does
// per dirty widget (looking for opaque siblings above it, joining the dirty
// regions) grows with the number of its siblings: the refresh cost per cell
// then grows with the number of cells. While a batch is open, cells of its
// panel leave the scheduling to the batch, which on closing marks the
// region they cover dirty on the panel once; the cells are repainted as
// the panel's children, as part of the same paint. Each cell's rectangle
// takes in the layout's gap on its left, so that neighbouring cells make
// one rectangle: a row fed whole is one rectangle however many cells it
// has, and cells that were not fed, in between, are not painted again.
//
// The open batch is the panel's own: opening it tells each cell that is
// the panel's child at that moment (in the cell's private data), and
// closing it tells them the batch before, if any. No cell may change its
// parent while a batch of its panel is open.
#ifndef KYCELLREPAINT_P_H
#define KYCELLREPAINT_P_H

#include <QRegion>

class QWidget;
class KyCpuInfoWidget;

class KyCellRepaintBatch
{
public:
    explicit KyCellRepaintBatch(QWidget *panel);
    ~KyCellRepaintBatch();

    KyCellRepaintBatch(const KyCellRepaintBatch &) = delete;
    KyCellRepaintBatch &operator=(const KyCellRepaintBatch &) = delete;

    // Called by a cell that wants a repaint. True when an open batch of the
    // cell's parent takes the request over; false when the cell must call
    // update() itself (no batch, another parent, or a cell that Qt would
    // not repaint anyway).
    static bool takeOver(const KyCpuInfoWidget *cell);

    // Closes the batch without scheduling anything, for a caller that
    // repaints the region returned itself.
    QRegion release();

private:
    QWidget *m_panel;
    QRegion m_dirty;
    KyCellRepaintBatch *m_outer;
};

#endif // KYCELLREPAINT_P_H
