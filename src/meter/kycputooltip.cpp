// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell and the filter that shows it.
#include "kycputooltip_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kylocale_p.h"
#include "kyusagetexts_p.h"

namespace kymeter {

namespace {

// The translation context of the hover texts, which the accessible
// descriptions share.
class KyCpuTooltip
{
    Q_DECLARE_TR_FUNCTIONS(KyCpuTooltip)
};

// A fraction as a percentage with one decimal, clamped so that a stray
// value never prints as "-0.0" or "nan".
QString percent(double fraction)
{
    double p = fraction * 100.0;
    if (!(p > 0))
        p = 0;
    else if (p > 100)
        p = 100;
    //: A percentage in the hover text of a CPU meter cell; %1 is the number.
    return KyCpuTooltip::tr("%1 %").arg(kyi18n::numberLocale().toString(p, 'f', 1));
}

} // namespace

QString tooltipText(const TooltipFacts &f)
{
    if (!f.online)
        //: The hover text of a CPU meter cell whose processor is switched off; %1 is the processor's number.
        return KyCpuTooltip::tr("CPU %1: offline").arg(QString::number(f.cpu));
    //: First line of a CPU meter cell's hover text; %1 is the processor's number, %2 its load in percent.
    QString text = KyCpuTooltip::tr("CPU %1: %2").arg(QString::number(f.cpu), percent(f.busy)) + QLatin1Char('\n')
                   //: How the load splits up: time in programs (user mode), in the kernel (system) and in
                   //: programs of lowered priority (nice, the Unix command's name); %1 to %3 are percentages.
                   + KyCpuTooltip::tr("user %1, system %2, nice %3").arg(percent(f.user), percent(f.system), percent(f.nice));
    QStringList third;
    if (f.clockKHz > 0)
        third << kymodel::clockText(f.clockKHz);
    if (f.coreType == kycpu::CoreType::Performance)
        //: A processor core of a hybrid processor built for speed (as opposed to an efficiency core).
        third << KyCpuTooltip::tr("performance core");
    else if (f.coreType == kycpu::CoreType::Efficiency)
        //: A processor core of a hybrid processor built to save power (as opposed to a performance core).
        third << KyCpuTooltip::tr("efficiency core");
    if (!third.isEmpty())
        //: Separates the clock speed from the core type in a CPU meter cell's hover text.
        text += QLatin1Char('\n') + third.join(KyCpuTooltip::tr(", "));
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
