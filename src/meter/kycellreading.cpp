// The side table of what each cell was last fed.
#include "kycellreading.h"

#include <unordered_map>

namespace kymeter {

namespace {

// Node-based, so a reading handed out keeps its address while other cells
// come and go.
std::unordered_map<const KyCpuInfoWidget *, CellReading> &readings()
{
    static std::unordered_map<const KyCpuInfoWidget *, CellReading> *const table =
        new std::unordered_map<const KyCpuInfoWidget *, CellReading>;
    return *table;
}

} // namespace

const CellReading *cellReading(const KyCpuInfoWidget *cell)
{
    const auto &table = readings();
    const auto it = table.find(cell);
    return it == table.end() ? nullptr : &it->second;
}

void setCellReading(const KyCpuInfoWidget *cell, const CellReading &reading)
{
    readings()[cell] = reading;
}

void forgetCellReading(const KyCpuInfoWidget *cell)
{
    readings().erase(cell);
}

} // namespace kymeter
