// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The container readers' parsers: a /proc/<pid>/cgroup text and a
// mountinfo text (the input split at its first NUL byte) located into a
// cgroup directory, and the whole input as a quota, a usage, a status
// file's affinity list and a temperature.
#include <cstring>
#include <string>
#include <vector>

#include "kycgroupcpu_p.h"
#include "kyfuzz.h"
#include "kyprocessorscope_p.h"
#include "kytemperature_p.h"

namespace {

bool hasDotDot(const std::string &path)
{
    return path == ".." || path.compare(0, 3, "../") == 0 || path.find("/../") != std::string::npos
        || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const char *nul = static_cast<const char *>(std::memchr(text, 0, size));
    const std::size_t first = nul ? std::size_t(nul - text) : size;
    const char *second = nul ? nul + 1 : text + size;

    std::vector<kysys::CgroupLine> lines;
    std::vector<kysys::CgroupMount> mounts;
    if (kysys::parseProcCgroup(text, first, lines)) {
        for (const kysys::CgroupLine &l : lines)
            KY_FUZZ_CHECK(!l.path.empty() && l.path[0] == '/');
    }
    kysys::parseCgroupMounts(second, std::size_t(text + size - second), mounts);
    kysys::CgroupCpuPlace place;
    if (kysys::locateCgroupCpu(lines, mounts, &place)) {
        KY_FUZZ_CHECK(place.version == 1 || place.version == 2);
        // Nothing found may lead out of the sysfs root.
        KY_FUZZ_CHECK(!hasDotDot(place.quotaMount) && !hasDotDot(place.usageMount));
        std::string dir;
        KY_FUZZ_CHECK(kysys::cgroupDirectory(place.quotaMount, place.quotaRoot, place.quotaPath, &dir));
        KY_FUZZ_CHECK(!hasDotDot(dir) && dir.compare(0, place.quotaMount.size(), place.quotaMount) == 0);
    }

    kysys::CpuQuota quota;
    if (kysys::parseCpuMax(text, size, &quota) == kysys::QuotaText::Limited)
        KY_FUZZ_CHECK(quota.quotaUsec > 0 && quota.periodUsec > 0);
    std::uint64_t ns = 0;
    if (kysys::parseCpuStatUsage(text, size, &ns))
        KY_FUZZ_CHECK(ns % 1000 == 0);
    std::string allowed;
    std::vector<unsigned> cpus;
    if (kysys::parseCpusAllowedList(text, size, &allowed) && kysys::scopeProcessors(allowed, allowed, cpus)) {
        for (std::size_t i = 1; i < cpus.size(); ++i)
            KY_FUZZ_CHECK(cpus[i - 1] < cpus[i]);
    }
    int milli = 0;
    if (kysys::parseMilliCelsius(text, size, &milli))
        KY_FUZZ_CHECK(milli >= -40000 && milli <= 150000);
    return 0;
}
