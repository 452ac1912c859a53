// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The figures of the meter as text, for every view: the total and a
// processor's clock.
#ifndef KYUSAGETEXTS_P_H
#define KYUSAGETEXTS_P_H

#include <QString>

#include <cstdint>

namespace kymodel {

// The total as the panel emits it: "CPU:" and the percentage with two
// decimals in a field of at least five characters, then "%": "CPU: 7.50%",
// "CPU:45.68%", "CPU:100.00%". The point is a full stop in every locale.
QString totalText(float percent);

// A clock: "2.45 GHz" from 1 GHz up, whole megahertz ("800 MHz") below, in
// the application's number format, with the words translated.
QString clockText(std::uint64_t khz);

// A cgroup quota's share used: "Quota: 37.5 % of 2 CPUs" (one decimal),
// "Quota: 80.0 % of 1 CPU", "Quota: 12.5 % of 0.5 CPUs" (the quota in
// processors to two decimals at most), translated, in the application's
// number format.
QString quotaText(double share, double processors);

} // namespace kymodel

#endif // KYUSAGETEXTS_P_H
