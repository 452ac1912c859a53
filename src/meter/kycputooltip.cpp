// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell and the filter that shows it.
#include "kycputooltip_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QTimerEvent>
#include <QToolTip>

#include <cmath>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kylocale_p.h"
#include "kyprocessorwatch_p.h"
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
    if (f.looked)
        third << temperatureText(f.temperature);
    if (!third.isEmpty())
        //: Separates the clock speed, the core type and the temperature in a CPU meter cell's hover text.
        text += QLatin1Char('\n') + third.join(KyCpuTooltip::tr(", "));
    const QString top = f.looked ? topTasksText(f.topTasks) : QString();
    if (!top.isEmpty())
        text += QLatin1Char('\n') + top;
    return text;
}

QString temperatureText(const kysys::Temperature &t)
{
    if (!t.known)
        //: Stands for the temperature of a processor that has no sensor (a virtual machine, say).
        return KyCpuTooltip::tr("—");
    //: A processor's temperature in whole degrees Celsius; %1 is the number.
    return KyCpuTooltip::tr("%1 °C").arg(kyi18n::numberLocale().toString(qlonglong(std::lround(t.milliCelsius / 1000.0))));
}

QString topTasksText(const std::vector<kysys::BusyTask> &tasks)
{
    if (tasks.empty())
        return QString();
    const QLocale locale = kyi18n::numberLocale();
    QStringList named;
    for (const kysys::BusyTask &t : tasks)
        named << QString::fromStdString(t.name) + QLatin1Char(' ')
                     + KyCpuTooltip::tr("%1 %").arg(locale.toString(kysys::sharePercent(t.share)));
    //: The tasks (programs) that kept a processor busiest since the last refresh, most first; %1 lists them, each
    //: as its command name and its share of the processor ("make 62 %, cc1plus 20 %").
    return KyCpuTooltip::tr("top: %1").arg(named.join(KyCpuTooltip::tr(", ")));
}

bool cellFacts(const KyCpuInfoWidget *cell, bool withKernel, TooltipFacts *facts,
               const kysys::ProcessorWatch *watch)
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
        if (watch)
            addWatchFacts(*watch, cpu, &f);
    }
    *facts = f;
    return true;
}

void addWatchFacts(const kysys::ProcessorWatch &watch, unsigned cpu, TooltipFacts *facts)
{
    facts->looked = true;
    facts->temperature = watch.temperature(cpu);
    facts->topTasks = watch.busiest(cpu);
}

CellTooltips::CellTooltips(QObject *parent)
    : QObject(parent)
{
}

CellTooltips::~CellTooltips() = default;

bool CellTooltips::ours() const
{
    return m_cell && QToolTip::isVisible() && QToolTip::text() == m_text;
}

bool CellTooltips::lookedText(const KyCpuInfoWidget *cell, bool always, QString *text)
{
    TooltipFacts facts;
    if (!cellFacts(cell, false, &facts))
        return false;
    // An offline processor's text is one line: nothing to look at.
    if (facts.online) {
        const bool recent = m_watch && m_sinceLook.isValid() && m_sinceLook.elapsed() < kReuseLookMs;
        if (!m_watch)
            m_watch = std::make_unique<kysys::ProcessorWatch>();
        if (always || !recent) {
            m_watch->look();
            m_sinceLook.start();
        }
        m_idle.start(kIdleMs, this);
    }
    if (!cellFacts(cell, true, &facts, m_watch.get()))
        return false;
    *text = tooltipText(facts);
    return true;
}

void CellTooltips::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_idle.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (ours())
        return; // still up; refreshes that do not come (a stopped panel) look at nothing
    m_idle.stop();
    m_watch.reset();
    m_sinceLook.invalidate();
}

bool CellTooltips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    KyCpuInfoWidget *cell = qobject_cast<KyCpuInfoWidget *>(watched);
    if (!cell || !cell->toolTip().isEmpty())
        return false; // a tooltip the host set on the cell wins
    QString text;
    if (!lookedText(cell, false, &text)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    m_cell = cell;
    m_globalPos = static_cast<QHelpEvent *>(event)->globalPos();
    m_text = text;
    QToolTip::showText(m_globalPos, m_text, cell);
    return true;
}

void CellTooltips::follow()
{
    if (!ours())
        return; // gone, or another widget's tooltip is up
    QString text;
    if (!lookedText(m_cell, true, &text))
        return;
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

namespace {

// The panel owns exactly one, made by installTooltips.
CellTooltips *tooltipsOf(const KyCpuInfoWnd *panel)
{
    for (QObject *child : panel->children())
        if (CellTooltips *filter = dynamic_cast<CellTooltips *>(child))
            return filter;
    return nullptr;
}

} // namespace

void followTooltip(KyCpuInfoWnd *panel)
{
    if (CellTooltips *filter = tooltipsOf(panel))
        filter->follow();
}

QString cellHoverText(const KyCpuInfoWidget *cell)
{
    const KyCpuInfoWnd *panel = qobject_cast<const KyCpuInfoWnd *>(cell->parentWidget());
    CellTooltips *filter = panel ? tooltipsOf(panel) : nullptr;
    QString text;
    if (filter)
        filter->lookedText(cell, false, &text);
    return text;
}

const kysys::ProcessorWatch *tooltipWatch(const KyCpuInfoWnd *panel)
{
    const CellTooltips *filter = tooltipsOf(panel);
    return filter ? filter->watch() : nullptr;
}

} // namespace kymeter
