// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The total's text (see the header for what it must equal).
#include "kytotaltext_p.h"

#include <cmath>
#include <cstdint>

namespace kymeter {

QString totalUsageText(float total)
{
    // A float times 100 needs at most 24 + 7 significant bits, so the
    // product is exact in a double and so is adding the half: the
    // hundredths are the exact value rounded half up, as Qt's formatter
    // rounds it.
    const double value = double(total);
    if (!(value >= 0.0 && value < 1e6) || std::signbit(value))
        return QString::asprintf("CPU:%5.2f%%", value);
    const auto hundredths = std::uint64_t(std::floor(value * 100.0 + 0.5));

    // Written backwards from the end: the percent sign, two decimals, the
    // point, the whole digits, the pad to five characters, "CPU:".
    char text[32];
    char *p = text + sizeof(text);
    *--p = '%';
    std::uint64_t rest = hundredths;
    *--p = char('0' + rest % 10);
    rest /= 10;
    *--p = char('0' + rest % 10);
    rest /= 10;
    *--p = '.';
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (text + sizeof(text) - p < 6) // five characters and the percent sign
        *--p = ' ';
    for (const char c : { ':', 'U', 'P', 'C' })
        *--p = c;
    return QString::fromLatin1(p, int(text + sizeof(text) - p));
}

} // namespace kymeter
