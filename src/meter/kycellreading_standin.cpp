// TEMPORARY: answers "no reading" until the display side's version is merged.
#include "kycellreading.h"

namespace kymeter {

const CellReading *cellReading(const KyCpuInfoWidget *) { return nullptr; }

} // namespace kymeter
