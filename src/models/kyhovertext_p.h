// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text of a meter cell, built from a processor's facts: the one
// builder behind the widget cells' tooltips and descriptions and the QML
// cells' descriptions, and the kernel's and a processor watch's share of
// the facts.
#ifndef KYHOVERTEXT_P_H
#define KYHOVERTEXT_P_H

#include <QString>

#include <cstdint>
#include <vector>

#include "kybusytasksmath_p.h"
#include "kycpumodel_p.h"
#include "kyprocessorwatch_p.h"
#include "kytemperature_p.h"

namespace kymodel {

// What one cell's text says. The fractions are 0 to 1 (values outside are
// shown clamped); clockKHz 0 means the clock is not known.
struct TooltipFacts {
    int cpu = 0;
    bool online = true;
    float busy = 0;
    double user = 0, system = 0, nice = 0;
    std::uint64_t clockKHz = 0;
    kycpu::CoreType coreType = kycpu::CoreType::Unknown;
    // From a processor watch's last look; without one (looked false) the
    // text says nothing of temperature or tasks.
    bool looked = false;
    kysys::Temperature temperature;
    std::vector<kysys::BusyTask> topTasks; // most first, at most kysys::kBusyTaskCount
};

// "CPU 3: 45.2 %" / "user 30.1 %, system 12.0 %, nice 3.1 %" / "2.45 GHz,
// performance core, 52 °C" / "top: make 62 %, cc1plus 20 %", lines joined
// by "\n". The third line holds what is known of the clock and core type
// and, after a look, the temperature ("—" when there is none); it is left
// out when there is nothing to say. A clock under 1 GHz reads "800 MHz".
// The fourth line names the busiest tasks and is left out when there are
// none (no look, the first look, or nobody used the processor). An offline
// processor is "CPU 3: offline" alone. The words are translated and the
// numbers follow QLocale() ("CPU 3: 45,2 %" in German).
QString tooltipText(const TooltipFacts &facts);

// A temperature in whole degrees, "52 °C", or "—" when it is not known.
QString temperatureText(const kysys::Temperature &temperature);

// "top: make 62 %, cc1plus 20 %" for the tasks in the order given, with
// whole percents (kysys::sharePercent); empty when there are none.
QString topTasksText(const std::vector<kysys::BusyTask> &tasks);

// Reads processor cpu's clock and core type from the kernel into facts.
void addKernelFacts(unsigned cpu, TooltipFacts *facts);

// Puts what watch's last look found for processor cpu into facts.
void addWatchFacts(const kysys::ProcessorWatch &watch, unsigned cpu, TooltipFacts *facts);

} // namespace kymodel

#endif // KYHOVERTEXT_P_H
