// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Processor ticks and the processor set: reading /proc/stat and sysfs'
// present list into per-processor counters, the hotplug rules (who gets a
// cell, who counts from when), and the counter arrays handed to callers.
#include "kysyslayer_p.h"
#include "kysysquery_p.h"
#include "kyusagemath_p.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace kysys {

namespace {

// /proc/stat's columns are the kernel's modes in order, and the Mach
// states are the meter's, so the folding is the shared one.
static_assert(int(kyproc::StatUser) == kyusage::ModeUser && int(kyproc::StatSteal) == kyusage::ModeSteal
                  && int(kyproc::StatFieldCount) == kyusage::ModeCount,
              "stat fields in mode order");
static_assert(int(CPU_STATE_USER) == kyusage::StateUser && int(CPU_STATE_SYSTEM) == kyusage::StateSystem
                  && int(CPU_STATE_IDLE) == kyusage::StateIdle && int(CPU_STATE_NICE) == kyusage::StateNice,
              "Mach states in the meter's order");

constexpr int stateOfField(int f) { return kyusage::stateOfMode(kyusage::Mode(f)); }

static_assert(kPerProcessorModeWords == std::size_t(kyproc::StatFieldCount) + 1, "modes, then columns");

} // namespace

SystemLayer::SystemLayer(const char *procRoot, const char *sysRoot)
{
    setRoots(procRoot, sysRoot);
}

SystemLayer::~SystemLayer()
{
    for (const ArrayOut &out : m_arraysOut)
        std::free(out.array);
}

void SystemLayer::setRoots(const char *procRoot, const char *sysRoot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_procRoot = (procRoot && *procRoot) ? procRoot : "/proc";
    m_sysRoot = (sysRoot && *sysRoot) ? sysRoot : "/sys";
    ++m_roots;
    m_stat.setPath(m_procRoot + "/stat");
    m_present.setPath(m_sysRoot + "/devices/system/cpu/present");
    m_loadavg.setPath(m_procRoot + "/loadavg");
    m_cpus.clear();
    m_lines.clear();
    m_generation = 0;
    m_processors = ProcessorSet();
    m_tasksKept = TasksKey();
}

std::uint64_t SystemLayer::rootsGeneration()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_roots;
}

// The list is short; it is read into a buffer of its own, since the shared
// one may hold /proc/stat's text at this point. No sane list comes near
// 256 bytes. False when the file is missing, empty or malformed.
bool SystemLayer::readPresent(unsigned *highest)
{
    const long got = m_present.read(m_presentBuffer, 255);
    if (got < 0)
        return false;
    unsigned count = 0, high = 0;
    if (!kyproc::parseCpuList(m_presentBuffer.data(), static_cast<std::size_t>(got), &count, &high)
        || high >= kMaxCpus)
        return false;
    *highest = high;
    return true;
}

// Reads and parses /proc/stat into m_lines. False (errno set) on failure.
bool SystemLayer::readStatLines()
{
    try {
        const long n = m_stat.read(m_buffer);
        if (n < 0)
            return false;
        if (!kyproc::parseProcStat(m_buffer.data(), static_cast<std::size_t>(n), m_lines)) {
            errno = n == 0 ? ENODATA : EINVAL;
            return false;
        }
        return true;
    } catch (const std::bad_alloc &) {
        m_lines.clear();
        errno = ENOMEM;
        return false;
    }
}

// The count for HW_NCPU and for a reading alike. rereadPresent takes the
// list afresh and keeps what it gave; otherwise the one kept from its last
// read stands, so both queries answer from the list as they last saw it.
// With haveLines the caller has just parsed /proc/stat into m_lines.
bool SystemLayer::countNow(bool haveLines, bool rereadPresent, unsigned *n)
{
    if (rereadPresent) {
        unsigned highest = 0;
        const bool ok = readPresent(&highest);
        m_processors.presentRead(ok, highest);
    }
    if (m_processors.present != 0) {
        *n = m_processors.present;
        return true;
    }
    if (!haveLines && !readStatLines())
        return false;
    unsigned highest = 0;
    for (const kyproc::StatCpuLine &line : m_lines)
        highest = std::max(highest, line.cpu);
    if (highest >= kMaxCpus) {
        errno = EINVAL;
        return false;
    }
    *n = m_processors.count(highest);
    return true;
}

bool SystemLayer::processorCount(unsigned *n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Always afresh: a caller asking for the count wants the list as it is
    // now, and the sample after it then answers from the same list.
    return countNow(false, true, n);
}

// Fills m_listing with the distinct processors of m_lines, ascending. The
// kernel prints them in order, so the sort is for hand-made files.
void SystemLayer::collectListing()
{
    m_listing.clear();
    bool ascending = true;
    for (const kyproc::StatCpuLine &line : m_lines) {
        if (!m_listing.empty() && line.cpu <= m_listing.back())
            ascending = false;
        m_listing.push_back(line.cpu);
    }
    if (!ascending) {
        std::sort(m_listing.begin(), m_listing.end());
        m_listing.erase(std::unique(m_listing.begin(), m_listing.end()), m_listing.end());
    }
}

// A fresh array per reading, as the Mach contract has it: the caller owns
// it until vm_deallocate. The arrays out are listed, so that vm_deallocate
// frees only ours, once.
natural_t *SystemLayer::takeBlock(natural_t count)
{
    const std::size_t elements = std::size_t(count) * (CPU_STATE_MAX + kPerProcessorModeWords);
    if (m_arraysOut.size() == m_arraysOut.capacity()) {
        try {
            m_arraysOut.reserve(m_arraysOut.size() * 2 + 4);
        } catch (...) {
            return nullptr;
        }
    }
    natural_t *array = static_cast<natural_t *>(std::malloc(elements * sizeof(natural_t)));
    if (array)
        m_arraysOut.push_back(ArrayOut{array, count});
    return array;
}

kern_return_t SystemLayer::releaseTicks(natural_t *array)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = m_arraysOut.size(); i-- > 0;) {
        if (m_arraysOut[i].array == array) {
            std::free(array);
            m_arraysOut[i] = m_arraysOut.back();
            m_arraysOut.pop_back();
            return KERN_SUCCESS;
        }
    }
    return KERN_INVALID_ADDRESS; // not an array of ours: left alone
}

const natural_t *SystemLayer::modeTicks(const natural_t *array)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The newest array is the one asked for in the steady rhythm.
    for (std::size_t i = m_arraysOut.size(); i-- > 0;) {
        if (m_arraysOut[i].array == array)
            return array + std::size_t(m_arraysOut[i].count) * CPU_STATE_MAX;
    }
    return nullptr;
}

kern_return_t SystemLayer::readTicks(natural_t *count, processor_info_array_t *info,
                                     mach_msg_type_number_t *elementCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);

    if (!readStatLines())
        return KERN_FAILURE;
    try {
        collectListing();
    } catch (const std::bad_alloc &) {
        return KERN_RESOURCE_SHORTAGE;
    }
    unsigned n = 0;
    if (!countNow(true, m_processors.wantsPresent(m_listing), &n))
        return KERN_FAILURE;

    // Validate before changing anything: each listed processor once, and at
    // least one of the counted processors listed.
    if (m_cpus.size() < n) {
        try {
            m_cpus.resize(n, CpuState{{}, {}, {}, 0, 0, false});
        } catch (...) {
            return KERN_RESOURCE_SHORTAGE;
        }
    }
    const std::uint64_t generation = ++m_generation;
    bool anyListed = false;
    unsigned highest = 0;
    for (const kyproc::StatCpuLine &line : m_lines) {
        highest = std::max(highest, line.cpu);
        if (line.cpu >= n)
            continue; // not present (the lists disagree for a moment): not ours to show
        CpuState &cpu = m_cpus[line.cpu];
        if (cpu.generation == generation)
            return KERN_FAILURE; // the same processor listed twice
        cpu.generation = generation;
        anyListed = true;
    }
    m_processors.textSeen(highest);
    if (!anyListed)
        return KERN_FAILURE;

    const std::size_t elements = std::size_t(n) * CPU_STATE_MAX;
    natural_t *out = takeBlock(n);
    if (!out)
        return KERN_RESOURCE_SHORTAGE;

    for (const kyproc::StatCpuLine &line : m_lines) {
        if (line.cpu >= n)
            continue;
        CpuState &cpu = m_cpus[line.cpu];
        cpu.columns = line.columns;
        if (!cpu.seen) {
            // The first reading reports the kernel's counters as they are.
            // A processor that first appears later (it came online) starts
            // from 0 and counts from the next reading on: its counters since
            // boot are no difference over the caller's interval.
            for (int s = 0; s < CPU_STATE_MAX; ++s)
                cpu.ticks[s] = 0;
            for (int f = 0; f < kyproc::StatFieldCount; ++f) {
                cpu.modes[f] = m_processors.anyReading ? 0 : line.fields[f];
                cpu.ticks[stateOfField(f)] += cpu.modes[f];
                cpu.last[f] = line.fields[f];
            }
            cpu.seen = true;
            continue;
        }
        for (int f = 0; f < kyproc::StatFieldCount; ++f) {
            // A field that stepped back (idle and iowait on tickless
            // kernels; every field after a CPU came back online) adds
            // nothing this time and counts on from its new value.
            const std::uint64_t delta = kyusage::counterDelta(line.fields[f], cpu.last[f]);
            cpu.ticks[stateOfField(f)] += delta;
            cpu.modes[f] += delta;
            cpu.last[f] = line.fields[f];
        }
    }
    natural_t *const modes = out + elements;
    for (unsigned i = 0; i < n; ++i) {
        const CpuState &cpu = m_cpus[i];
        for (int s = 0; s < CPU_STATE_MAX; ++s)
            out[std::size_t(i) * CPU_STATE_MAX + s] = static_cast<natural_t>(cpu.ticks[s]);
        natural_t *m = modes + std::size_t(i) * kPerProcessorModeWords;
        for (int f = 0; f < kyproc::StatFieldCount; ++f)
            m[f] = static_cast<natural_t>(cpu.modes[f]);
        m[kyproc::StatFieldCount] = cpu.seen ? cpu.columns : 0;
    }

    m_processors.readingTaken(m_listing);
    *count = n;
    *info = reinterpret_cast<processor_info_array_t>(out);
    *elementCount = static_cast<mach_msg_type_number_t>(elements);
    return KERN_SUCCESS;
}

} // namespace kysys
