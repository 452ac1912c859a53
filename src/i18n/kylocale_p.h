// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The locale the library's translated texts write their numbers in.
#ifndef KYLOCALE_P_H
#define KYLOCALE_P_H

#include <QLocale>

namespace kyi18n {

// QLocale(), except that the C locale groups no digits ("4096", not
// "4,096"): under C the texts read as they do untranslated.
inline QLocale numberLocale()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace kyi18n

#endif // KYLOCALE_P_H
