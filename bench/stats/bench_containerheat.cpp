// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the quota share and the temperatures add to a refresh, each set
// against one CPU sample (host_processor_info on the live machine): the
// quota sampler on the live cgroup and on a cgroup v2 tree four levels
// deep with the quota at the top (the longest walk), the temperature
// reader's refresh on the AMD desktop fixture (24 processors, two sensors
// reread) and its first refresh there (the layout found).
//
//   bench_containerheat [--benchmark_min_time=1] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "kybench.h"
#include "kybenchcpusample.h"
#include "kyquotasampler_p.h"
#include "kysystemroots.h"
#include "kytemperature_p.h"

using namespace kysys;

namespace {

const std::string kAmdDesktop = std::string(KY_FIXTURES_DIR) + "/stats/temperature/amd-desktop/sys";

void writeFile(const std::string &path, const std::string &text)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (FILE *f = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

void BM_CpuSample_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    kysys::natural_t cpus = 0;
    kyCpuSampleLoop(state, &cpus);
    state.counters["cpus"] = cpus;
}

void BM_QuotaSampler_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    QuotaSampler sampler;
    state.counters["limited"] = sampler.sample().limited ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample());
}

void BM_QuotaSampler_V2FourDeep(benchmark::State &state)
{
    char dir[] = "/tmp/kybench-cgroup-XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string root = dir;
    const std::string top = root + "/sys/fs/cgroup/kubepods.slice";
    writeFile(root + "/proc/self/cgroup", "0::/kubepods.slice/pod.slice/cri.scope/leaf\n");
    writeFile(root + "/proc/self/mountinfo",
              "29 24 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n");
    writeFile(top + "/cpu.max", "200000 100000\n");
    writeFile(top + "/cpu.stat", "usage_usec 1000\n");
    for (const char *level : {"/pod.slice", "/pod.slice/cri.scope", "/pod.slice/cri.scope/leaf"}) {
        writeFile(top + level + "/cpu.max", "max 100000\n");
        writeFile(top + level + "/cpu.stat", "usage_usec 10\n");
    }
    KySetSystemRoots((root + "/proc").c_str(), (root + "/sys").c_str());
    QuotaSampler sampler;
    state.counters["limited"] = sampler.sample().limited ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.sample());
    KySetSystemRoots(nullptr, nullptr);
    const std::string rm = "rm -rf '" + root + "'";
    if (std::system(rm.c_str()) != 0)
        state.SkipWithError("could not remove the tree");
}

void BM_Temperature_AmdDesktop(benchmark::State &state)
{
    KySetSystemRoots(nullptr, kAmdDesktop.c_str());
    TemperatureReader reader;
    state.counters["known_cpu0"] = reader.refresh(24)[0].known ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.refresh(24).data());
    KySetSystemRoots(nullptr, nullptr);
}

void BM_TemperatureLayout_AmdDesktop(benchmark::State &state)
{
    KySetSystemRoots(nullptr, kAmdDesktop.c_str());
    TemperatureReader reader;
    for (auto _ : state) {
        reader.reset();
        benchmark::DoNotOptimize(reader.refresh(24).data());
    }
    KySetSystemRoots(nullptr, nullptr);
}

void BM_Temperature_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    TemperatureReader reader;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.refresh(1).data());
}

} // namespace

BENCHMARK(BM_CpuSample_Live);
BENCHMARK(BM_QuotaSampler_Live);
BENCHMARK(BM_QuotaSampler_V2FourDeep);
BENCHMARK(BM_Temperature_AmdDesktop);
BENCHMARK(BM_TemperatureLayout_AmdDesktop);
BENCHMARK(BM_Temperature_Live);

int main(int argc, char **argv)
{
    KyRatioReporter reporter;
    if (!kyRunRatioBenchmarks(argc, argv, reporter))
        return 1;
    // Against one CPU sample. The fixture trees are regular files (no
    // kernel text made): their figures are a floor of the walk's cost.
    reporter.printRatio("quota sampler, live / CPU sample", "BM_QuotaSampler_Live", "BM_CpuSample_Live", 0);
    reporter.printRatio("quota sampler, v2 four deep / CPU sample", "BM_QuotaSampler_V2FourDeep",
                        "BM_CpuSample_Live", 0);
    reporter.printRatio("temperatures, 24 processors / CPU sample", "BM_Temperature_AmdDesktop",
                        "BM_CpuSample_Live", 0);
    reporter.printRatio("temperature layout, 24 processors / CPU sample", "BM_TemperatureLayout_AmdDesktop",
                        "BM_CpuSample_Live", 0);
    return 0;
}
