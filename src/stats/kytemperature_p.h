// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Each processor's temperature: which sensor speaks for which processor
// (pure) and the reader that finds the sensors once and rereads them per
// refresh. Internal: not installed, not exported.
//
// Sources, in order, for each processor:
// - coretemp (Intel): one hwmon chip per package, labelled "Package id P"
//   ("Physical id P" on old kernels); its "Core C" sensor for the
//   processors whose topology/core_id is C in package P, else the
//   package's own sensor. Chips without a package sensor (processors
//   before Sandy Bridge) pair with the remaining packages in order;
// - k10temp (AMD): one chip per package (chips in hwmon order paired with
//   the packages in ascending order). "Tccd1".."Tccd8" are the dies that
//   hold the cores (CCDs), but sysfs links no die to a processor, and
//   topology/die_id is no CCD number on AMD. Each CCD has its own L3 cache
//   on Zen 3 and later, two on Zen 2: the package's L3 groups (by the
//   lowest processor in cache/index3/shared_cpu_list), in ascending order,
//   split evenly over the Tccd sensors in label order give the die. Where
//   the groups do not divide evenly among the sensors, or there is no Tccd,
//   the package's "Tdie" (the die without Tctl's fan offset), else "Tctl";
// - thermal zones: the x86_pkg_temp zones by package when there is one per
//   package, else the first zone whose type names the processor ("cpu" in
//   any case, as ARM boards' "cpu-thermal"), or "x86_pkg_temp" or
//   "soc_thermal";
// - none: no value (a virtual machine has no sensor).
// A value outside -40 °C to 150 °C is no temperature but a sensor fault.
#ifndef KYTEMPERATURE_P_H
#define KYTEMPERATURE_P_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kysys {

// One temperature sensor: where its value is read and its label.
struct TemperatureSensor {
    std::string label;     // the hwmon label, the zone's type
    std::string inputFile; // below the sysfs root
};

struct HwmonChip {
    std::string name; // "coretemp", "k10temp", ...
    std::vector<TemperatureSensor> sensors;
};

// Where a processor sits; -1 where unknown.
struct ProcessorTopology {
    int package = -1;
    int core = -1;
    int l3Group = -1; // the lowest processor sharing its L3 cache
};

// For each processor (index = CPU number), the sensor that speaks for it:
// an index into the flat list of sensors, the chips' in order first, then
// the zones', or -1 for none. By the rules above.
std::vector<int> mapTemperatureSensors(const std::vector<ProcessorTopology> &cpus,
                                       const std::vector<HwmonChip> &chips,
                                       const std::vector<TemperatureSensor> &zones);

// A hwmon or thermal zone value ("45500\n", millidegrees Celsius) within
// the range above. False otherwise.
bool parseMilliCelsius(const char *data, std::size_t len, int *milliCelsius);

struct Temperature {
    bool known = false;
    int milliCelsius = 0;
};

// Finds the sensors and topology of processors 0..count-1 through the
// sysfs root in force (class/hwmon, class/thermal, devices/system/cpu) on
// the first refresh, and rereads only the mapped sensors' values on the
// next ones. A sensor that fails to read is unknown for that refresh; the
// layout is found afresh when the count or the roots (KySetSystemRoots)
// change, or after reset(). Not thread-safe: one thread at a time per
// reader.
class TemperatureReader
{
public:
    // The values of processors 0..count-1 now.
    const std::vector<Temperature> &refresh(unsigned count);
    void reset();

private:
    bool m_found = false;
    unsigned m_count = 0;
    std::uint64_t m_roots = 0; // the roots generation of the layout
    std::vector<std::string> m_inputs; // the flat sensor list's files
    std::vector<int> m_source;        // per processor, into m_inputs
    std::vector<Temperature> m_values;
};

} // namespace kysys

#endif // KYTEMPERATURE_P_H
