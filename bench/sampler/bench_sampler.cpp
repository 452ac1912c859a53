// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What one currentLoad costs next to what it cannot avoid: rereading
// /proc/stat. Measured on the live machine and on a 1024-processor fixture,
// with every heap allocation made inside the timed loops counted. At the
// end the ratio of each sample to its floor is printed (goal: 1.3 or less).
//
// Fairer figures on a busy machine:
//   bench_sampler --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kybench.h"
#include "kymaccpustatus.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

// ---- allocation counting ------------------------------------------------
// The executable's malloc family stands in front of glibc's for every
// library in the process, so operator new and the library's own calls are
// seen too. Sanitizers bring their own allocator; there the count is off.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define KY_COUNT_ALLOCATIONS 1
static bool g_counting = false;
static long g_allocations = 0;

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t n)
{
    if (g_counting)
        ++g_allocations;
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t n)
{
    if (g_counting)
        ++g_allocations;
    return __libc_realloc(p, n);
}
void free(void *p)
{
    __libc_free(p);
}
}
#endif

namespace {

void startCounting()
{
#ifdef KY_COUNT_ALLOCATIONS
    g_allocations = 0;
    g_counting = true;
#endif
}

void reportAllocations(benchmark::State &state)
{
#ifdef KY_COUNT_ALLOCATIONS
    g_counting = false;
    state.counters["allocs"] = static_cast<double>(g_allocations);
#else
    state.counters["allocs"] = -1; // not counted in this build
#endif
}

// ---- machines -----------------------------------------------------------

struct Machine {
    std::string proc, sys; // empty: the live machine
};

// The 1024-processor fixture from the tree, or one written to a temporary
// directory when the tree does not hold it.
const Machine &bigMachine()
{
    static Machine m = [] {
        const std::string tree = std::string(KY_FIXTURES_DIR) + "/stats/cpu1024";
        struct stat st;
        if (::stat((tree + "/proc/stat").c_str(), &st) == 0)
            return Machine{tree + "/proc", tree + "/sys"};

        char dir[] = "/tmp/kybench-XXXXXX";
        if (!::mkdtemp(dir)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        const std::string root = dir;
        ::mkdir((root + "/proc").c_str(), 0700);
        ::mkdir((root + "/sys").c_str(), 0700);
        ::mkdir((root + "/sys/devices").c_str(), 0700);
        ::mkdir((root + "/sys/devices/system").c_str(), 0700);
        ::mkdir((root + "/sys/devices/system/cpu").c_str(), 0700);
        std::string text = "cpu  0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < 1024; ++i)
            text += "cpu" + std::to_string(i) + " " + std::to_string(1000000 + i) + " " + std::to_string(i) + " "
                    + std::to_string(200000 + 3 * i) + " " + std::to_string(90000000 + 11 * i) + " 0 0 500 0 0 0\n";
        text += "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
        FILE *f = std::fopen((root + "/proc/stat").c_str(), "w");
        FILE *p = std::fopen((root + "/sys/devices/system/cpu/present").c_str(), "w");
        if (!f || !p) {
            std::perror("fixture");
            std::exit(1);
        }
        std::fputs(text.c_str(), f);
        std::fputs("0-1023\n", p);
        std::fclose(f);
        std::fclose(p);
        std::fprintf(stderr, "1024-processor fixture written to %s\n", dir);
        return Machine{root + "/proc", root + "/sys"};
    }();
    return m;
}

const Machine &liveMachine()
{
    static const Machine m;
    return m;
}

void use(const Machine &m)
{
    KySetSystemRoots(m.proc.empty() ? nullptr : m.proc.c_str(), m.sys.empty() ? nullptr : m.sys.c_str());
}

// ---- benchmarks ---------------------------------------------------------

// The floor: the whole file reread from offset 0 through a descriptor kept
// open, the least any sampler of this file has to do.
void rereadFloor(benchmark::State &state, const Machine &m)
{
    const std::string path = (m.proc.empty() ? std::string("/proc") : m.proc) + "/stat";
    kyRereadLoop(state, path, startCounting, [&state] { reportAllocations(state); });
}

void sample(benchmark::State &state, const Machine &m)
{
    use(m);
    // Its construction line would land in the middle of the table.
    std::streambuf *const console = std::cout.rdbuf(nullptr);
    KyMacCpuStatus sampler;
    std::cout.rdbuf(console);
    std::vector<CpuStatusOfAllProcs> loads;
    // Let the vector and the query layer reach their steady size first.
    sampler.currentLoad(loads, false);
    loads.clear();
    sampler.currentLoad(loads, false);
    const std::size_t processors = loads.size();
    if (processors == 0) {
        state.SkipWithError("no processors read");
        return;
    }

    startCounting();
    for (auto _ : state) {
        loads.clear();
        sampler.currentLoad(loads, false);
        benchmark::DoNotOptimize(loads.data());
    }
    reportAllocations(state);
    state.counters["cpus"] = static_cast<double>(processors);
    use(Machine());
}

// The query layer alone (reread, parse, map), to tell its share of a sample
// from the sampler's own.
void layerOnly(benchmark::State &state, const Machine &m)
{
    use(m);
    using namespace kysys;
    const host_t host = kysys::mach_host_self();
    startCounting();
    for (auto _ : state) {
        natural_t count = 0;
        processor_info_array_t info = nullptr;
        mach_msg_type_number_t infoCount = 0;
        if (kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &info, &infoCount) == KERN_SUCCESS)
            kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(info),
                                 infoCount * sizeof(natural_t));
        benchmark::DoNotOptimize(info);
    }
    reportAllocations(state);
    use(Machine());
}

void BM_StatReread_Live(benchmark::State &state) { rereadFloor(state, liveMachine()); }
void BM_CurrentLoad_Live(benchmark::State &state) { sample(state, liveMachine()); }
void BM_LayerOnly_Live(benchmark::State &state) { layerOnly(state, liveMachine()); }
void BM_LayerOnly_1024(benchmark::State &state) { layerOnly(state, bigMachine()); }
void BM_StatReread_1024(benchmark::State &state) { rereadFloor(state, bigMachine()); }
void BM_CurrentLoad_1024(benchmark::State &state) { sample(state, bigMachine()); }

BENCHMARK(BM_StatReread_Live);
BENCHMARK(BM_LayerOnly_Live);
BENCHMARK(BM_CurrentLoad_Live);
BENCHMARK(BM_StatReread_1024);
BENCHMARK(BM_LayerOnly_1024);
BENCHMARK(BM_CurrentLoad_1024);

} // namespace

int main(int argc, char **argv)
{
    KyRatioReporter reporter;
    if (!kyRunRatioBenchmarks(argc, argv, reporter))
        return 1;
    reporter.printRatio("currentLoad, live machine:", "BM_CurrentLoad_Live", "BM_StatReread_Live", 1.30);
    // Not a target: the fixture is a regular file, whose reread is a page
    // cache copy with no kernel text to make; the time per call is the figure.
    reporter.printRatio("currentLoad, 1024 CPUs:", "BM_CurrentLoad_1024", "BM_StatReread_1024", 0);
    std::printf("(the split: the query layer alone is %.2f x and %.2f x its floor)\n",
                reporter.ratio("BM_LayerOnly_Live", "BM_StatReread_Live"),
                reporter.ratio("BM_LayerOnly_1024", "BM_StatReread_1024"));
    return 0;
}
