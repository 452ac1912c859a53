// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel's private data: the item model its refreshes go through.
#ifndef KYCPUINFOWND_P_H
#define KYCPUINFOWND_P_H

#include <memory>

#include "kycpuusagemodel.h"

struct KyCpuInfoWndPrivate {
    // Rows over the panel's own aggregator and fractions, refreshed by the
    // panel's timer through showCpuUsage(); its cells are fed from them.
    std::unique_ptr<KyCpuUsageModel> model;
};

#endif // KYCPUINFOWND_P_H
