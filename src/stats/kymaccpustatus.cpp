// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The sampler: tick snapshots and their differences as ratios, and the
// processor and system texts.
#include "kymaccpustatus.h"

#include "kymaccpustatus_p.h"
#include "kysamplerinterval_p.h"
#include "kysysquery_p.h"
#include "kyusagemath_p.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale.h>

using namespace kysys;

namespace {

// The texts are read by programs as well as people, so they always use a
// full stop: once the host has a QApplication, libc follows the user's
// locale and "%.2f" would print "2,45" under, say, German settings. The
// "C" locale is switched in for this thread only, around the one call.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

__attribute__((format(printf, 2, 3)))
void formatText(std::string &out, const char *format, ...)
{
    char buffer[512];
    const locale_t c = cLocale();
    const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);

    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    if (previous)
        uselocale(previous);
    out.assign(written < 0 ? "" : buffer);
}

// Up to 1 GHz the text is whole megahertz, truncated; above it gigahertz
// with two decimals.
void formatSpeed(std::string &out, std::int64_t hz)
{
    if (hz < 1000000001)
        formatText(out, "%lldMHz", static_cast<long long>(hz / 1000000));
    else
        formatText(out, "%.2lfGHz", static_cast<double>(hz) / 1e9);
}

void readSpeedText(std::string &out)
{
    int name[2] = {CTL_HW, HW_CPU_FREQ};
    int hz = 0;
    std::size_t len = sizeof hz;
    errno = 0;
    if (kysys::sysctl(name, 2, &hz, &len, nullptr, 0) == 0) {
        formatSpeed(out, hz);
        return;
    }
    // Today's processors run above the 2^31 Hz a 32-bit int holds; the
    // query says so with ENOMEM, and the full value comes in 64 bits.
    if (errno == ENOMEM) {
        std::uint64_t wide = 0;
        len = sizeof wide;
        if (kysys::sysctl(name, 2, &wide, &len, nullptr, 0) == 0 && len == sizeof wide
            && wide <= static_cast<std::uint64_t>(INT64_MAX)) {
            formatSpeed(out, static_cast<std::int64_t>(wide));
            return;
        }
    }
    out = kNoInfoErrorMessage;
}

struct TickDeltas {
    std::uint64_t user, system, idle, nice;
};

CpuStatusOfAllProcs ratios(const TickDeltas &d)
{
    const kyusage::LoadRatios r = kyusage::loadRatios(d.user, d.system, d.idle, d.nice);
    return CpuStatusOfAllProcs{r.system, r.user, r.nice, r.systemNoNice, r.userNoNice};
}

std::size_t snapshotBytes(natural_t n)
{
    return std::size_t(n) * CPU_STATE_MAX * sizeof(natural_t);
}

// A tick reading and the roots it came through. The roots generation is
// asked on both sides of the reading: when KySetSystemRoots came between,
// the reading may be either machine's, so it is marked as through no roots
// at all and the next reading becomes a fresh baseline.
kern_return_t readTicks(host_t host, natural_t *count, processor_info_array_t *info,
                        mach_msg_type_number_t *infoCount, std::uint64_t *roots)
{
    const std::uint64_t before = kysys::rootsGeneration();
    const kern_return_t kr = kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, count, info, infoCount);
    *roots = kysys::rootsGeneration() == before ? before : 0;
    return kr;
}

} // namespace

KyMacCpuStatus::KyMacCpuStatus()
    : m_cpuName(),
      m_cpuSpeed(),
      m_host(0),
      m_processorSet(0),
      m_lastTicks(nullptr),
      d(new KyMacCpuStatusPrivate)
{
    m_cpuName = "Unknown";
    readSpeedText(m_cpuSpeed);

    m_host = kysys::mach_host_self();
    kysys::processor_set_default(m_host, &m_processorSet);
    std::cout << "m_processorSet " << m_processorSet << std::endl;

    natural_t count = 0;
    processor_info_array_t info = nullptr;
    mach_msg_type_number_t infoCount = 0;
    std::uint64_t roots = 0;
    if (readTicks(m_host, &count, &info, &infoCount, &roots) != KERN_SUCCESS)
        return; // the first good reading becomes the baseline

    // Never trust the count beyond what the array holds.
    const natural_t n = count < infoCount / CPU_STATE_MAX ? count : infoCount / CPU_STATE_MAX;
    if (n > 0) {
        m_lastTicks = static_cast<natural_t *>(std::malloc(snapshotBytes(n)));
        if (m_lastTicks) {
            std::memcpy(m_lastTicks, info, n * CPU_STATE_MAX * sizeof(natural_t));
            d->lastCount = n;
            d->roots = roots;
            d->interval.keepModes(kysys::processorModeTicks(info), n);
        }
    }
    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(info),
                         infoCount * sizeof(natural_t));
}

KyMacCpuStatus::~KyMacCpuStatus()
{
    std::free(m_lastTicks);
    m_lastTicks = nullptr;
}

void KyMacCpuStatus::currentLoad(std::vector<CpuStatusOfAllProcs> &loads, bool allProcs)
{
    natural_t count = 0;
    processor_info_array_t info = nullptr;
    mach_msg_type_number_t infoCount = 0;
    std::uint64_t roots = 0;
    if (readTicks(m_host, &count, &info, &infoCount, &roots) != KERN_SUCCESS)
        return;

    const natural_t n = count < infoCount / CPU_STATE_MAX ? count : infoCount / CPU_STATE_MAX;
    const natural_t *ticks = reinterpret_cast<const natural_t *>(info);

    // A reading through other roots than the snapshot's is another machine
    // (or the same one afresh): no counter of it is a difference over this
    // interval, so all of it becomes the baseline and reads as idle once.
    natural_t &lastCount = d->lastCount;
    if (lastCount > 0 && (d->roots != roots || roots == 0))
        lastCount = 0;

    // Processors that came online since the snapshot was taken have no
    // baseline yet: they read as idle this once and are measured from now.
    natural_t known = lastCount < n ? lastCount : n;
    if (n > lastCount) {
        void *grown = std::realloc(m_lastTicks, snapshotBytes(n));
        if (grown) {
            m_lastTicks = static_cast<natural_t *>(grown);
            std::memcpy(m_lastTicks + lastCount * CPU_STATE_MAX, ticks + lastCount * CPU_STATE_MAX,
                        (n - lastCount) * CPU_STATE_MAX * sizeof(natural_t));
            lastCount = n;
        }
    }

    TickDeltas total = {0, 0, 0, 0};
    for (natural_t i = 0; i < n; ++i) {
        // Modulo 2^32, so a counter that wrapped once still gives its
        // difference; one that jumped by 2^31 or more adds nothing.
        natural_t user = 0, system = 0, idle = 0, nice = 0;
        if (i < known) {
            const natural_t *now = ticks + i * CPU_STATE_MAX;
            const natural_t *then = m_lastTicks + i * CPU_STATE_MAX;
            user = kyusage::tickDelta(now[CPU_STATE_USER], then[CPU_STATE_USER]);
            system = kyusage::tickDelta(now[CPU_STATE_SYSTEM], then[CPU_STATE_SYSTEM]);
            idle = kyusage::tickDelta(now[CPU_STATE_IDLE], then[CPU_STATE_IDLE]);
            nice = kyusage::tickDelta(now[CPU_STATE_NICE], then[CPU_STATE_NICE]);
        }
        if (allProcs) {
            total.user += user;
            total.system += system;
            total.idle += idle;
            total.nice += nice;
        } else {
            loads.push_back(ratios(TickDeltas{user, system, idle, nice}));
        }
    }
    if (allProcs)
        loads.push_back(ratios(total));

    d->interval.record(ticks, m_lastTicks, known, n, kysys::processorModeTicks(info));

    // Processors missing from this reading keep their counters, so they
    // are measured correctly once they are reported again.
    if (known > 0)
        std::memcpy(m_lastTicks, ticks, known * CPU_STATE_MAX * sizeof(natural_t));
    d->roots = roots;

    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(info),
                         infoCount * sizeof(natural_t));
}

void KyMacCpuStatus::getCpuName(std::string &name)
{
    name = m_cpuName;
}

void KyMacCpuStatus::getCpuSpeed(std::string &speed)
{
    speed = m_cpuSpeed;
}

void KyMacCpuStatus::_cpuPrettyName(std::string &name)
{
    name = "need carbon framewor()";
}

void KyMacCpuStatus::loadAverage(std::string &text)
{
    // A short answer leaves zeros in the missing places, never garbage.
    double loads[3] = {0.0, 0.0, 0.0};
    if (kysys::getloadavg(loads, 3) < 0) {
        text = kNoInfoErrorMessage;
        return;
    }
    // Single precision first, as the kernel's own figures are; 1.2345 then
    // reads 1.235 rather than 1.234.
    formatText(text, "%.3f, %.3f, %.3f", static_cast<double>(static_cast<float>(loads[0])),
               static_cast<double>(static_cast<float>(loads[1])),
               static_cast<double>(static_cast<float>(loads[2])));
}

void KyMacCpuStatus::currentProcessorTasks(std::string &text)
{
    processor_set_load_info info = {0, 0, 0, 0};
    mach_msg_type_number_t count = PROCESSOR_SET_LOAD_INFO_COUNT;
    if (kysys::processor_set_statistics(m_processorSet, PROCESSOR_SET_LOAD_INFO,
                                        reinterpret_cast<processor_set_info_t>(&info), &count)
        != KERN_SUCCESS) {
        text = "No info available";
        return;
    }
    formatText(text, "%d tasks %d threads", info.task_count, info.thread_count);
}
