// TEMPORARY copy of the display side's declaration, until it is merged.
#ifndef KYCELLREADING_H
#define KYCELLREADING_H

class KyCpuInfoWidget;

namespace kymeter {

struct CellReading {
    int cpu;
    bool online;
    float busy;
    double user, system, nice;
};

const CellReading *cellReading(const KyCpuInfoWidget *cell);

} // namespace kymeter

#endif // KYCELLREADING_H
