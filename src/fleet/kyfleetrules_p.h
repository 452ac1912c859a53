// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Recorded series the fleet meter reads instead of every processor's
// counters when a server has them: which names it knows and the query that
// finds which of them a fleet has (topQuery() reads the one chosen). Pure
// C++, no Qt. Internal: not installed.
#ifndef KYFLEETRULES_P_H
#define KYFLEETRULES_P_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kyfleetpromql_p.h"

namespace kyfleet {

// A per-machine busy fraction a rule file may record, one series per
// machine with every label but cpu and mode.
struct RecordedBusy {
    std::string name;
    // How its idea of busy differs from the meter's (every mode but idle
    // and iowait).
    enum class Differs { Not, StealIdle, IowaitBusy } differs = Differs::Not;
};

// Whole seconds as Prometheus writes a duration: "1m", "1m30s", "2h".
std::string durationName(std::int64_t seconds);

// The record of the shipped rule file for a rate() window:
// instance:kycpuusage_busy:avg_ratio_rate<window>.
std::string ownRecordName(std::int64_t windowSeconds);

// The names the meter takes, best first: its own record for the query's
// window, then the node_exporter mixin's CPU utilisation (rate5m, and the
// older rate1m).
std::vector<RecordedBusy> recordedCandidates(const FleetQuery &q);

// One sample per candidate the fleet has (its __name__, the count of its
// series within the selector, with the machine label); nothing when it has
// none.
std::string recordedProbeQuery(const FleetQuery &q);

// The best candidate whose name one of the probe's counts (by __name__,
// value above 0) gives; an empty name when none does.
RecordedBusy pickRecorded(const FleetQuery &q, const std::vector<std::pair<std::string, double>> &counts);

} // namespace kyfleet

#endif // KYFLEETRULES_P_H
