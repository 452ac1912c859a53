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

struct KyCpuInfoWidgetPrivate
{
    kymeter::CellCache cache;
    kymeter::CellReading reading {};
    bool fed = false; // whether reading holds what a panel fed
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

} // namespace kymeter

#endif // KYCPUINFOWIDGET_P_H
