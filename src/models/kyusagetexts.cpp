// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The figures of the meter as text (see the header).
#include "kyusagetexts_p.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

#include "kylocale_p.h"

namespace {

// The clock is a line of a cell's hover text first: it keeps that text's
// translation context.
class KyCpuTooltip
{
    Q_DECLARE_TR_FUNCTIONS(KyCpuTooltip)
};

// The quota's line stands under a meter, in a context of its own.
class KyCpuQuota
{
    Q_DECLARE_TR_FUNCTIONS(KyCpuQuota)
};

} // namespace

namespace kymodel {

QString totalText(float percent)
{
    // asprintf ignores the locale.
    return QString::asprintf("CPU:%5.2f%%", double(percent));
}

QString clockText(std::uint64_t khz)
{
    const QLocale locale = kyi18n::numberLocale();
    if (khz >= 1000000)
        //: A processor clock speed; %1 is the number.
        return KyCpuTooltip::tr("%1 GHz").arg(locale.toString(double(khz) / 1e6, 'f', 2));
    //: A processor clock speed; %1 is the number.
    return KyCpuTooltip::tr("%1 MHz").arg(locale.toString(qlonglong(std::llround(double(khz) / 1e3))));
}

QString quotaText(double share, double processors)
{
    const QLocale locale = kyi18n::numberLocale();
    const QString percent = locale.toString(share * 100, 'f', 1);
    const double rounded = std::round(processors * 100) / 100;
    if (rounded == 1)
        //: How much of its CPU quota (a container's limit of one processor) the program used; %1 is a percentage.
        return KyCpuQuota::tr("Quota: %1 % of 1 CPU").arg(percent);
    //: How much of its CPU quota (a container's limit in processors) the program used; %1 is a percentage, %2 the number of processors the quota allows (maybe a fraction).
    return KyCpuQuota::tr("Quota: %1 % of %2 CPUs")
        .arg(percent, locale.toString(rounded, 'g', QLocale::FloatingPointShortest));
}

} // namespace kymodel
