// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Which temperature sensor speaks for which processor, and their reading.
#include "kytemperature_p.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"
#include "kysysquery_p.h"

namespace kysys {

namespace {

// Both ends are valid readings: parseMilliCelsius() rejects only what lies beyond them.
constexpr int kMinMilliCelsius = -40000;
constexpr int kMaxMilliCelsius = 150000;
// More entries than any sysfs class directory or hwmon chip holds; a
// directory beyond it is not read further.
constexpr std::size_t kMaxEntries = 4096;

// The number after prefix in text ("Core 12" after "Core "); -1 when text
// is not prefix and digits.
long numberAfter(const std::string &text, const char *prefix)
{
    const std::size_t n = std::strlen(prefix);
    // At least one digit must follow the prefix, so "Core " alone gives -1. With at most nine
    // digits the result stays below 10^9, which fits a 32-bit long and the int it is later cast
    // to.
    if (text.size() <= n || text.compare(0, n, prefix) != 0 || text.size() - n > 9)
        return -1;
    long v = 0;
    for (std::size_t i = n; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// The whole label must match, so "Core 1" does not find "Core 12". The index counts within this
// chip; the caller adds the chip's base to place it in the flat list.
int findLabel(const HwmonChip &chip, const std::string &label)
{
    for (std::size_t i = 0; i < chip.sensors.size(); ++i) {
        if (chip.sensors[i].label == label)
            return int(i);
    }
    return -1;
}

// The chip's package sensor, "Package id P" ("Physical id P" before Linux
// 3.8), and P; -1 when it has none.
int packageSensor(const HwmonChip &chip, long *package)
{
    // *package is overwritten for each sensor looked at, so it means something only when the
    // return value is 0 or more.
    for (std::size_t i = 0; i < chip.sensors.size(); ++i) {
        *package = numberAfter(chip.sensors[i].label, "Package id ");
        if (*package < 0)
            *package = numberAfter(chip.sensors[i].label, "Physical id ");
        if (*package >= 0)
            return int(i);
    }
    return -1;
}

bool namesProcessor(const std::string &type)
{
    std::string lower(type);
    // tolower() is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("cpu") != std::string::npos || lower == "x86_pkg_temp" || lower == "soc_thermal";
}

// The entries of a directory below the sysfs root whose names start with
// prefix, sorted by the number that follows it when there is one
// ("hwmon2" before "hwmon10"), else by name.
std::vector<std::string> listDirectory(const std::string &relative, const char *prefix)
{
    std::vector<std::string> out;
    const std::string path = std::string(currentRoot(Root::Sys)) + "/" + relative;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    // A directory that cannot be opened gives the same empty list as one without matching entries,
    // so a machine without hwmon or thermal zones is no error.
    if (fd < 0)
        return out;
    DIR *dir = ::fdopendir(fd);
    // fdopendir() owns the descriptor only once it succeeds. On failure it must be closed here;
    // afterwards closedir() closes it.
    if (!dir) {
        ::close(fd);
        return out;
    }
    const std::size_t n = std::strlen(prefix);
    while (struct dirent *e = ::readdir(dir)) {
        if (out.size() >= kMaxEntries)
            break;
        if (std::strncmp(e->d_name, prefix, n) == 0)
            out.emplace_back(e->d_name);
    }
    ::closedir(dir);
    // Compares the length of the digit run first, then the text: "hwmon2" has one digit and comes
    // before "hwmon10" with two, while "hwmon10" and "hwmon11" tie on length and compare as
    // strings. Each name matched the prefix, so starting at n is within it.
    std::sort(out.begin(), out.end(), [n](const std::string &a, const std::string &b) {
        const std::size_t da = a.find_first_not_of("0123456789", n), db = b.find_first_not_of("0123456789", n);
        const std::size_t la = (da == std::string::npos ? a.size() : da) - n;
        const std::size_t lb = (db == std::string::npos ? b.size() : db) - n;
        return la != lb ? la < lb : a < b;
    });
    return out;
}

// An unreadable file and a blank one both give an empty string; callers take either as absent.
std::string readTrimmed(const std::string &relative)
{
    std::string text;
    if (!readKernelFile(Root::Sys, relative, text))
        return std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

int readInt(const std::string &relative)
{
    const std::string text = readTrimmed(relative);
    std::uint64_t v = 0;
    // The limit keeps the value within int, and leaves -1 free as the one mark for unknown that
    // ProcessorTopology uses.
    return kyproc::parseUnsigned(text.data(), text.size(), &v) && v < 0x7fffffff ? int(v) : -1;
}

std::vector<HwmonChip> readChips()
{
    std::vector<HwmonChip> chips;
    for (const std::string &hwmon : listDirectory("class/hwmon", "hwmon")) {
        const std::string dir = "class/hwmon/" + hwmon;
        HwmonChip chip;
        chip.name = readTrimmed(dir + "/name");
        // Chips of other drivers are dropped here, so they take no place in the flat list or in
        // the pairing of chips with packages.
        if (chip.name != "coretemp" && chip.name != "k10temp")
            continue;
        for (const std::string &entry : listDirectory(dir, "temp")) {
            static const char kSuffix[] = "_label";
            const std::size_t s = sizeof kSuffix - 1;
            if (entry.size() <= s || entry.compare(entry.size() - s, s, kSuffix) != 0)
                continue;
            TemperatureSensor sensor;
            sensor.label = readTrimmed(dir + "/" + entry);
            // "temp2_label" leads to "temp2_input". Sensors are picked by label alone, so one
            // whose label is empty is left out.
            sensor.inputFile = dir + "/" + entry.substr(0, entry.size() - s) + "_input";
            if (!sensor.label.empty())
                chip.sensors.push_back(std::move(sensor));
        }
        // A chip without any labelled sensor is still kept: it counts when chips are paired with
        // packages in order, and dropping it would shift the later chips to the wrong package.
        chips.push_back(std::move(chip));
    }
    return chips;
}

std::vector<TemperatureSensor> readZones()
{
    std::vector<TemperatureSensor> zones;
    for (const std::string &zone : listDirectory("class/thermal", "thermal_zone")) {
        const std::string dir = "class/thermal/" + zone;
        TemperatureSensor sensor;
        sensor.label = readTrimmed(dir + "/type");
        sensor.inputFile = dir + "/temp";
        if (!sensor.label.empty())
            zones.push_back(std::move(sensor));
    }
    return zones;
}

ProcessorTopology readTopology(unsigned cpu, bool withL3)
{
    const std::string dir = "devices/system/cpu/cpu" + std::to_string(cpu);
    ProcessorTopology t;
    t.package = readInt(dir + "/topology/physical_package_id");
    t.core = readInt(dir + "/topology/core_id");
    // Only the k10temp rules use the L3 group, so without such a chip this file is not read for
    // each processor.
    if (withL3) {
        const std::string list = readTrimmed(dir + "/cache/index3/shared_cpu_list");
        unsigned count = 0, highest = 0;
        int lowest = -1;
        // Only the first range's start is kept. Both parsers must accept the list, else l3Group
        // stays -1, which turns off the Tccd split for the whole package.
        if (kyproc::forEachCpuRange(list.data(), list.size(), [&](unsigned lo, unsigned) {
                if (lowest < 0)
                    lowest = int(lo);
            }) && kyproc::parseCpuList(list.data(), list.size(), &count, &highest))
            t.l3Group = lowest;
    }
    return t;
}

} // namespace

std::vector<int> mapTemperatureSensors(const std::vector<ProcessorTopology> &cpus,
                                       const std::vector<HwmonChip> &chips,
                                       const std::vector<TemperatureSensor> &zones)
{
    std::vector<int> out(cpus.size(), -1);
    std::vector<int> chipBase; // each chip's first index in the flat list
    int flat = 0;
    for (const HwmonChip &chip : chips) {
        // Chips with 5 and 3 sensors get bases 0 and 5, and the zones start at 8.
        // TemperatureReader::refresh() builds m_inputs in this same order; the two must change
        // together.
        chipBase.push_back(flat);
        flat += int(chip.sensors.size());
    }
    const int zoneBase = flat;

    // The set makes the package ids unique and ascending. Positions in that order pair packages
    // with k10temp chips, unlabelled coretemp chips and x86_pkg_temp zones.
    std::set<int> packageSet;
    for (const ProcessorTopology &t : cpus) {
        if (t.package >= 0)
            packageSet.insert(t.package);
    }
    const std::vector<int> packages(packageSet.begin(), packageSet.end());

    // coretemp: the chip whose "Package id P" names the package.
    std::map<int, std::size_t> coretempOf;
    // k10temp: chips in order, paired with the packages in order.
    std::map<int, std::size_t> k10tempOf;
    std::size_t k10 = 0;
    std::vector<std::size_t> unlabelled; // coretemp before Sandy Bridge: no package sensor
    for (std::size_t c = 0; c < chips.size(); ++c) {
        if (chips[c].name == "coretemp") {
            long p = -1;
            // emplace() keeps the first entry, so if two chips name the same package the earlier
            // one speaks for it.
            if (packageSensor(chips[c], &p) >= 0)
                coretempOf.emplace(int(p), c);
            else
                unlabelled.push_back(c);
        } else if (chips[c].name == "k10temp" && k10 < packages.size()) {
            // With packages 0 and 2, the first k10temp chip gets 0 and the second gets 2; further
            // chips get none.
            k10tempOf.emplace(packages[k10++], c);
        }
    }
    // Those pair with the packages no labelled chip names, in order.
    std::size_t next = 0;
    // Has to wait until all chips are seen, as a labelled chip may come after an unlabelled one.
    // With packages 0 and 1 and a chip labelled "Package id 0", the unlabelled chip gets 1.
    for (int package : packages) {
        if (next < unlabelled.size() && coretempOf.find(package) == coretempOf.end())
            coretempOf.emplace(package, unlabelled[next++]);
    }

    for (std::size_t cpu = 0; cpu < cpus.size(); ++cpu) {
        const ProcessorTopology &t = cpus[cpu];
        if (t.package < 0)
            continue;
        const auto ct = coretempOf.find(t.package);
        if (ct != coretempOf.end()) {
            const HwmonChip &chip = chips[ct->second];
            int i = t.core >= 0 ? findLabel(chip, "Core " + std::to_string(t.core)) : -1;
            long unused = -1;
            if (i < 0)
                i = packageSensor(chip, &unused);
            if (i >= 0)
                out[cpu] = chipBase[ct->second] + i;
            // A package with a coretemp chip never falls through to k10temp, even if no sensor was
            // found; the thermal zones below may still serve it.
            continue;
        }
        const auto kt = k10tempOf.find(t.package);
        if (kt == k10tempOf.end())
            continue;
        const HwmonChip &chip = chips[kt->second];
        std::vector<std::pair<long, int>> ccds; // (number, sensor)
        for (std::size_t i = 0; i < chip.sensors.size(); ++i) {
            const long n = numberAfter(chip.sensors[i].label, "Tccd");
            if (n >= 0)
                ccds.emplace_back(n, int(i));
        }
        // Sensors come in the order of their file numbers, which need not be that of the Tccd
        // numbers, so they are sorted by the latter.
        std::sort(ccds.begin(), ccds.end());
        std::set<int> groups;
        bool allGrouped = true;
        for (const ProcessorTopology &o : cpus) {
            if (o.package == t.package) {
                // One processor with an unknown group spoils the split for the package, since a
                // missing group would shift the ranks of the others.
                allGrouped = allGrouped && o.l3Group >= 0;
                groups.insert(o.l3Group);
            }
        }
        int i = -1;
        // The empty check must come first, as it guards the modulo. groups holds at least t's own
        // group, so an even split means one or more groups per sensor and the divisor below is not
        // 0.
        if (!ccds.empty() && allGrouped && groups.size() % ccds.size() == 0) {
            // Groups {0, 4, 8, 12} over Tccd1 and Tccd2 make two groups per sensor: group 8 has
            // rank 2, and 2 / 2 = 1 picks Tccd2.
            const std::size_t rank = std::size_t(std::distance(groups.begin(), groups.find(t.l3Group)));
            i = ccds[rank / (groups.size() / ccds.size())].second;
        }
        if (i < 0)
            i = findLabel(chip, "Tdie");
        if (i < 0)
            i = findLabel(chip, "Tctl");
        if (i >= 0)
            out[cpu] = chipBase[kt->second] + i;
    }

    // Thermal zones for the processors no chip spoke for.
    std::vector<int> pkgZones;
    int firstCpuZone = -1;
    for (std::size_t z = 0; z < zones.size(); ++z) {
        if (zones[z].label == "x86_pkg_temp")
            pkgZones.push_back(int(z));
        // namesProcessor() accepts "x86_pkg_temp" too, so when those zones do not match the
        // packages in number, the first can still serve as the common fallback.
        if (firstCpuZone < 0 && namesProcessor(zones[z].label))
            firstCpuZone = int(z);
    }
    const bool byPackage = !pkgZones.empty() && pkgZones.size() == packages.size();
    for (std::size_t cpu = 0; cpu < cpus.size(); ++cpu) {
        if (out[cpu] >= 0)
            continue;
        int z = firstCpuZone;
        if (byPackage && cpus[cpu].package >= 0) {
            // The package is known to be in the sorted list, so lower_bound() gives its exact
            // position; byPackage guarantees a zone at that position.
            const std::size_t rank = std::size_t(
                std::lower_bound(packages.begin(), packages.end(), cpus[cpu].package) - packages.begin());
            z = pkgZones[rank];
        }
        if (z >= 0)
            out[cpu] = zoneBase + z;
    }
    return out;
}

bool parseMilliCelsius(const char *data, std::size_t len, int *milliCelsius)
{
    const char *p = data;
    const char *end = data + len;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    std::uint64_t v = 0;
    // A first bound of 190000 on the magnitude, before the sign is applied, keeps the conversion
    // and negation from overflowing. "-45000" passes here and fails the range check below, which
    // leaves *milliCelsius untouched.
    if (!kyproc::parseUnsigned(p, std::size_t(end - p), &v) || v > std::uint64_t(kMaxMilliCelsius) + 40000)
        return false;
    const long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (value < kMinMilliCelsius || value > kMaxMilliCelsius)
        return false;
    *milliCelsius = int(value);
    return true;
}

// m_count and m_roots can stay as they are: m_found alone makes the next refresh() find the layout
// again. Clearing m_values also empties the vector that refresh() returned by reference.
void TemperatureReader::reset()
{
    m_found = false;
    m_inputs.clear();
    m_source.clear();
    m_values.clear();
}

const std::vector<Temperature> &TemperatureReader::refresh(unsigned count)
{
    try {
        // Taken before sysfs is read, so a change of roots during the search leaves an older
        // generation stored and the next refresh searches again.
        const std::uint64_t roots = rootsGeneration();
        if (!m_found || count != m_count || roots != m_roots) {
            reset();
            m_roots = roots;
            const std::vector<HwmonChip> chips = readChips();
            const std::vector<TemperatureSensor> zones = readZones();
            const bool withL3 = std::any_of(chips.begin(), chips.end(),
                                            [](const HwmonChip &c) { return c.name == "k10temp"; });
            std::vector<ProcessorTopology> cpus;
            if (!chips.empty() || !zones.empty()) {
                for (unsigned cpu = 0; cpu < count; ++cpu)
                    cpus.push_back(readTopology(cpu, withL3));
            } else {
                // With no sensor at all the topology is not read; default entries still give one
                // result per processor, each unknown.
                cpus.resize(count);
            }
            m_source = mapTemperatureSensors(cpus, chips, zones);
            for (const HwmonChip &c : chips) {
                for (const TemperatureSensor &s : c.sensors)
                    m_inputs.push_back(s.inputFile);
            }
            for (const TemperatureSensor &s : zones)
                m_inputs.push_back(s.inputFile);
            // Set only once m_source and m_inputs are complete, so a search cut short by an
            // exception is not taken for a finished layout.
            m_found = true;
            m_count = count;
        }
        // Each mapped sensor read once, whatever the number of processors
        // it speaks for.
        std::map<int, Temperature> read;
        // Sets each processor back to unknown first, so a value from the previous refresh cannot
        // linger when its sensor fails.
        m_values.assign(m_source.size(), Temperature());
        for (std::size_t cpu = 0; cpu < m_source.size(); ++cpu) {
            const int s = m_source[cpu];
            if (s < 0)
                continue;
            auto it = read.find(s);
            // A failed read is stored as well, so a sensor shared by many processors is not tried
            // again for each of them.
            if (it == read.end()) {
                Temperature t;
                std::string text;
                t.known = readKernelFile(Root::Sys, m_inputs[std::size_t(s)], text)
                    && parseMilliCelsius(text.data(), text.size(), &t.milliCelsius);
                it = read.emplace(s, t).first;
            }
            m_values[cpu] = it->second;
        }
    } catch (const std::bad_alloc &) {
        // Out of memory gives an empty vector rather than count entries, so callers must check its
        // size; the next refresh starts with a new search.
        reset();
    }
    return m_values;
}

} // namespace kysys
