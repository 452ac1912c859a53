// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell and the filter that shows it.
#include "kycputooltip_p.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"

namespace kymeter {

namespace {

// A fraction as a percentage with one decimal, clamped so that a stray
// value never prints as "-0.0" or "nan".
QString percent(double fraction)
{
    double p = fraction * 100.0;
    if (!(p > 0))
        p = 0;
    else if (p > 100)
        p = 100;
    return QString::number(p, 'f', 1) + QStringLiteral(" %");
}

QString clockText(std::uint64_t khz)
{
    if (khz >= 1000000)
        return QString::number(double(khz) / 1e6, 'f', 2) + QStringLiteral(" GHz");
    return QString::number(std::llround(double(khz) / 1e3)) + QStringLiteral(" MHz");
}

} // namespace

QString tooltipText(const TooltipFacts &f)
{
    const QString head = QStringLiteral("CPU ") + QString::number(f.cpu) + QStringLiteral(": ");
    if (!f.online)
        return head + QStringLiteral("offline");
    QString text = head + percent(f.busy) + QLatin1Char('\n') + QStringLiteral("user ") + percent(f.user)
                   + QStringLiteral(", system ") + percent(f.system) + QStringLiteral(", nice ")
                   + percent(f.nice);
    QStringList third;
    if (f.clockKHz > 0)
        third << clockText(f.clockKHz);
    if (f.coreType == kycpu::CoreType::Performance)
        third << QStringLiteral("performance core");
    else if (f.coreType == kycpu::CoreType::Efficiency)
        third << QStringLiteral("efficiency core");
    if (!third.isEmpty())
        text += QLatin1Char('\n') + third.join(QStringLiteral(", "));
    return text;
}

bool cellFacts(const KyCpuInfoWidget *cell, bool withKernel, TooltipFacts *facts)
{
    const CellReading *r = cellReading(cell);
    if (!r)
        return false;
    TooltipFacts f;
    f.cpu = r->cpu;
    f.online = r->online;
    f.busy = r->busy;
    f.user = r->user;
    f.system = r->system;
    f.nice = r->nice;
    // An offline processor's text has no clock line, so nothing is read.
    if (withKernel && r->online && r->cpu >= 0) {
        const unsigned cpu = unsigned(r->cpu);
        if (!kycpu::readCurrentClockKHz(cpu, &f.clockKHz))
            f.clockKHz = 0;
        f.coreType = kycpu::readCoreType(cpu);
    }
    *facts = f;
    return true;
}

bool CellTooltips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    KyCpuInfoWidget *cell = qobject_cast<KyCpuInfoWidget *>(watched);
    if (!cell || !cell->toolTip().isEmpty())
        return false; // a tooltip the host set on the cell wins
    TooltipFacts facts;
    if (!cellFacts(cell, true, &facts)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    m_cell = cell;
    m_globalPos = static_cast<QHelpEvent *>(event)->globalPos();
    m_text = tooltipText(facts);
    QToolTip::showText(m_globalPos, m_text, cell);
    return true;
}

void CellTooltips::follow()
{
    if (!m_cell || !QToolTip::isVisible() || QToolTip::text() != m_text)
        return; // gone, or another widget's tooltip is up
    TooltipFacts facts;
    if (!cellFacts(m_cell, true, &facts))
        return;
    const QString text = tooltipText(facts);
    if (text == m_text)
        return;
    m_text = text;
    QToolTip::showText(m_globalPos, m_text, m_cell);
}

void installTooltips(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells)
{
    CellTooltips *filter = new CellTooltips(panel);
    filter->setObjectName(QStringLiteral("kycpuusage_tooltips"));
    for (KyCpuInfoWidget *cell : cells)
        cell->installEventFilter(filter);
}

void followTooltip(KyCpuInfoWnd *panel)
{
    // The panel owns exactly one, made by installTooltips.
    for (QObject *child : panel->children())
        if (CellTooltips *filter = dynamic_cast<CellTooltips *>(child))
            filter->follow();
}

} // namespace kymeter
