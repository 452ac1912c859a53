// What the panel last fed each of its cells, for whoever describes a cell
// to the user (tooltips, accessibility): which processor it shows, whether
// that processor was online, and how its last interval was spent. Kept
// beside the cells, keyed by their address, so the cell's fixed layout
// stays as it is. GUI thread only, like the cells. Internal: not installed.
#ifndef KYCELLREADING_H
#define KYCELLREADING_H

class KyCpuInfoWidget;

namespace kymeter {

struct CellReading {
    int cpu;       // kernel CPU number: the processor's index in the sampler's records
    bool online;   // false: the processor gained no ticks in the interval
    float busy;    // the busy fraction the cell was fed, 0 to 1
    double user, system, nice; // shares of the interval, 0 to 1 each (0 while offline)
};

// What the panel last fed this cell; nullptr for a cell no panel feeds (yet).
// The reading lives until the cell or its panel goes; the panel updates it in
// place on every refresh that feeds the cell.
const CellReading *cellReading(const KyCpuInfoWidget *cell);

// The panel's side: record what a cell was fed, and drop a cell's reading.
void setCellReading(const KyCpuInfoWidget *cell, const CellReading &reading);
void forgetCellReading(const KyCpuInfoWidget *cell);

} // namespace kymeter

#endif // KYCELLREADING_H
