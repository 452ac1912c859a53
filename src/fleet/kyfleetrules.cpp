// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The recorded series the fleet meter knows; see kyfleetrules_p.h.
#include "kyfleetrules_p.h"

namespace kyfleet {

// Names the recorded series that can replace the processor counters and picks one that a server
// has. recordedCandidates() sets the order of preference: recordedProbeQuery() asks for its names
// in one query, and pickRecorded() walks the same list over the counts that come back. Both need a
// query with the same windowSeconds, because it is part of the first name.
std::string durationName(std::int64_t seconds)
{
    if (seconds <= 0)
        return "0s";
    std::string out;
    for (const auto &[unit, size] : {std::pair<const char *, std::int64_t>{"h", 3600}, {"m", 60}, {"s", 1}}) {
        if (seconds >= size) {
            out += std::to_string(seconds / size) + unit;
            seconds %= size;
        }
    }
    return out;
}

std::string ownRecordName(std::int64_t windowSeconds)
{
    return "instance:kycpuusage_busy:avg_ratio_rate" + durationName(windowSeconds);
}

std::vector<RecordedBusy> recordedCandidates(const FleetQuery &q)
{
    return {{ownRecordName(q.windowSeconds), RecordedBusy::Differs::Not},
            {"instance:node_cpu_utilisation:rate5m", RecordedBusy::Differs::StealIdle},
            {"instance:node_cpu_utilisation:rate1m", RecordedBusy::Differs::IowaitBusy}};
}

std::string recordedProbeQuery(const FleetQuery &q)
{
    std::string names;
    // Each name is escaped for the regular expression here, and the joined pattern once more as a
    // string literal by quoted().
    for (const RecordedBusy &r : recordedCandidates(q))
        names += (names.empty() ? "" : "|") + regexQuoted(r.name);
    // The selector always holds the machine label's matcher: never empty.
    return "count by (__name__) ({__name__=~" + quoted(names) + "," + seriesSelector(q).substr(1) + ")";
}

RecordedBusy pickRecorded(const FleetQuery &q, const std::vector<std::pair<std::string, double>> &counts)
{
    for (const RecordedBusy &r : recordedCandidates(q))
        for (const auto &[name, count] : counts)
            if (name == r.name && count > 0)
                return r;
    return {};
}

} // namespace kyfleet
