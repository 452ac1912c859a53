// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell (built by kyhovertext_p.h) from a cell's
// facts, and the event filter the panel installs on its cells so that the
// text is made only when a tooltip is asked for. Who is busy on the processor and how hot it is come from a
// processor watch (kyprocessorwatch_p.h) that the filter keeps only while
// tooltips are being shown.
#ifndef KYCPUTOOLTIP_P_H
#define KYCPUTOOLTIP_P_H

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "kyhovertext_p.h"
#include "kyprocessorwatch_p.h"

class QEvent;
class KyCpuInfoWidget;
class KyCpuInfoWnd;

namespace kymeter {

// The text is the models' builder's (the QML cells describe themselves
// with it too).
using kymodel::TooltipFacts;
using kymodel::addWatchFacts;
using kymodel::temperatureText;
using kymodel::tooltipText;
using kymodel::topTasksText;

// The facts of one cell as the panel last fed it, with the clock and core
// type read from the kernel for that processor only when withKernel is
// set, and with it the temperature and busiest tasks of watch's last look
// when a watch is given (nothing is read or walked for those here). False
// when the cell has not been fed yet.
bool cellFacts(const KyCpuInfoWidget *cell, bool withKernel, TooltipFacts *facts,
               const kysys::ProcessorWatch *watch = nullptr);

// Shows a cell's text on QEvent::ToolTip and remembers which tooltip is
// ours, so that a refresh can bring it up to date.
//
// The processor watch behind the temperature and tasks is made when a
// tooltip of an online processor is first shown, and each show and each
// followed refresh takes one look, so that the tasks named are those of the
// interval since the previous look: the one-second refresh while a tooltip
// stays up. The first show has only one look and names no task; the line
// comes with the next refresh. A show within kReuseLookMs of the last look
// (the mouse passing over the cells) uses that look instead of walking
// again. Once kIdleMs pass without our tooltip up, the watch is dropped
// (its memory with it) and the next show starts afresh, so that no look is
// ever measured over more than that. No tooltip, no look.
class CellTooltips : public QObject
{
public:
    static constexpr int kReuseLookMs = 500;
    static constexpr int kIdleMs = kysys::kWatchIdleMs;

    explicit CellTooltips(QObject *parent);
    ~CellTooltips() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Rebuilds the shown tooltip if it is still ours; leaves any other alone.
    void follow();

    // The watch of the last looks; null before the first show and once the
    // watch was dropped.
    const kysys::ProcessorWatch *watch() const { return m_watch.get(); }

    // The text of cell after a look (always, or unless a recent one will
    // do); false when the cell has not been fed.
    bool lookedText(const KyCpuInfoWidget *cell, bool always, QString *text);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool ours() const;

    QPointer<KyCpuInfoWidget> m_cell;
    QPoint m_globalPos;
    QString m_text;
    std::unique_ptr<kysys::ProcessorWatch> m_watch;
    QElapsedTimer m_sinceLook;
    QBasicTimer m_idle;
};

// Called by the panel: installs one filter (a child of the panel) on all
// its cells.
void installTooltips(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells);

// Called by the panel after a refresh, only while some tooltip is visible.
void followTooltip(KyCpuInfoWnd *panel);

// The cell's hover text as a tooltip shown now would give it, looking
// through its panel's watch as a show does: what a screen reader hears as
// the cell's description. Empty for a cell not fed yet.
QString cellHoverText(const KyCpuInfoWidget *cell);

// The watch behind panel's tooltips while it has one (see CellTooltips),
// for other descriptions of a cell that want the same answer without a
// walk of their own; null otherwise.
const kysys::ProcessorWatch *tooltipWatch(const KyCpuInfoWnd *panel);

} // namespace kymeter

#endif // KYCPUTOOLTIP_P_H
