// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The history cell's drawing, for hosts that draw without widgets.
#ifndef KYCPUCELLPAINT_H
#define KYCPUCELLPAINT_H

#include <QList>
#include <QSize>

#include "kycpuusage_export.h"

class QPainter;

/// Draws one history cell of \a size, its top-left corner at the painter's
/// origin, exactly as a KyCpuInfoWidget of that size holding \a history
/// (oldest first) paints itself: green while \a active, grey otherwise,
/// nothing at all for an empty history. The painter's state is left as it
/// was; the cell draws nothing outside its rectangle. Any thread that may
/// paint on the device.
KYCPUUSAGE_EXPORT void KyPaintCpuCell(QPainter &painter, const QSize &size, const QList<float> &history,
                                      bool active);

/// Appends \a sample to the \a history of a cell \a width pixels wide, the
/// rule KyCpuInfoWidget::addCpuInfo() follows: one column per sample plus
/// the one hidden at x = width, so the history grows to width + 1 samples,
/// then drops its oldest sample for each new one (one at most, so a
/// narrowed cell keeps its longer history).
KYCPUUSAGE_EXPORT void KyAppendCpuSample(QList<float> &history, float sample, int width);

/// Whether the sample KyAppendCpuSample() appended last to \a history
/// changed any pixel of a cell of \a size that showed the history before
/// it. The graph moves one column; a processor that stayed as idle (or as
/// busy) as the columns it moves through leaves the cell as it was, and a
/// host drawing many cells repaints only the others, as the panel does. The
/// first sample always changes the cell; a change of size or of \a active
/// in KyPaintCpuCell() is the host's own to repaint.
KYCPUUSAGE_EXPORT bool KyCpuSampleChangesCell(const QList<float> &history, const QSize &size);

#endif // KYCPUCELLPAINT_H
