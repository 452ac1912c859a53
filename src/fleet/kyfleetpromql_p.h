// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The PromQL the fleet meter sends: checking a host's label matchers,
// quoting label values, and the expressions that make the server compute
// busy fractions and choose the rows. Pure C++, no Qt. Internal: not
// installed.
#ifndef KYFLEETPROMQL_P_H
#define KYFLEETPROMQL_P_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyfleet {

// One label matcher: name, one of = != =~ !~, and the value as meant
// (escapes resolved).
struct Matcher {
    std::string name;
    std::string op;
    std::string value;
};

// A label name as PromQL has it: [a-zA-Z_][a-zA-Z0-9_]*.
bool isLabelName(std::string_view name);

// Reads a comma-separated list of label matchers as they stand between a
// selector's braces, e.g. job="node",env=~'prod|stage'. Values are PromQL
// string literals in double or single quotes (with Go's escapes) or
// backticks (raw). Blanks between tokens and one trailing comma are
// allowed; an empty text is no matcher. Anything else, braces and
// operators included, is refused with why in a few words. out holds the
// matchers read when the result is true.
bool parseSelector(std::string_view text, std::vector<Matcher> &out, std::string &why);

// value as a double-quoted PromQL string literal; any byte string comes back
// unchanged from the server's unquoting.
std::string quoted(std::string_view value);

// text as a regular expression that matches exactly text (RE2 syntax, as
// Go's regexp.QuoteMeta writes it).
std::string regexQuoted(std::string_view text);

// A Prometheus duration ("15s", "1m30s", "500ms", "2h", units y w d h m s
// ms) in milliseconds; false for anything else, 0 or above a year.
bool parseDuration(std::string_view text, std::int64_t &ms);

// The rate() window for a scrape interval: four intervals, at least a
// minute, in whole seconds.
std::int64_t rateWindowSeconds(std::int64_t scrapeMs);

// The scrape interval a server's fleet is refreshed at and its rate window
// is made from, whatever interval its targets tell: a rate needs a few
// scrapes, so nothing below a second; nothing above an hour, past which the
// server's own staleness rules leave no sample to read anyway.
constexpr std::int64_t kMinScrapeMs = 1000;
constexpr std::int64_t kMaxScrapeMs = 3600000;
std::int64_t boundedScrapeMs(std::int64_t toldMs);

// What every query is made of: the host's matchers, the label that names
// a machine and the rate() window.
struct FleetQuery {
    std::vector<Matcher> selector;
    std::string label = "instance";
    std::int64_t windowSeconds = 60;
};

// One sample per processor of each machine, labelled with the machine label
// and cpu: the busy fraction (everything but idle and iowait over all
// modes) over the window, or -1 for a processor whose counters did not move
// (0/0, offline). Series without the machine label are left out. With
// machines given, only those.
std::string perCpuQuery(const FleetQuery &q, const std::vector<std::string> &machines = {});

// The processor counters the queries read, one series per machine and
// processor: what a server is asked which jobs expose.
std::string cpuSeries(const FleetQuery &q);

// The rows: the rows busiest machines by the mean fraction over the
// processors that ran, one sample each labelled with the machine label, and
// one sample without labels counting every machine that has processor
// counters. With a recorded series named (kyfleetrules_p.h), both come from
// its one series per machine instead: the counters are not read.
std::string topQuery(const FleetQuery &q, int rows, const std::string &recorded = {});

// The selector every query gives a series: the host's matchers and a
// non-empty machine label, braces included.
std::string seriesSelector(const FleetQuery &q);

} // namespace kyfleet

#endif // KYFLEETPROMQL_P_H
