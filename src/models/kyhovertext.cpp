// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell (see the header).
#include "kyhovertext_p.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cmath>

#include "kylocale_p.h"
#include "kyusagetexts_p.h"

namespace kymodel {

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
        third << clockText(f.clockKHz);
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

void addKernelFacts(unsigned cpu, TooltipFacts *facts)
{
    if (!kycpu::readCurrentClockKHz(cpu, &facts->clockKHz))
        facts->clockKHz = 0;
    facts->coreType = kycpu::readCoreType(cpu);
}

void addWatchFacts(const kysys::ProcessorWatch &watch, unsigned cpu, TooltipFacts *facts)
{
    facts->looked = true;
    facts->temperature = watch.temperature(cpu);
    facts->topTasks = watch.busiest(cpu);
}

} // namespace kymodel
