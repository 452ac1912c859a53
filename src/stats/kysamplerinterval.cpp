// The side table of per-sampler interval splits.
#include "kysamplerinterval.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kysampler {

namespace {

// The counters come in the Mach state order, which the shared arithmetic
// follows too.
static_assert(int(kyusage::StateCount) == int(kysys::CPU_STATE_MAX)
                  && int(kyusage::StateUser) == int(kysys::CPU_STATE_USER)
                  && int(kyusage::StateSystem) == int(kysys::CPU_STATE_SYSTEM)
                  && int(kyusage::StateIdle) == int(kysys::CPU_STATE_IDLE)
                  && int(kyusage::StateNice) == int(kysys::CPU_STATE_NICE),
              "state order");

struct Table {
    std::mutex mutex;
    std::unordered_map<const KyMacCpuStatus *, std::vector<kyusage::Split>> intervals;
};

// Never destroyed: samplers may outlive static destruction order.
Table &table()
{
    static Table *const instance = new Table;
    return *instance;
}

} // namespace

void recordInterval(const KyMacCpuStatus *sampler, const kysys::natural_t *now,
                    const kysys::natural_t *then, kysys::natural_t known, kysys::natural_t count)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    try {
        std::vector<kyusage::Split> &splits = t.intervals[sampler];
        splits.resize(count);
        for (kysys::natural_t i = 0; i < count; ++i) {
            if (i >= known || !now || !then) {
                splits[i] = kyusage::Split();
                continue;
            }
            std::uint32_t d[kyusage::StateCount];
            for (int s = 0; s < kyusage::StateCount; ++s)
                d[s] = kyusage::tickDelta(now[std::size_t(i) * kysys::CPU_STATE_MAX + s], then[std::size_t(i) * kysys::CPU_STATE_MAX + s]);
            splits[i] = kyusage::splitOf(d);
        }
    } catch (const std::bad_alloc &) {
        // Without room the table says nothing rather than something stale.
        t.intervals.erase(sampler);
    }
}

void forgetSampler(const KyMacCpuStatus *sampler)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.intervals.erase(sampler);
}

bool lastInterval(const KyMacCpuStatus *sampler, std::vector<kyusage::Split> &out)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.intervals.find(sampler);
    if (it == t.intervals.end()) {
        out.clear();
        return false;
    }
    out = it->second;
    return true;
}

} // namespace kysampler
