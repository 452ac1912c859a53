// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One host_processor_info (+ vm_deallocate) against the floor: a bare
// reread of /proc/stat from offset 0 into a buffer, i.e. the kernel's own
// cost of making the text. The final line gives the ratio (target: at most
// 1.25). The same on the 1024-CPU fixture, also per CPU. And the task and
// thread counts as a multiple of one CPU sample (target: at most 10), with
// the way they were counted before (every <pid>/stat opened, read and
// parsed) for comparison.
//
//   bench_sysquery [--benchmark_min_time=1] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kybench.h"
#include "kybenchcpusample.h"
#include "kyprocparse_p.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

namespace {

const std::string kFixture1024 = std::string(KY_FIXTURES_DIR) + "/stats/cpu1024";

void BM_Floor_ProcStatReread(benchmark::State &state) { kyRereadLoop(state, "/proc/stat"); }

void BM_HostProcessorInfo_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    natural_t cpus = 0;
    kyCpuSampleLoop(state, &cpus);
    state.counters["cpus"] = cpus;
}

void BM_Floor_Fixture1024Reread(benchmark::State &state)
{
    kyRereadLoop(state, kFixture1024 + "/proc/stat");
    state.counters["per_cpu"] = benchmark::Counter(1024, benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void BM_HostProcessorInfo_Fixture1024(benchmark::State &state)
{
    KySetSystemRoots((kFixture1024 + "/proc").c_str(), (kFixture1024 + "/sys").c_str());
    natural_t cpus = 0;
    kyCpuSampleLoop(state, &cpus);
    KySetSystemRoots(nullptr, nullptr);
    state.counters["cpus"] = cpus;
    state.counters["per_cpu"] = benchmark::Counter(cpus, benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void BM_ParseProcStat_Fixture1024(benchmark::State &state)
{
    std::vector<char> text;
    {
        const int fd = ::open((kFixture1024 + "/proc/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("no fixture");
            return;
        }
        text.resize(1 << 20);
        const ssize_t n = ::read(fd, text.data(), text.size());
        ::close(fd);
        text.resize(n > 0 ? std::size_t(n) : 0);
    }
    std::vector<kyproc::StatCpuLine> lines;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kyproc::parseProcStat(text.data(), text.size(), lines));
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["per_cpu"] = benchmark::Counter(1024, benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void BM_Tasks_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    processor_set_name_t set = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &set);
    processor_set_load_info info = {0, 0, 0, 0};
    for (auto _ : state) {
        mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
        if (kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO,
                                            reinterpret_cast<processor_set_info_t>(&info), &n) != KERN_SUCCESS) {
            state.SkipWithError("processor_set_statistics failed");
            break;
        }
        benchmark::DoNotOptimize(info);
    }
    state.counters["tasks"] = info.task_count;
}

// The former way: every process's stat file opened, read and parsed.
void BM_Tasks_StatFiles_Live(benchmark::State &state)
{
    std::vector<char> buf(4096);
    std::uint64_t tasks = 0;
    for (auto _ : state) {
        tasks = 0;
        std::uint64_t threads = 0;
        kyReadEveryPidStat("/proc", buf, [&](const char *data, std::size_t length) {
            std::uint64_t t = 0;
            if (kyproc::parsePidStatThreads(data, length, &t)) {
                ++tasks;
                threads += t;
            }
        });
        benchmark::DoNotOptimize(threads);
    }
    state.counters["tasks"] = double(tasks);
}

BENCHMARK(BM_Floor_ProcStatReread);
BENCHMARK(BM_HostProcessorInfo_Live);
BENCHMARK(BM_Floor_Fixture1024Reread);
BENCHMARK(BM_HostProcessorInfo_Fixture1024);
BENCHMARK(BM_ParseProcStat_Fixture1024);
BENCHMARK(BM_Tasks_Live);
BENCHMARK(BM_Tasks_StatFiles_Live);

} // namespace

int main(int argc, char **argv)
{
    KyRatioReporter reporter;
    if (!kyRunRatioBenchmarks(argc, argv, reporter))
        return 1;
    reporter.printRatio("live: host_processor_info", "BM_HostProcessorInfo_Live", "BM_Floor_ProcStatReread", 1.25);
    // Not a target: the fixture is a regular file, so its "floor" is a page
    // cache copy with no kernel text to make; the per_cpu column is the figure.
    reporter.printRatio("1024-CPU fixture (regular file): host_processor_info",
                        "BM_HostProcessorInfo_Fixture1024", "BM_Floor_Fixture1024Reread", 0);
    // Here the "floor" is one CPU sample.
    reporter.printRatio("tasks and threads / CPU sample", "BM_Tasks_Live", "BM_HostProcessorInfo_Live", 10);
    reporter.printRatio("same, from stat files (before)", "BM_Tasks_StatFiles_Live", "BM_HostProcessorInfo_Live", 0);
    return 0;
}
