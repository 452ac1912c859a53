// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's state from answer to answer; see kyfleetmodel.h.
#include "kyfleetmodel.h"

#include "kylayoutmath.h"

#include <algorithm>
#include <cstring>

namespace kyfleet {

namespace {

bool sameCounters(const MachineCounters &now, const Machine &m)
{
    return std::memcmp(now.cpus.data(), m.last.data(), now.cpus.size() * sizeof(ModeSeconds)) == 0;
}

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
        if (!s.ran)
            continue;
        const float f = kyusage::busyFraction(s.system, s.nice, s.user);
        m.fractions[i] = f;
        m.ran[i] = 1;
        sum += double(f);
        ++ran;
    }
    m.total = ran ? float(100.0 * sum / ran) : 0.0f;
    m.measured = true;
}

} // namespace

void FleetModel::apply(const FleetReading &reading, std::int64_t nowMs)
{
    ++m_answer;
    for (std::size_t i = 0; i < reading.size(); ++i) {
        const MachineCounters &now = reading.machine(i);
        auto it = m_machines.find(now.label);
        if (it == m_machines.end()) {
            it = m_machines.emplace(now.label, Machine()).first;
            it->second.label = now.label;
        }
        Machine &m = it->second;
        if (m.seenIn == m_answer)
            continue; // the reading never repeats a label; be safe anyway
        if (m.ids != now.ids) {
            m.measured = false;
            m.fractions.clear();
            m.ran.clear();
            m.total = 0.0f;
        } else if (sameCounters(now, m)) {
            m.reachable = true;
            m.lastSeenMs = nowMs;
            m.seenIn = m_answer;
            continue;
        } else {
            measure(now, m);
        }
        m.last = now.cpus;
        m.ids = now.ids;
        m.reachable = true;
        m.lastSeenMs = nowMs;
        m.seenIn = m_answer;
    }
    for (auto it = m_machines.begin(); it != m_machines.end();) {
        Machine &m = it->second;
        if (m.seenIn != m_answer) {
            m.reachable = false;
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

void FleetModel::markAllUnreachable()
{
    for (auto &entry : m_machines)
        entry.second.reachable = false;
}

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
    for (const auto &entry : m_machines)
        all.push_back(&entry.second);
    if (all.size() <= cap)
        return all;
    auto busier = [](const Machine *a, const Machine *b) {
        return a->total != b->total ? a->total > b->total : a->label < b->label;
    };
    std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(cap), all.end(), busier);
    all.resize(cap);
    std::sort(all.begin(), all.end(), [](const Machine *a, const Machine *b) {
        return a->label < b->label;
    });
    return all;
}

int cellWidthFor(std::int64_t width, int n, int spacing, int maxWidth)
{
    // The panel's rule, then what a widget can be: the panel hands a share
    // below 0 on as it is, a fleet row never.
    if (n <= 0)
        return 0;
    return std::clamp(kymeter::cellWidth(width, n, spacing, maxWidth), 0, 16777215);
}

int transferTimeoutFor(int intervalMs)
{
    return int(std::max<std::int64_t>(1, std::int64_t(intervalMs) * 4 / 5));
}

} // namespace kyfleet
