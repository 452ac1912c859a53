// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The history cell's private data: what it holds beyond its specified
// members.
#ifndef KYCPUINFOWIDGET_P_H
#define KYCPUINFOWIDGET_P_H

#include <QColor>
#include <QList>

#include <cstddef>

#include "kycellcache_p.h"
#include "kycellreading_p.h"
#include "kycpuinfowidget.h"

class KyCellRepaintBatch;

struct KyCpuInfoWidgetPrivate
{
    kymeter::CellCache cache;
    kymeter::CellReading reading {};
    bool fed = false; // whether reading holds what a panel fed
    // The open repaint batch of the panel the cell is a child of, while
    // there is one (KyCellRepaintBatch sets and clears it).
    KyCellRepaintBatch *openBatch = nullptr;
    // What the host asked through setColorsFromPalette(); until it asks,
    // the colours follow a dark palette and keep the fixed sets on a
    // light one.
    enum class Colours { Unchosen, Fixed, FromPalette };
    Colours colours = Colours::Unchosen;
    // The stacked drawing: whether it is on, the samples' mode shares
    // (aligned with the busy history's newest end, trimmed by the same
    // rule), and the colours the host set (invalid: the default).
    bool stacked = false;
    QList<kymeter::ModeSample> modes;
    QColor modeColours[kymeter::kModeCount];

    // Whether the cell draws stacked bars now.
    bool drawsStacked(const KyCpuInfoWidget *cell) const { return stacked && cell->m_active; }
    // The mode colours against this background.
    kymeter::ModeColours modeColoursOn(const QColor &background) const;
    // After a sample was appended: the cache one column behind, and a
    // repaint unless no pixel changed.
    void sampleAppended(KyCpuInfoWidget *cell);

    static KyCpuInfoWidgetPrivate *get(const KyCpuInfoWidget *cell) { return cell->d.get(); }
};

namespace kymeter {

// Bytes the cell's cache takes, for tests and measurements.
std::size_t cellCacheBytes(const KyCpuInfoWidget *cell);

// Whether the cell paints through its cache (CellCache::setEnabled), for
// tests and measurements.
void setCellCacheEnabled(KyCpuInfoWidget *cell, bool enabled);

} // namespace kymeter

#endif // KYCPUINFOWIDGET_P_H
