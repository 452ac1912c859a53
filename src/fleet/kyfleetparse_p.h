// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Reading one node_exporter's /metrics text into counters, and the sample
// values and processor numbers every answer of the fleet meter holds. Pure
// functions over a byte buffer: no Qt, no network, no locale. Internal: not
// installed.
#ifndef KYFLEETPARSE_P_H
#define KYFLEETPARSE_P_H

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kyusagemath_p.h"

namespace kyfleet {

// Processor numbers at or above this are taken for garbage and skipped.
constexpr unsigned kMaxCpus = 4096;

// Bounds on what one answer can make us hold, whatever it says. A machine
// keeps at most kMaxCpusPerMachine distinct processors, an answer at most
// kMaxMachines machines and kMaxProcessors processors in all (the lowest
// numbers, the first machines: series beyond a bound are skipped). Each
// processor becomes one history cell when its machine is shown, so a row
// has at most kMaxCpusPerMachine cells. The reference size, 1000 machines
// of 64 processors, fits twice.
constexpr std::size_t kMaxCpusPerMachine = 1024;
constexpr std::size_t kMaxMachines = 2000;
constexpr std::size_t kMaxProcessors = 131072;

// The metric node_exporter's processors are counted in.
constexpr std::string_view kCpuMetric = "node_cpu_seconds_total";

// One processor's counters in seconds, by kyusage::Mode.
using ModeSeconds = std::array<double, kyusage::ModeCount>;

// One machine as one answer described it: the processors it named, by
// number, ascending and distinct; cpus[i] is processor ids[i]. A mode the
// answer did not give reads 0.
struct MachineCounters {
    std::string label;
    std::vector<unsigned> ids;
    std::vector<ModeSeconds> cpus;
};

// Every machine of one answer, in the order they first appeared. Reused
// from answer to answer, it keeps its allocations.
class FleetReading
{
public:
    void clear();

    // Records one series; a later series for the same processor and mode
    // replaces an earlier one. Series beyond the bounds above are skipped.
    void add(std::string_view label, unsigned cpu, kyusage::Mode mode, double seconds);

    std::size_t size() const { return m_used; }
    const MachineCounters &machine(std::size_t i) const { return m_machines[i]; }

private:
    MachineCounters *machineFor(std::string_view label);

    std::deque<MachineCounters> m_machines; // a deque: the index's keys view these labels
    std::unordered_map<std::string_view, std::size_t> m_index;
    std::size_t m_used = 0;
    std::size_t m_last = 0; // answers come grouped: most lookups hit the last machine
    std::size_t m_processors = 0;
};

struct ParseResult {
    bool ok = false;
    std::string error; // why not, in a few words, when !ok
    bool serverError = false; // the server answered, and said why it would not
};

// A node_exporter /metrics body in the text exposition format, describing
// one machine that is given the label machineLabel. Comments and other
// metrics are read past, but every line must be a well-formed sample
// (name, optional label set with \\, \" and \n escapes, value, optional
// timestamp), as Prometheus itself demands. out is cleared first.
ParseResult parseExpositionText(const char *data, std::size_t size, std::string_view machineLabel,
                                FleetReading &out);

// The mode named by a node_exporter "mode" label, or ModeCount for any
// other (guest time is counted inside user and nice already).
kyusage::Mode modeOfName(std::string_view name);

// A processor number: a plain decimal below kMaxCpus, no sign, no blanks.
bool parseCpuNumber(std::string_view text, unsigned &cpu);

// A sample value as both formats write it: a decimal or exponent float,
// NaN, Inf, +Inf or -Inf. The whole text must be the number.
bool parseSampleValue(std::string_view text, double &value);

} // namespace kyfleet

#endif // KYFLEETPARSE_P_H
