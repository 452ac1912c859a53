// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the fleet meter knows between answers: every machine's fractions of
// its last interval (computed by the server, or from one exporter's
// counters), which machines to show when there are more than rows, a shown
// cell's history, and how wide a row's cells are. Pure C++, driven by the
// widget with one reading per answer and the time it came. Internal: not
// installed.
#ifndef KYFLEETMODEL_P_H
#define KYFLEETMODEL_P_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kyfleetjson_p.h"
#include "kyfleetparse_p.h"
#include "kylayoutmath_p.h"

namespace kyfleet {

// Longest machine label a row shows, and longest text quoted from a
// server's reason phrase, in characters: as long as any server text.
constexpr std::size_t kMaxLabelChars = kMaxServerTextChars;

struct Machine {
    std::string label;
    // The processors, ascending: one cell each.
    std::vector<unsigned> ids;
    // The counters the next interval is measured from (an exporter's):
    // processor ids[i] had last[i].
    std::vector<ModeSeconds> last;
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

    int cpuCount() const { return int(ids.size()); }
};

// One machine as a server answer describes it: the processors it named,
// ascending, and for processor ids[i] the busy fraction over the last
// interval and whether it ran.
struct MachineFractions {
    std::string label;
    std::vector<unsigned> ids;
    std::vector<float> fractions;
    std::vector<unsigned char> ran;
};

// A whole answer of per-processor fractions. fleetSize counts every machine
// of the fleet, shown or not, when the answer holds only the shown ones; -1
// when it holds them all.
struct FractionReading {
    std::vector<MachineFractions> machines;
    std::int64_t fleetSize = -1;
};

// Groups the samples of a per-processor answer by machine, in order of first
// appearance, within the bounds of kyfleetparse_p.h. A sample without the
// machine label or a cpu is skipped; one below 0 or NaN did not run; the
// rest are clamped to [0, 1]; a later sample for a processor replaces an
// earlier one.
void readFractions(const std::vector<Sample> &samples, FractionReading &out);

// The rows of a top answer: the machines it names, and the count sample
// (no labels) as the fleet's size, else the number of machines named.
void readTop(const std::vector<Sample> &samples, std::vector<std::string> &machines, std::int64_t &fleetSize);

// One cell's history from a range answer: points values at start, start +
// step, ..., each the series' value at that time (within half a step), 0
// where it has none or did not run. series may be null.
std::vector<float> historyOf(const RangeSeries *series, double start, double step, int points);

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

    // Takes in one good answer of fractions. With a fleetSize, the answer
    // names the shown machines only: any other leaves at once, as hidden,
    // not unreachable.
    void apply(const FractionReading &reading, std::int64_t nowMs);

    // The answer failed: nothing is known about any machine now. None is
    // removed, so rows come back as they were once answers do.
    void markAllUnreachable();

    // Every machine, in label order.
    const std::map<std::string, Machine, std::less<>> &machines() const { return m_machines; }
    const Machine *find(const std::string &label) const;
    // Every machine of the fleet, known or hidden by the server.
    std::int64_t fleetSize() const;

    // At most maxRows machines (at least 1): all of them when they fit, else
    // the busiest (ties by label); in label order either way.
    std::vector<const Machine *> shown(int maxRows) const;

    // How long a machine missing from good answers keeps its row.
    void setVanishDelayMs(std::int64_t ms) { m_vanishMs = ms; }
    std::int64_t vanishDelayMs() const { return m_vanishMs; }

private:
    Machine &machineFor(const std::string &label);
    // Marks the machines this answer did not name; those missing too long go.
    void sweep(std::int64_t nowMs);

    std::map<std::string, Machine, std::less<>> m_machines;
    std::int64_t m_fleetSize = -1;
    std::int64_t m_vanishMs = 30000;
    std::uint64_t m_answer = 0;
};

// The meter panel's width rule for a row of n cells: the width less the two
// 1-pixel margins and the n - 1 gaps, shared evenly and capped at maxWidth.
// Computed in 64 bits and clamped to what a widget can be (0 to 16777215),
// so no width, count or cap overflows it. Inline: the QML module, outside
// the library, lays its cells out by the same rule.
inline int cellWidthFor(std::int64_t width, int n, int spacing, int maxWidth)
{
    // The panel's rule, then what a widget can be: the panel hands a share
    // below 0 on as it is, a fleet row never.
    if (n <= 0)
        return 0;
    return std::clamp(kymeter::cellWidth(width, n, spacing, maxWidth), 0, 16777215);
}

// A request's transfer timeout for the given refresh interval: four fifths
// of it, at least 1 ms, so an answer is in before the next one is due.
// Computed in 64 bits: any int interval gives a timeout below it.
int transferTimeoutFor(int intervalMs);

// The transfer timeout of a fleet whose server chooses the rows: four
// intervals, at most INT_MAX. The top query reads every processor of the
// fleet and there is nothing smaller to ask instead, so on a large fleet
// it may outlast an interval; the refreshes that come meanwhile are left
// out rather than start it again.
int topTimeoutFor(int intervalMs);

} // namespace kyfleet

#endif // KYFLEETMODEL_P_H
