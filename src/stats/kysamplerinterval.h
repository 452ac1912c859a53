// What each sampler's last interval looked like per processor, beyond the
// five ratios its records carry: the idle share, and whether the processor
// ran at all. Kept beside the samplers, keyed by their address, so the
// sampler's fixed layout stays as it is. Internal: not installed.
#ifndef KYSAMPLERINTERVAL_H
#define KYSAMPLERINTERVAL_H

#include <vector>

#include "kymachtypes.h"
#include "kyusagemath.h"

class KyMacCpuStatus;

namespace kysampler {

// Called by the sampler on every successful reading, before the snapshot is
// replaced: now and then hold 4 x count tick counters in the Mach state
// order; processors from known on have no baseline yet (they just appeared)
// and are taken as not having run. The entry's storage is reused, so once
// warm a reading allocates nothing here.
void recordInterval(const KyMacCpuStatus *sampler, const kysys::natural_t *now,
                    const kysys::natural_t *then, kysys::natural_t known, kysys::natural_t count);

// Called by the sampler's destructor; a later sampler at the same address
// starts with no interval.
void forgetSampler(const KyMacCpuStatus *sampler);

// Copies the splits of the sampler's last successful reading into out, one
// per processor in the order of its records (index = kernel CPU number).
// False, with out emptied, when that sampler has recorded none.
//
// Split::ran == false means the processor gained no ticks at all in the
// interval. A processor that is online always accrues idle time at least,
// so this is how the meter tells that a processor was offline (SMT switched
// off, hot-unplugged, or not yet counted since it came back).
//
// Safe from any thread; each sampler itself is used from one thread at a
// time.
bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out);

} // namespace kysampler

#endif // KYSAMPLERINTERVAL_H
