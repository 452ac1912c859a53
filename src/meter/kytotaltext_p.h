// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The total's text, "CPU:" and the percentage, as the panel emits it.
#ifndef KYTOTALTEXT_P_H
#define KYTOTALTEXT_P_H

#include <QString>

namespace kymeter {

// Exactly QString::asprintf("CPU:%5.2f%%", double(total)) for every float,
// in every locale. Totals from 0 to a million are made from whole numbers
// here: the general formatter costs several times more, once a second per
// panel.
QString totalUsageText(float total);

} // namespace kymeter

#endif // KYTOTALTEXT_P_H
