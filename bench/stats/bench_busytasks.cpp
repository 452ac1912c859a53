// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One walk of the busy-task reader (BusyTasks::sample), in CPU time per
// walk (target: under 5 ms for 1000 tasks):
// - Fixture1000_Steady: 1000 synthetic processes made at start in a
//   temporary directory, none of them busy: the walk's least, one stat
//   file read and parsed per process;
// - Fixture1000_Churn: two such trees of 1000 processes under different
//   pids, one in every tenth with 8 threads, swapped under the root before
//   each walk: every task is new and busy, names are made, the threads of
//   every process with threads are read up to the walk's thread budget
//   (the argument; 0 reads none);
//   the "kept" counters show the table holding one walk's tasks, no more;
// - Live: the machine's own procfs;
// - Live1000: the same with sleeping children started so that procfs
//   lists at least 1000 processes, the walk a shown tooltip makes on a
//   busy desktop;
// - Floor_Fixture1000, Floor_Live1000: the directory listed and each stat
//   file opened, read and closed with bare system calls, nothing parsed or
//   kept;
// - Floor_Live1000_HeldOpen: each stat file opened once beforehand and
//   only read again per walk, what a reader would cost that held a
//   descriptor per task; the walk does not, since a library that takes a
//   thousand of its host's descriptors can push the host past its limit
//   (often 1024) or past what select() can wait on.
//
// The floor is the part no reader of these files can avoid. On procfs the
// walk opens each file with openat2 kept beneath procfs (no stat before or
// after the open) and reads it with one read, so it costs the floor and
// the parse; on a tree elsewhere (the fixtures) the safe open's stat before
// and after the open remain, since such a tree may hold FIFOs and devices.
// Where system calls are dear (a small VM) the floor alone can take most
// of the 5 ms: compare the walk with it.
//
//   bench_busytasks [--benchmark_min_time=1] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kybench.h"
#include "kybusytasks_p.h"
#include "kysystemroots.h"

using kysys::BusyTasks;
namespace fs = std::filesystem;

namespace {

std::string statLine(unsigned pid, const char *comm, unsigned ticks, unsigned start, unsigned cpu, unsigned threads)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "%u (%s) S 1 %u %u 0 -1 4194560 100 0 0 0 %u %u 0 0 20 0 %u 0 %u 1000000 200 "
                  "0 0 0 0 0 0 0 0 0 0 0 0 0 0 %u 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
                  pid, comm, pid, pid, ticks, ticks / 4, threads, start, cpu);
    return line;
}

void writeText(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// 1000 processes from firstPid on; with threaded, every tenth has 8 threads.
void makeTree(const fs::path &root, unsigned firstPid, bool threaded)
{
    for (unsigned i = 0; i < 1000; ++i) {
        const unsigned pid = firstPid + i;
        const unsigned threads = threaded && i % 10 == 0 ? 8 : 1;
        writeText(root / std::to_string(pid) / "stat",
                  statLine(pid, "task name", 100 + i, pid, i % 16, threads));
        for (unsigned t = 1; threaded && t < threads; ++t)
            writeText(root / std::to_string(pid) / "task" / std::to_string(pid + t * 100000) / "stat",
                      statLine(pid + t * 100000, "task name", 10 + t, pid, t % 16, 1));
    }
}

struct Trees {
    Trees()
    {
        char pattern[] = "/tmp/kybusytasks-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        base = pattern;
        makeTree(base / "steady", 10000, false);
        makeTree(base / "a", 10000, true);
        makeTree(base / "b", 20000, true);
    }
    ~Trees()
    {
        if (!base.empty())
            fs::remove_all(base);
    }
    bool pointAt(const char *tree) const
    {
        std::error_code ec;
        fs::remove(base / "proc", ec);
        fs::create_directory_symlink(base / tree, base / "proc", ec);
        return !ec;
    }
    fs::path base;
};

const Trees &trees()
{
    static const Trees t;
    return t;
}

// Children that sleep until the pipe closes, enough for procfs to list at
// least 1000 processes.
struct Sleepers {
    Sleepers()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::size_t listed = 0;
        for (const auto &e : fs::directory_iterator("/proc"))
            listed += e.path().filename().string().find_first_not_of("0123456789") == std::string::npos;
        for (std::size_t i = listed; i < 1000; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::close(fds[1]);
                char c;
                while (::read(fds[0], &c, 1) < 0) {
                }
                ::_exit(0);
            }
            if (pid < 0)
                break;
            pids.push_back(pid);
        }
        ::close(fds[0]);
        writeEnd = fds[1];
    }
    ~Sleepers()
    {
        if (writeEnd >= 0)
            ::close(writeEnd);
        for (pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
    }
    std::vector<pid_t> pids;
    int writeEnd = -1;
};

// Made once, on the first benchmark that needs them, and kept to the end.
const Sleepers &sleepers()
{
    static const Sleepers s;
    return s;
}

void useProcRoot(const fs::path &root) { KySetSystemRoots(root.c_str(), nullptr); }

void BM_Walk_Fixture1000_Steady(benchmark::State &state)
{
    if (trees().base.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    useProcRoot(trees().base / "steady");
    BusyTasks busy;
    busy.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(busy.sample());
    state.counters["kept"] = double(busy.keptTasks());
    KySetSystemRoots(nullptr, nullptr);
}

void BM_Walk_Fixture1000_Churn(benchmark::State &state)
{
    if (trees().base.empty() || !trees().pointAt("a")) {
        state.SkipWithError("no temporary directory");
        return;
    }
    useProcRoot(trees().base / "proc");
    BusyTasks busy{std::size_t(state.range(0))};
    busy.sample();
    std::size_t maxKept = 0, maxThreads = 0;
    bool b = true;
    for (auto _ : state) {
        state.PauseTiming();
        trees().pointAt(b ? "b" : "a");
        b = !b;
        state.ResumeTiming();
        benchmark::DoNotOptimize(busy.sample());
        maxKept = std::max(maxKept, busy.keptTasks());
        maxThreads = std::max(maxThreads, busy.keptThreads());
    }
    state.counters["kept"] = double(maxKept);
    state.counters["kept_threads"] = double(maxThreads);
    state.counters["top0"] = double(busy.busiest(0, 100).size());
    KySetSystemRoots(nullptr, nullptr);
}

void BM_Walk_Live(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    BusyTasks busy;
    busy.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(busy.sample());
    state.counters["kept"] = double(busy.keptTasks());
    state.counters["kept_threads"] = double(busy.keptThreads());
}

void BM_Walk_Live1000(benchmark::State &state)
{
    KySetSystemRoots(nullptr, nullptr);
    sleepers();
    BusyTasks busy;
    busy.sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(busy.sample());
    state.counters["kept"] = double(busy.keptTasks());
}

void BM_Floor_Live1000(benchmark::State &state)
{
    sleepers();
    std::vector<char> buf(4096);
    for (auto _ : state)
        kyReadEveryPidStat("/proc", buf, [](const char *data, std::size_t) { benchmark::DoNotOptimize(data); });
}

void BM_Floor_Live1000_HeldOpen(benchmark::State &state)
{
    sleepers();
    std::vector<int> fds;
    DIR *dir = ::opendir("/proc");
    while (struct dirent *e = dir ? ::readdir(dir) : nullptr) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string path = std::string(e->d_name) + "/stat";
        const int fd = ::openat(::dirfd(dir), path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            fds.push_back(fd);
    }
    if (dir)
        ::closedir(dir);
    std::vector<char> buf(4096);
    for (auto _ : state)
        for (int fd : fds)
            benchmark::DoNotOptimize(::pread(fd, buf.data(), buf.size(), 0));
    state.counters["files"] = double(fds.size());
    for (int fd : fds)
        ::close(fd);
}

void BM_Floor_Fixture1000(benchmark::State &state)
{
    if (trees().base.empty()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string root = (trees().base / "steady").string();
    std::vector<char> buf(4096);
    for (auto _ : state)
        kyReadEveryPidStat(root.c_str(), buf, [](const char *data, std::size_t) { benchmark::DoNotOptimize(data); });
}

BENCHMARK(BM_Floor_Fixture1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk_Fixture1000_Steady)->Unit(benchmark::kMicrosecond);
// The argument is the walk's thread budget: 0 takes every process whole.
BENCHMARK(BM_Walk_Fixture1000_Churn)->Arg(0)->Arg(128)->Arg(BusyTasks::kMaxThreadReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk_Live)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Live1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_Live1000_HeldOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walk_Live1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
