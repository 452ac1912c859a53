// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Pieces the benchmarks that set a cost against a floor have in common: the
// floor loop itself and a reporter that turns the table into ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

struct KyNoHook {
    void operator()() const {}
};

// The floor: the whole file at path reread from offset 0 through a
// descriptor kept open, the least any sampler of that file has to do. One
// pread does it: 1 MiB holds /proc/stat whole even on large machines, and
// the kernel makes the text afresh on every read at offset 0.
// started runs just before the timed loop and stopped just after it, for
// what must watch the loop and nothing else (allocation counts); the
// descriptor and the buffer are already there by then.
template <typename Started = KyNoHook, typename Stopped = KyNoHook>
inline void kyRereadLoop(benchmark::State &state, const std::string &path, Started started = Started(),
                         Stopped stopped = Stopped())
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open the file to reread");
        return;
    }
    std::vector<char> buffer(1 << 20);
    started();
    for (auto _ : state) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), 0);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    stopped();
    ::close(fd);
}

// The bare reading of every process's stat file under procRoot: the
// directory listed, each <pid>/stat opened, read once into buf and closed,
// with nothing checked; each(data, length) sees what was read. What any
// per-process reader costs at least.
template <typename Each>
inline void kyReadEveryPidStat(const char *procRoot, std::vector<char> &buf, Each each)
{
    DIR *dir = ::opendir(procRoot);
    if (!dir)
        return;
    while (struct dirent *e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string path = std::string(e->d_name) + "/stat";
        const int fd = ::openat(::dirfd(dir), path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), 0);
        ::close(fd);
        if (n > 0)
            each(buf.data(), std::size_t(n));
    }
    ::closedir(dir);
}

// Prints the table as usual and keeps each benchmark's real time per
// iteration, so that once everything has run a sample can be set against
// its floor. The median is the figure: one run slowed by the rest of the
// machine moves a mean but not a median. With --benchmark_repetitions the
// "median" aggregate is taken as it is, so the ratios still come out under
// --benchmark_report_aggregates_only, where no single run is reported.
class KyRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when either benchmark did not run (filtered out, or skipped).
    double ratio(const char *sampleName, const char *floorName) const
    {
        const double s = median(sampleName), f = median(floorName);
        return s > 0 && f > 0 ? s / f : 0;
    }

    // Silent when there is no ratio, so a filtered run prints only what it
    // measured. A target of 0 marks a ratio that is shown but not aimed at.
    void printRatio(const char *label, const char *sampleName, const char *floorName, double target) const
    {
        const double r = ratio(sampleName, floorName);
        if (r == 0)
            return;
        if (target > 0)
            std::printf("%-28s %.2f x the floor (goal <= %.2f)\n", label, r, target);
        else
            std::printf("%-28s %.2f x the floor\n", label, r);
    }

private:
    double median(const std::string &name) const
    {
        const auto aggregate = m_medians.find(name);
        if (aggregate != m_medians.end())
            return aggregate->second;
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return 0;
        std::vector<double> v = found->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

// main() for the ratio programs, up to the ratios: false when the command
// line holds something Google Benchmark does not know (it has said what).
inline bool kyRunRatioBenchmarks(int &argc, char **argv, KyRatioReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The table goes out through std::cout and the ratios through stdio;
    // the whole table first.
    std::cout.flush();
    std::printf("\n");
    return true;
}
