// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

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

// What a reading leaves behind: the tick differences, four per processor
// in the state order, taken once at record time. The shares are divided
// out only when someone asks, so sampling stays as cheap as it was.
struct Interval {
    std::vector<std::uint32_t> deltas;
    std::vector<bool> online;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<const KyMacCpuStatus *, Interval> intervals;
};

// Never destroyed: samplers may outlive static destruction order.
Table &table()
{
    static Table *const instance = new Table;
    return *instance;
}

} // namespace

void updateOnline(const std::uint32_t *deltas, std::size_t count, std::vector<bool> &online)
{
    const auto ran = [deltas](std::size_t i) {
        const std::uint32_t *d = deltas + i * kysys::CPU_STATE_MAX;
        return (d[0] | d[1] | d[2] | d[3]) != 0;
    };
    online.resize(count, true);
    bool anyRan = false;
    for (std::size_t i = 0; i < count && !anyRan; ++i)
        anyRan = ran(i);
    if (!anyRan)
        return;
    for (std::size_t i = 0; i < count; ++i)
        online[i] = ran(i);
}

void recordInterval(const KyMacCpuStatus *sampler, const kysys::natural_t *now,
                    const kysys::natural_t *then, kysys::natural_t known, kysys::natural_t count)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    try {
        Interval &interval = t.intervals[sampler];
        std::vector<std::uint32_t> &deltas = interval.deltas;
        const std::size_t elements = std::size_t(count) * kysys::CPU_STATE_MAX;
        deltas.resize(elements);
        // Processors without a baseline gained nothing we could measure.
        const std::size_t measured = (now && then) ? std::size_t(known < count ? known : count) * kysys::CPU_STATE_MAX : 0;
        for (std::size_t k = 0; k < measured; ++k)
            deltas[k] = kyusage::tickDelta(now[k], then[k]);
        for (std::size_t k = measured; k < elements; ++k)
            deltas[k] = 0;
        updateOnline(deltas.data(), count, interval.online);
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
    const std::vector<std::uint32_t> &deltas = it->second.deltas;
    const std::size_t count = deltas.size() / kysys::CPU_STATE_MAX;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = kyusage::splitOf(&deltas[i * kysys::CPU_STATE_MAX]);
        out[i].online = it->second.online[i];
    }
    return true;
}

} // namespace kysampler
