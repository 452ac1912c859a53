// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel's private data: the item model its refreshes go through, and
// whether the cells stack their bars by mode.
#ifndef KYCPUINFOWND_P_H
#define KYCPUINFOWND_P_H

#include <QVector>

#include <memory>

#include "kycpuusagemodel.h"

struct KyCpuInfoWndPrivate {
    // Rows over the panel's own aggregator and fractions, refreshed by the
    // panel's timer through showCpuUsage(); its cells are fed from them.
    std::unique_ptr<KyCpuUsageModel> model;
    // Bars stacked by mode: the model then reads each interval's mode
    // shares and every refresh feeds them to the cells.
    bool stackedModes = false;

    // The cells the processor scope hides, by processor; empty while it
    // hides none. The rows setRowCount() last asked for, the scope's cells
    // being laid out in as many as they fill.
    QVector<bool> outOfScope;
    int rowsAsked = 1;

    bool inScope(int cpu) const { return cpu >= outOfScope.size() || !outOfScope.at(cpu); }
};

#endif // KYCPUINFOWND_P_H
