// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's state from answer to answer; see kyfleetmodel_p.h.
#include "kyfleetmodel_p.h"

#include "kylayoutmath_p.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kyfleet {

namespace {

// Compares the raw bytes, so any difference in any counter counts as a change. It reads as many
// entries of last as now holds, so last must be at least that long.
bool sameCounters(const MachineCounters &now, const Machine &m)
{
    return std::memcmp(now.cpus.data(), m.last.data(), now.cpus.size() * sizeof(ModeSeconds)) == 0;
}

// Turns the step from the counters in m.last to those in now into fractions. Index i must mean the
// same processor in both, which is why apply comes here only when the ids are equal. It leaves
// m.last as it is; apply replaces it afterwards.
void measure(const MachineCounters &now, Machine &m)
{
    const std::size_t n = now.cpus.size();
    m.fractions.assign(n, 0.0f);
    m.ran.assign(n, 0);
    double sum = 0.0;
    int ran = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double modes[kyusage::ModeCount];
        for (int k = 0; k < kyusage::ModeCount; ++k)
            modes[k] = kyusage::counterDelta(now.cpus[i][k], m.last[i][k]);
        double states[kyusage::StateCount];
        kyusage::foldModes(modes, states);
        const kyusage::Split s = kyusage::splitOf(states);
        // A processor that did not run keeps the zeros assigned above and stays out of the mean,
        // so it does not pull the total down.
        if (!s.ran)
            continue;
        const float f = kyusage::busyFraction(s.system, s.nice, s.user);
        m.fractions[i] = f;
        m.ran[i] = 1;
        sum += double(f);
        ++ran;
    }
    // Fractions 0.5 and 1.0 beside a third processor that did not run give 100 * 1.5 / 2 = 75, not
    // 50. The test also avoids dividing by zero when none ran.
    m.total = ran ? float(100.0 * sum / ran) : 0.0f;
    m.measured = true;
}

} // namespace

// Finds or creates the entry. The reference stays good while other machines are added, because a
// std::map does not move its nodes. A new entry has seenIn 0 and no ids.
Machine &FleetModel::machineFor(const std::string &label)
{
    auto it = m_machines.find(label);
    if (it == m_machines.end()) {
        it = m_machines.emplace(label, Machine()).first;
        it->second.label = label;
    }
    return it->second;
}

void FleetModel::apply(const FleetReading &reading, std::int64_t nowMs)
{
    // Counted up before the loop: seenIn is compared with it to tell the machines of this answer
    // from older ones, and sweep relies on the same number.
    ++m_answer;
    m_fleetSize = -1;
    for (std::size_t i = 0; i < reading.size(); ++i) {
        const MachineCounters &now = reading.machine(i);
        Machine &m = machineFor(now.label);
        if (m.seenIn == m_answer)
            continue; // the reading never repeats a label; be safe anyway
        // Also taken for a new machine with processors, whose ids are still empty. Without
        // matching old counters there is nothing to subtract, so the last interval is dropped and
        // the counters stored below become the start of the next one.
        if (m.ids != now.ids) {
            m.measured = false;
            m.fractions.clear();
            m.ran.clear();
            m.total = 0.0f;
        } else if (sameCounters(now, m)) {
            // Unchanged counters still show that the machine was in the answer, so it is marked as
            // seen or sweep would call it unreachable. The continue keeps last from being
            // replaced.
            m.reachable = true;
            m.lastSeenMs = nowMs;
            m.seenIn = m_answer;
            continue;
        } else {
            measure(now, m);
        }
        // Only after measure, which still needs the old counters.
        m.last = now.cpus;
        m.ids = now.ids;
        m.reachable = true;
        m.lastSeenMs = nowMs;
        m.seenIn = m_answer;
    }
    sweep(nowMs);
}

void FleetModel::apply(const FractionReading &reading, std::int64_t nowMs)
{
    ++m_answer;
    m_fleetSize = reading.fleetSize;
    for (const MachineFractions &now : reading.machines) {
        Machine &m = machineFor(now.label);
        m.ids = now.ids;
        m.last.clear();
        m.fractions = now.fractions;
        m.ran = now.ran;
        double sum = 0.0;
        int ran = 0;
        for (std::size_t i = 0; i < now.fractions.size(); ++i) {
            if (now.ran[i]) {
                sum += double(now.fractions[i]);
                ++ran;
            }
        }
        m.total = ran ? float(100.0 * sum / ran) : 0.0f;
        // True from the first answer on, since the fractions already describe an interval and need
        // no earlier reading.
        m.measured = true;
        m.reachable = true;
        m.lastSeenMs = nowMs;
        m.seenIn = m_answer;
    }
    // This has to come before sweep, which would keep the unnamed machines as unreachable until
    // their delay is over.
    if (m_fleetSize >= 0) {
        for (auto it = m_machines.begin(); it != m_machines.end();)
            it = it->second.seenIn == m_answer ? std::next(it) : m_machines.erase(it);
    }
    sweep(nowMs);
}

void FleetModel::sweep(std::int64_t nowMs)
{
    for (auto it = m_machines.begin(); it != m_machines.end();) {
        Machine &m = it->second;
        if (m.seenIn != m_answer) {
            m.reachable = false;
            // With the default delay of 30000, a machine last seen at 1000 is kept as unreachable
            // up to 30999 and goes with the first good answer at 31000 or later.
            if (nowMs - m.lastSeenMs >= m_vanishMs) {
                it = m_machines.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (m_machines.size() > kMaxMachines) {
        // The answer itself holds at most kMaxMachines, so only missing
        // machines go.
        std::vector<decltype(m_machines)::iterator> missing;
        // Iterators can be collected and erased one by one, since erasing from a std::map
        // invalidates only the iterator of the erased entry.
        for (auto it = m_machines.begin(); it != m_machines.end(); ++it)
            if (it->second.seenIn != m_answer)
                missing.push_back(it);
        std::sort(missing.begin(), missing.end(), [](const auto &a, const auto &b) {
            return a->second.lastSeenMs < b->second.lastSeenMs;
        });
        for (std::size_t i = 0; i < missing.size() && m_machines.size() > kMaxMachines; ++i)
            m_machines.erase(missing[i]);
    }
}

// Leaves lastSeenMs and the answer number alone, so the vanish delay runs on through failures: the
// next good answer revives the machines it names and may at once remove others that have been gone
// too long.
void FleetModel::markAllUnreachable()
{
    for (auto &entry : m_machines)
        entry.second.reachable = false;
}

// Never less than the machines held here: a server count of 3 with 5 known gives 5.
std::int64_t FleetModel::fleetSize() const
{
    const auto known = std::int64_t(m_machines.size());
    return m_fleetSize >= 0 ? std::max(m_fleetSize, known) : known;
}

// The pointer leads into the map, so it is good only until an apply removes that machine; null for
// an unknown label.
const Machine *FleetModel::find(const std::string &label) const
{
    const auto it = m_machines.find(label);
    return it == m_machines.end() ? nullptr : &it->second;
}

std::vector<const Machine *> FleetModel::shown(int maxRows) const
{
    const std::size_t cap = std::size_t(std::max(1, maxRows));
    std::vector<const Machine *> all;
    all.reserve(m_machines.size());
    // The map is ordered by label, so when all machines fit the list needs no sorting.
    for (const auto &entry : m_machines)
        all.push_back(&entry.second);
    if (all.size() <= cap)
        return all;
    // Labels are unique, so the tie rule leaves no two machines equal and the same totals pick the
    // same rows each time.
    auto busier = [](const Machine *a, const Machine *b) {
        return a->total != b->total ? a->total > b->total : a->label < b->label;
    };
    // Only the first cap places need to be right; they are then put back in label order, so a row
    // does not move merely because its load changed.
    std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(cap), all.end(), busier);
    all.resize(cap);
    std::sort(all.begin(), all.end(), [](const Machine *a, const Machine *b) {
        return a->label < b->label;
    });
    return all;
}

void readFractions(const std::vector<Sample> &samples, FractionReading &out)
{
    out.machines.clear();
    out.fleetSize = -1;
    // Holds positions rather than pointers, because push_back may move the machines to new memory.
    std::map<std::string, std::size_t, std::less<>> index;
    std::size_t processors = 0;
    for (const Sample &s : samples) {
        if (!s.hasMachine || s.cpu < 0 || unsigned(s.cpu) >= kMaxCpus)
            continue;
        auto it = index.find(s.machine);
        if (it == index.end()) {
            if (out.machines.size() == kMaxMachines)
                continue;
            out.machines.push_back({s.machine, {}, {}, {}});
            it = index.emplace(s.machine, out.machines.size() - 1).first;
        }
        MachineFractions &m = out.machines[it->second];
        const unsigned cpu = unsigned(s.cpu);
        // Keeps ids ascending whatever the order of the samples: with ids 0 and 2, processor 1
        // lands at index 1, and the same index is used for fractions and ran so the three stay
        // aligned.
        const auto at = std::lower_bound(m.ids.begin(), m.ids.end(), cpu);
        const auto i = std::size_t(at - m.ids.begin());
        if (at == m.ids.end() || *at != cpu) {
            // The bounds stop new processors only; a later sample for one already listed still
            // replaces its value.
            if (m.ids.size() == kMaxCpusPerMachine || processors == kMaxProcessors)
                continue;
            m.ids.insert(at, cpu);
            m.fractions.insert(m.fractions.begin() + std::ptrdiff_t(i), 0.0f);
            m.ran.insert(m.ran.begin() + std::ptrdiff_t(i), 0);
            ++processors;
        }
        const bool ran = s.value >= 0.0; // false for NaN too
        m.fractions[i] = ran ? float(std::min(1.0, s.value)) : 0.0f;
        m.ran[i] = ran;
    }
}

void readTop(const std::vector<Sample> &samples, std::vector<std::string> &machines, std::int64_t &fleetSize)
{
    machines.clear();
    fleetSize = -1;
    for (const Sample &s : samples) {
        if (s.hasMachine) {
            if (std::find(machines.begin(), machines.end(), s.machine) == machines.end())
                machines.push_back(s.machine);
        } else if (s.cpu < 0 && s.value >= 0.0 && s.value < 1e15) {
            // The upper bound keeps the conversion to 64 bits in range, and the comparisons turn
            // away NaN and infinity.
            fleetSize = std::int64_t(s.value);
        }
    }
    // Without a count sample this lifts -1 to the number of machines named, and a count below that
    // number is raised to it.
    fleetSize = std::max(fleetSize, std::int64_t(machines.size()));
}

std::vector<float> historyOf(const RangeSeries *series, double start, double step, int points)
{
    std::vector<float> out(std::size_t(std::max(0, points)), 0.0f);
    if (!series || step <= 0.0)
        return out;
    for (std::size_t k = 0; k < series->times.size(); ++k) {
        // Rounds to the nearest slot: with start 100 and step 10, a point at 132 gives 3.2 and
        // goes to slot 3. The range test below is written as a negation so that a NaN slot is
        // skipped too, before it is used as an index.
        const double slot = std::round((series->times[k] - start) / step);
        if (!(slot >= 0.0 && slot < double(out.size())) || std::fabs(series->times[k] - (start + slot * step)) > step / 2)
            continue;
        const double v = series->values[k];
        out[std::size_t(slot)] = v >= 0.0 ? float(std::min(1.0, v)) : 0.0f;
    }
    return out;
}

// An interval of 5000 gives 4000; zero or a negative one gives 1.
int transferTimeoutFor(int intervalMs)
{
    return int(std::max<std::int64_t>(1, std::int64_t(intervalMs) * 4 / 5));
}

// An interval of 5000 gives 20000, while 600000000 would give 2400000000 and is cut to INT_MAX.
int topTimeoutFor(int intervalMs)
{
    return int(std::clamp<std::int64_t>(std::int64_t(intervalMs) * 4, 1, INT_MAX));
}

} // namespace kyfleet
