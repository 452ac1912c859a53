// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet meter at scale: one Prometheus answer for 1000 machines of 64
// processors (512,000 series, eight modes each), parsed and taken into the
// model, set against QJsonDocument::fromJson on the same body in the same
// run. Afterwards, the memory the model keeps per machine.

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "kybench.h"
#include "kyfleetbody.h"
#include "kyfleetmodel.h"
#include "kyfleetparse.h"

// Live heap bytes, for the memory figures: every allocation of the process
// goes through here.
static std::atomic<long long> g_liveBytes{0};

void *operator new(std::size_t n)
{
    void *p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    g_liveBytes += (long long)malloc_usable_size(p);
    return p;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    g_liveBytes -= (long long)malloc_usable_size(p);
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

const QByteArray &body(int step)
{
    static const QByteArray bodies[2] = {fleetBody(0), fleetBody(1)};
    return bodies[step & 1];
}

void BM_Floor_QJsonDocumentFromJson(benchmark::State &state)
{
    const QByteArray &b = body(0);
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(b);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * b.size());
}

void BM_ParseAndApply(benchmark::State &state)
{
    kyfleet::FleetReading reading;
    kyfleet::FleetModel model;
    kyfleet::parsePrometheusQuery(body(1).constData(), std::size_t(body(1).size()), reading);
    model.apply(reading, 0);
    int step = 0;
    for (auto _ : state) {
        const QByteArray &b = body(step);
        const kyfleet::ParseResult r = kyfleet::parsePrometheusQuery(b.constData(), std::size_t(b.size()), reading);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        model.apply(reading, ++step * 1000);
        benchmark::DoNotOptimize(model.machines().begin()->second.total);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body(0).size());
}

// The part of it that stays on the GUI thread: taking a parsed answer in.
void BM_ApplyOnly(benchmark::State &state)
{
    kyfleet::FleetReading readings[2];
    for (int i = 0; i < 2; ++i)
        kyfleet::parsePrometheusQuery(body(i).constData(), std::size_t(body(i).size()), readings[i]);
    kyfleet::FleetModel model;
    int step = 0;
    for (auto _ : state) {
        ++step;
        model.apply(readings[step & 1], step * 1000);
        benchmark::DoNotOptimize(model.machines().begin()->second.total);
    }
}

} // namespace

BENCHMARK(BM_ApplyOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Floor_QJsonDocumentFromJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseAndApply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    body(0); // built before anything is timed
    KyRatioReporter reporter;
    if (!kyRunRatioBenchmarks(argc, argv, reporter))
        return 1;
    reporter.printRatio("parse + apply / QJsonDocument::fromJson", "BM_ParseAndApply",
                        "BM_Floor_QJsonDocumentFromJson", 3.0);

    // What stays between answers (the model) and what one answer needs on
    // top while it is read (the reading, reused from answer to answer).
    const long long before = g_liveBytes;
    {
        auto *reading = new kyfleet::FleetReading;
        const long long withReading0 = g_liveBytes;
        kyfleet::parsePrometheusQuery(body(0).constData(), std::size_t(body(0).size()), *reading);
        const long long readingBytes = g_liveBytes - withReading0;
        auto *model = new kyfleet::FleetModel;
        const long long withModel0 = g_liveBytes;
        model->apply(*reading, 0);
        kyfleet::parsePrometheusQuery(body(1).constData(), std::size_t(body(1).size()), *reading);
        model->apply(*reading, 1000);
        const long long modelBytes = g_liveBytes - withModel0;
        std::printf("answer body: %.1f MB, %.0f bytes per machine\n", body(0).size() / 1e6,
                    double(body(0).size()) / kMachines);
        std::printf("model, kept between answers: %.0f bytes per machine (%d processors)\n",
                    double(modelBytes) / kMachines, kCpus);
        std::printf("reading, reused per answer:  %.0f bytes per machine\n", double(readingBytes) / kMachines);
        delete model;
        delete reading;
    }
    benchmark::DoNotOptimize(before);
    return 0;
}
