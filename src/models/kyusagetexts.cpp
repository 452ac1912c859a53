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

} // namespace kymodel
