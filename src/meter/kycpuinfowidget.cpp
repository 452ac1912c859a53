// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfowidget.h"

#include <QPaintEvent>
#include <QPainter>

#include "kycellpaint_p.h"
#include "kycellrepaint_p.h"
#include "kycpucellpaint.h"
#include "kycpuinfowidget_p.h"
#include "kypalettecolours_p.h"

// Shows a processor's load as a scrolling graph, one column per sample. A fed sample joins the
// history, then sampleAppended() notifies the cache and requests a repaint if the picture changes,
// through an open batch or update(). paintEvent() gathers size, colours and mode into one look,
// which the cache paints or, where it declines, paintCell() draws directly. The functions at the
// end keep the panel's last reading in the same private data, apart from the drawn histories.
KyCpuInfoWidget::KyCpuInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_showToggleMark(false)
    , m_active(true)
    , d(new KyCpuInfoWidgetPrivate)
{
    setAttribute(Qt::WA_MouseTracking, true);
    // Pins minimum and maximum height to 21, so a layout does not give the cell the 22 that
    // sizeHint() asks for.
    setFixedHeight(21);
}

KyCpuInfoWidget::~KyCpuInfoWidget() = default;

QSize KyCpuInfoWidget::sizeHint() const
{
    return QSize(30, 22);
}

void KyCpuInfoWidget::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

bool KyCpuInfoWidget::isActive() const
{
    return m_active;
}

void KyCpuInfoWidget::setShowToggleMark(bool show)
{
    if (m_showToggleMark == show)
        return;
    m_showToggleMark = show;
    update();
}

bool KyCpuInfoWidget::showToggleMark() const
{
    return m_showToggleMark;
}

void KyCpuInfoWidget::setColorsFromPalette(bool on)
{
    // Taken before the choice is stored, since an unchosen cell answers from its palette. Choosing
    // true on a dark palette then repaints nothing, yet is still recorded and stops later palette
    // changes from deciding.
    const bool was = colorsFromPalette();
    d->colours = on ? KyCpuInfoWidgetPrivate::Colours::FromPalette : KyCpuInfoWidgetPrivate::Colours::Fixed;
    if (was != on)
        update();
}

bool KyCpuInfoWidget::colorsFromPalette() const
{
    if (d->colours == KyCpuInfoWidgetPrivate::Colours::Unchosen)
        return kymeter::isDarkPalette(palette());
    return d->colours == KyCpuInfoWidgetPrivate::Colours::FromPalette;
}

void KyCpuInfoWidget::setStackedModes(bool on)
{
    if (d->stacked == on)
        return;
    d->stacked = on;
    update();
}

bool KyCpuInfoWidget::stackedModes() const
{
    return d->stacked;
}

void KyCpuInfoWidget::setModeColor(KyCpuMode mode, const QColor &color)
{
    if (mode < 0 || mode >= KyCpuModeCount || d->modeColours[mode] == color)
        return;
    d->modeColours[mode] = color;
    // The plain graph does not use these colours, so the new one just waits until stacking is on.
    if (d->stacked)
        update();
}

QColor KyCpuInfoWidget::modeColor(KyCpuMode mode) const
{
    if (mode < 0 || mode >= KyCpuModeCount)
        return QColor();
    // Uses the background paintEvent() would use, because the colour returned is the one resolved
    // against it and may differ from the one set.
    const QColor background = colorsFromPalette() ? kymeter::paletteCellColours(palette(), m_active).background
                                                  : kymeter::cellColours(m_active).background;
    return d->modeColoursOn(background).colour[mode];
}

void KyCpuInfoWidget::addCpuModes(float busy, const QList<float> &shares)
{
    // Both histories grow by one under the same width, which keeps a sample and its shares in
    // step. A cell 30 wide holds up to 31 of each. sampleAppended() comes last because it compares
    // histories that already hold the new sample.
    KyAppendCpuSample(m_history, busy, width());
    kymeter::appendToHistory(d->modes, kymeter::modeSample(shares), width());
    d->sampleAppended(this);
}

void KyCpuInfoWidget::addCpuInfo(float cupInfo)
{
    KyAppendCpuSample(m_history, cupInfo, width());
    // A cell fed shares before keeps them aligned: this sample has none.
    if (!d->modes.isEmpty())
        kymeter::appendToHistory(d->modes, kymeter::ModeSample {}, width());
    d->sampleAppended(this);
}

void KyCpuInfoWidgetPrivate::sampleAppended(KyCpuInfoWidget *cell)
{
    // Comes before the early return below: the columns have moved on even when no paint follows,
    // and the cache has to know that.
    cache.sampleAdded();
    // A graph that only moves through columns that look alike needs no
    // paint: on an idle machine that is most cells on most refreshes. The
    // toggle mark stays where it is, and a change of layout direction is
    // repainted by QWidget itself.
    const bool changed = drawsStacked(cell) ? kymeter::stackedSampleChangesCell(cell->m_history, modes, cell->size())
                                            : KyCpuSampleChangesCell(cell->m_history, cell->size());
    if (!changed)
        return;
    if (!KyCellRepaintBatch::takeOver(cell))
        cell->update();
}

kymeter::ModeColours KyCpuInfoWidgetPrivate::modeColoursOn(const QColor &background) const
{
    static_assert(int(kymeter::kModeCount) == int(KyCpuModeCount), "one mode list");
    return kymeter::modeColoursOn(modeColours, background);
}

void KyCpuInfoWidget::paintEvent(QPaintEvent *)
{
    if (m_history.isEmpty())
        return;
    QPainter painter(this);
    kymeter::CellLook look = kymeter::cellLook(size(), kymeter::pixelRatioOf(painter), m_active,
                                               m_showToggleMark, layoutDirection());
    // Read at every paint: QWidget repaints on a palette change, the
    // application's included, and the cache, which compares looks, then
    // draws afresh.
    if (colorsFromPalette())
        look.colours = kymeter::paletteCellColours(palette(), m_active);
    look.stacked = d->drawsStacked(this);
    // Has to follow the palette step above, since the mode colours are resolved against the final
    // background.
    if (look.stacked)
        look.modeColours = d->modeColoursOn(look.colours.background);
    if (!d->cache.paint(painter, look, m_history, d->modes))
        kymeter::paintCell(painter, look, m_history, d->modes);
}

void KyCpuInfoWidget::fillWithPattern(QPainter *painter, QColor color)
{
    kymeter::paintStripes(*painter, size(), color);
}

namespace kymeter {

const CellReading *cellReading(const KyCpuInfoWidget *cell)
{
    const KyCpuInfoWidgetPrivate *d = KyCpuInfoWidgetPrivate::get(cell);
    // Points into the cell's own data, so a later setCellReading() shows through a pointer already
    // handed out.
    return d->fed ? &d->reading : nullptr;
}

void setCellReading(const KyCpuInfoWidget *cell, const CellReading &reading)
{
    KyCpuInfoWidgetPrivate *d = KyCpuInfoWidgetPrivate::get(cell);
    d->reading = reading;
    d->fed = true;
}

void forgetCellReading(const KyCpuInfoWidget *cell)
{
    KyCpuInfoWidgetPrivate::get(cell)->fed = false;
}

bool markCellUnfed(const KyCpuInfoWidget *cell)
{
    KyCpuInfoWidgetPrivate *d = KyCpuInfoWidgetPrivate::get(cell);
    // Makes the change report itself once: a live reading for processor 3 turns offline and gives
    // true, and the next call finds it offline and gives false.
    if (!d->fed || !d->reading.online)
        return false;
    d->reading = CellReading{d->reading.cpu, false, 0.0f, 0.0, 0.0, 0.0};
    return true;
}

void setCellCacheEnabled(KyCpuInfoWidget *cell, bool enabled)
{
    KyCpuInfoWidgetPrivate::get(cell)->cache.setEnabled(enabled);
}

std::size_t cellCacheBytes(const KyCpuInfoWidget *cell)
{
    return KyCpuInfoWidgetPrivate::get(cell)->cache.bytes();
}

} // namespace kymeter
