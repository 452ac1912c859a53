// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the panel last fed a cell, for whoever describes the cell to the
// user (tooltips, accessibility): which processor it shows, whether that
// processor was online, and how its last interval was spent. Each cell
// keeps its own, in its private data. GUI thread only, like the cells.
#ifndef KYCELLREADING_P_H
#define KYCELLREADING_P_H

class KyCpuInfoWidget;

namespace kymeter {

struct CellReading {
    int cpu;       // kernel CPU number: the processor's index in the sampler's records
    bool online;   // false: offline in the interval, or no longer fed at all
    float busy;    // the busy fraction the cell was fed, 0 to 1
    double user, system, nice; // shares of the interval, 0 to 1 each (0 while offline)
};

// What the panel last fed this cell; nullptr for a cell no panel has fed.
// The reading lives until the cell or its panel goes; the panel updates it in
// place on every refresh.
const CellReading *cellReading(const KyCpuInfoWidget *cell);

// The panel's side: record what a cell was fed, and drop a cell's reading.
void setCellReading(const KyCpuInfoWidget *cell, const CellReading &reading);
void forgetCellReading(const KyCpuInfoWidget *cell);

// For a cell the panel did not feed this refresh: a reading it has reads as
// offline from now on, with nothing busy. True when that changed a reading
// that was live.
bool markCellUnfed(const KyCpuInfoWidget *cell);

} // namespace kymeter

#endif // KYCELLREADING_P_H
