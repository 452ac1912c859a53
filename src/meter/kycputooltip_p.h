// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell: a pure builder, and the event filter the
// panel installs on its cells so that the text is made only when a tooltip
// is asked for.
#ifndef KYCPUTOOLTIP_P_H
#define KYCPUTOOLTIP_P_H

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "kycpumodel_p.h"

class QEvent;
class KyCpuInfoWidget;
class KyCpuInfoWnd;

namespace kymeter {

// What one cell's text says. The fractions are 0 to 1 (values outside are
// shown clamped); clockKHz 0 means the clock is not known.
struct TooltipFacts {
    int cpu = 0;
    bool online = true;
    float busy = 0;
    double user = 0, system = 0, nice = 0;
    std::uint64_t clockKHz = 0;
    kycpu::CoreType coreType = kycpu::CoreType::Unknown;
};

// "CPU 3: 45.2 %" / "user 30.1 %, system 12.0 %, nice 3.1 %" / "2.45 GHz,
// performance core", lines joined by "\n". The third line holds what is
// known of the clock and core type and is left out when neither is; a
// clock under 1 GHz reads "800 MHz". An offline processor is "CPU 3:
// offline" alone. The words are translated and the numbers follow QLocale()
// ("CPU 3: 45,2 %" in German).
QString tooltipText(const TooltipFacts &facts);

// The facts of one cell as the panel last fed it, with the clock and core
// type read from the kernel for that processor only when withKernel is
// set. False when the cell has not been fed yet.
bool cellFacts(const KyCpuInfoWidget *cell, bool withKernel, TooltipFacts *facts);

// Shows a cell's text on QEvent::ToolTip and remembers which tooltip is
// ours, so that a refresh can bring it up to date.
class CellTooltips : public QObject
{
public:
    explicit CellTooltips(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Rebuilds the shown tooltip if it is still ours; leaves any other alone.
    void follow();

private:
    QPointer<KyCpuInfoWidget> m_cell;
    QPoint m_globalPos;
    QString m_text;
};

// Called by the panel: installs one filter (a child of the panel) on all
// its cells.
void installTooltips(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells);

// Called by the panel after a refresh, only while some tooltip is visible.
void followTooltip(KyCpuInfoWnd *panel);

} // namespace kymeter

#endif // KYCPUTOOLTIP_P_H
