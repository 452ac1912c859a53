// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the fleet meter knows between answers: every machine's previous
// counters and the fractions of its last interval, which machines to show
// when there are more than rows, and how wide a row's cells are. Pure C++,
// driven by the widget with one reading per answer and the time it came.
// Internal: not installed.
#ifndef KYFLEETMODEL_H
#define KYFLEETMODEL_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kyfleetparse.h"

namespace kyfleet {

struct Machine {
    std::string label;
    // The counters the next interval is measured from: processor ids[i]
    // (ascending) had last[i]. One cell per processor.
    std::vector<ModeSeconds> last;
    std::vector<unsigned> ids;
    // The last interval: one busy fraction in [0, 1] per processor, and
    // whether the processor ran in it.
    std::vector<float> fractions;
    std::vector<unsigned char> ran;
    // 100 x the mean fraction over the processors that ran; 0 if none did.
    float total = 0.0f;
    // fractions describe an interval; false until the second reading, and
    // again after the set of processors changed.
    bool measured = false;
    // In the last good answer. A machine that is not is kept, drawn as
    // unreachable, until it has been missing for the vanish delay.
    bool reachable = true;
    std::int64_t lastSeenMs = 0;
    std::uint64_t seenIn = 0;

    int cpuCount() const { return int(last.size()); }
};

class FleetModel
{
public:
    // Takes in one good answer that arrived at nowMs (any monotonic clock).
    // At most kMaxMachines are kept: beyond it, the machines missing from
    // this answer longest go first, before their vanish delay.
    // A machine whose counters are exactly as before brought no new scrape:
    // it keeps its last interval and its snapshot, so the next change is
    // measured over the whole time. Counters that stepped back count 0.
    void apply(const FleetReading &reading, std::int64_t nowMs);

    // The answer failed: nothing is known about any machine now. None is
    // removed, so rows come back as they were once answers do.
    void markAllUnreachable();

    // Every machine, in label order.
    const std::map<std::string, Machine, std::less<>> &machines() const { return m_machines; }
    const Machine *find(const std::string &label) const;

    // At most maxRows machines (at least 1): all of them when they fit, else
    // the busiest (ties by label); in label order either way.
    std::vector<const Machine *> shown(int maxRows) const;

    // How long a machine missing from good answers keeps its row.
    void setVanishDelayMs(std::int64_t ms) { m_vanishMs = ms; }
    std::int64_t vanishDelayMs() const { return m_vanishMs; }

private:
    std::map<std::string, Machine, std::less<>> m_machines;
    std::int64_t m_vanishMs = 30000;
    std::uint64_t m_answer = 0;
};

// The meter panel's width rule for a row of n cells: the width less the two
// 1-pixel margins and the n - 1 gaps, shared evenly and capped at maxWidth.
// Computed in 64 bits and clamped to what a widget can be (0 to 16777215),
// so no width, count or cap overflows it.
int cellWidthFor(std::int64_t width, int n, int spacing, int maxWidth);

// A request's transfer timeout for the given refresh interval: four fifths
// of it, at least 1 ms, so an answer is in before the next one is due.
// Computed in 64 bits: any int interval gives a timeout below it.
int transferTimeoutFor(int intervalMs);

} // namespace kyfleet

#endif // KYFLEETMODEL_H
