// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet meter against a real Prometheus serving a generated fleet
// (tests/fleet/kyfleetscale.h; KY_FLEET_MACHINES x KY_FLEET_CPUS, 1000 x 64
// by default), or a real VictoriaMetrics with KY_FLEET_ENGINE=victoria, 16
// rows shown, per minute of watching at a 15 s scrape: the bytes of all
// queries, the client's CPU to parse and apply them, the server's time
// (Prometheus's own, stats=all; VictoriaMetrics gives none, so the time
// from request to answer), and, beside them in the same run, what the raw
// instant query of every counter once a second costs. With KY_FLEET_RULES=1
// the server holds what recording rules give it: each machine's recorded
// busy fraction, and the counters of only the KY_FLEET_RAW (64) busiest
// machines, the ones the top rows can show; the top query reads the
// recorded series, and the raw counters' figure is left out.
// KY_FLEET_VM_FLAGS adds flags to VictoriaMetrics's command line. First,
// the widget itself against the server, at its default interval, for
// KY_FLEET_WIDGET_SECONDS (120): how long each answer held the GUI thread
// (kyfleethold_p.h) and whether every refresh brought a good answer; the
// texts of those that did not are printed.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "kyfleetcpuwnd.h"
#include "kyfleethold_p.h"
#include "kyfleetinflate_p.h"
#include "kyfleetjson_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetpromql_p.h"
#include "kyfleetrules_p.h"
#include "kyfleetscale.h"

namespace {

constexpr int kRows = 16;
constexpr int kRefreshesPerMinute = 4; // one per 15 s scrape
KyFleetScale *g_fleet = nullptr;
int g_widgetSeconds = 120;

bool g_rules = false;

struct Answer {
    qint64 wireBytes = 0;
    QByteArray body; // inflated
    double serverSeconds = 0;
};

// The query the meter's top step sends for this fleet.
std::string topQueryFor(const kyfleet::FleetQuery &q)
{
    return kyfleet::topQuery(q, kRows, g_rules ? kyfleet::ownRecordName(q.windowSeconds) : std::string());
}

// Evaluated at the moment the data was written, whenever the run gets there.
qint64 evaluatedAt()
{
    return g_fleet->writtenAt;
}

// One GET as the widget sends it (gzip asked for), with the server's own
// timings asked for too.
Answer get(const QString &endpoint, QList<QPair<QString, QString>> items)
{
    if (endpoint == QLatin1String("query"))
        items.append({QStringLiteral("time"), QString::number(evaluatedAt())});
    QUrl url = g_fleet->url(QStringLiteral("/api/v1/") + endpoint);
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, QString::fromUtf8(QUrl::toPercentEncoding(item.second)));
    query.addQueryItem(QStringLiteral("stats"), QStringLiteral("all"));
    url.setQuery(query);
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "gzip");
    QElapsedTimer wall;
    wall.start();
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    const QByteArray raw = reply->readAll();
    a.wireBytes = raw.size();
    kyfleet::inflateBody(raw, kyfleet::encodingOf(reply->rawHeader("Content-Encoding")), qint64(1) << 34, a.body);
    delete reply;
    const QJsonObject stats = QJsonDocument::fromJson(a.body).object().value(QLatin1String("data")).toObject().value(
        QLatin1String("stats")).toObject();
    a.serverSeconds = stats.isEmpty() ? double(wall.nsecsElapsed()) * 1e-9
                                      : stats.value(QLatin1String("timings")).toObject().value(QLatin1String("execTotalTime")).toDouble();
    return a;
}

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One refresh as the widget makes it once the fleet outgrew the rows: the
// server's top rows and count, then those rows' processors.
void BM_WatchMinute(benchmark::State &state)
{
    kyfleet::FleetQuery q;
    q.windowSeconds = kyfleet::rateWindowSeconds(15000);
    double bytes = 0, inflated = 0, clientCpu = 0, server = 0, serverTop = 0, worstApply = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        kyfleet::FleetModel model;
        bytes = inflated = clientCpu = server = serverTop = worstApply = 0;
        for (int i = 0; i < kRefreshesPerMinute; ++i) {
            const Answer top = get(QStringLiteral("query"), {{QStringLiteral("query"), QString::fromStdString(topQueryFor(q))}});
            double t0 = cpuSeconds();
            std::vector<kyfleet::Sample> samples;
            kyfleet::AnswerNotes notes;
            kyfleet::parseInstantVector(top.body, q.label, samples, notes);
            std::vector<std::string> rows;
            std::int64_t size = 0;
            kyfleet::readTop(samples, rows, size);
            clientCpu += cpuSeconds() - t0;
            const Answer per = get(QStringLiteral("query"), {{QStringLiteral("query"), QString::fromStdString(kyfleet::perCpuQuery(q, rows))}});
            t0 = cpuSeconds();
            kyfleet::parseInstantVector(per.body, q.label, samples, notes);
            kyfleet::FractionReading reading;
            kyfleet::readFractions(samples, reading);
            reading.fleetSize = size;
            const double t1 = cpuSeconds();
            model.apply(reading, i * 15000);
            worstApply = std::max(worstApply, cpuSeconds() - t1);
            clientCpu += cpuSeconds() - t0;
            bytes += double(top.wireBytes + per.wireBytes);
            inflated += double(top.body.size() + per.body.size());
            server += top.serverSeconds + per.serverSeconds;
            serverTop = std::max(serverTop, top.serverSeconds);
            shown = reading.machines.size();
        }
    }
    state.counters["wire_MB_per_min"] = bytes / 1e6;
    state.counters["inflated_MB_per_min"] = inflated / 1e6;
    state.counters["client_cpu_ms_per_min"] = clientCpu * 1e3;
    state.counters["apply_max_ms"] = worstApply * 1e3;
    state.counters["server_ms_per_min"] = server * 1e3;
    // The top query is most of it: the transfer timeout (four fifths of
    // the interval) must outlast it.
    state.counters["server_top_max_ms"] = serverTop * 1e3;
    state.counters["rows"] = double(shown);
}

// Which recorded series there are: one query per source and relearning.
void BM_ProbeOnce(benchmark::State &state)
{
    kyfleet::FleetQuery q;
    double bytes = 0, server = 0, found = 0;
    for (auto _ : state) {
        const Answer a = get(QStringLiteral("query"), {{QStringLiteral("query"), QString::fromStdString(kyfleet::recordedProbeQuery(q))}});
        bytes = double(a.wireBytes);
        server = a.serverSeconds;
        std::vector<kyfleet::Sample> samples;
        kyfleet::AnswerNotes notes;
        kyfleet::parseInstantVector(a.body, "__name__", samples, notes);
        found = double(samples.size());
    }
    state.counters["wire_KB"] = bytes / 1e3;
    state.counters["server_ms"] = server * 1e3;
    state.counters["names_found"] = found;
}

// The history of 16 new rows: one range query, once.
void BM_HistoryOnce(benchmark::State &state)
{
    kyfleet::FleetQuery q;
    std::vector<std::string> rows;
    for (int m = 0; m < kRows; ++m)
        rows.push_back(KyFleetScale::label(m).toStdString());
    double bytes = 0, clientCpu = 0, server = 0;
    for (auto _ : state) {
        const qint64 end = evaluatedAt();
        const Answer a = get(QStringLiteral("query_range"),
                             {{QStringLiteral("query"), QString::fromStdString(kyfleet::perCpuQuery(q, rows))},
                              {QStringLiteral("start"), QString::number(end - 40 * 15)},
                              {QStringLiteral("end"), QString::number(end)},
                              {QStringLiteral("step"), QStringLiteral("15")}});
        const double t0 = cpuSeconds();
        std::vector<kyfleet::RangeSeries> series;
        kyfleet::AnswerNotes notes;
        kyfleet::parseRangeMatrix(a.body, q.label, series, notes);
        clientCpu = cpuSeconds() - t0;
        bytes = double(a.wireBytes);
        server = a.serverSeconds;
    }
    state.counters["wire_MB"] = bytes / 1e6;
    state.counters["client_cpu_ms"] = clientCpu * 1e3;
    state.counters["server_ms"] = server * 1e3;
}

// What the shipped recording rule costs the server per evaluation: its
// expression, read from the rules file, as one instant query over every
// machine's counters.
void BM_RuleEvaluation(benchmark::State &state)
{
    QFile file(QStringLiteral(KY_RULES_FILE));
    QString expr;
    if (file.open(QIODevice::ReadOnly)) {
        bool in = false;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed() == QLatin1String("expr: |"))
                in = true;
            else if (in && line.startsWith(QLatin1String("          ")))
                expr += line.trimmed() + QLatin1Char(' ');
            else if (in)
                break;
        }
    }
    double server = 0, series = 0;
    for (auto _ : state) {
        const Answer a = get(QStringLiteral("query"), {{QStringLiteral("query"), expr}});
        server = a.serverSeconds;
        std::vector<kyfleet::Sample> samples;
        kyfleet::AnswerNotes notes;
        kyfleet::parseInstantVector(a.body, "instance", samples, notes);
        series = double(samples.size());
    }
    state.counters["server_ms"] = server * 1e3;
    state.counters["machines"] = series;
}

// What the raw counters cost the same server in the same run, asked once a
// second as before: one answer measured, times 60.
void BM_RawCountersMinute(benchmark::State &state)
{
    double bytes = 0, inflated = 0, server = 0;
    for (auto _ : state) {
        const Answer a = get(QStringLiteral("query"), {{QStringLiteral("query"), QStringLiteral("node_cpu_seconds_total")}});
        bytes = double(a.wireBytes) * 60;
        inflated = double(a.body.size()) * 60;
        server = a.serverSeconds * 60;
    }
    state.counters["wire_MB_per_min"] = bytes / 1e6;
    state.counters["inflated_MB_per_min"] = inflated / 1e6;
    state.counters["server_ms_per_min"] = server * 1e3;
}

// The widget against the server with the default interval rule (this
// server has no targets, so 15 s): how long each answer held the GUI
// thread, the first (which makes the rows and their cells) apart, and
// whether every refresh brought a good answer.
void BM_WidgetHoldsTheGuiThread(benchmark::State &state)
{
    auto *app = static_cast<KyFleetHoldApplication *>(QCoreApplication::instance());
    KyHoldFigures f;
    QStringList failures;
    for (auto _ : state) {
        KyFleetCpuWnd w;
        w.resize(800, 600);
        w.show();
        app->reset();
        QObject::connect(&w, &KyFleetCpuWnd::answered, [&](bool ok) {
            app->answered(ok);
            if (!ok)
                failures << w.statusText();
        });
        w.setSource(g_fleet->url());
        QEventLoop loop;
        QTimer::singleShot(g_widgetSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        f = kyHoldFigures(app->holds);
    }
    for (const QString &why : failures)
        std::printf("failed answer: %s\n", qPrintable(why));
    state.counters["answer_hold_first_ms"] = f.firstMs;
    state.counters["answer_hold_median_ms"] = f.medianMs;
    state.counters["answer_hold_p95_ms"] = f.p95Ms;
    state.counters["answer_hold_max_ms"] = f.maxMs;
    state.counters["other_event_max_ms"] = f.otherMaxMs;
    state.counters["answers"] = f.answers;
    state.counters["good_answers"] = f.good;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KyFleetHoldApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    KyFleetScale fleet;
    fleet.victoria = qgetenv("KY_FLEET_ENGINE") == "victoria";
    fleet.victoriaFlags = QString::fromLocal8Bit(qgetenv("KY_FLEET_VM_FLAGS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fleet.victoria ? !KyFleetScale::victoriaInstalled() : !KyFleetScale::installed()) {
        std::printf("SKIP: %s is not installed\n", fleet.victoria ? "victoria-metrics" : "prometheus (with promtool)");
        return 0;
    }
    g_rules = kyFleetEnvInt("KY_FLEET_RULES", 0) != 0;
    if (g_rules) {
        fleet.recorded = QString::fromStdString(kyfleet::ownRecordName(kyfleet::rateWindowSeconds(15000)));
        fleet.rawMachines = kyFleetEnvInt("KY_FLEET_RAW", 64);
    }
    fleet.machines = kyFleetEnvInt("KY_FLEET_MACHINES", 1000);
    fleet.cpus = kyFleetEnvInt("KY_FLEET_CPUS", 64);
    fleet.stepSeconds = 15;
    // 11 minutes back (a cell's history and its window), and ahead for as
    // long as the widget below runs against the live clock. promtool maps
    // the whole text into memory, about 95 bytes a sample: a larger fleet
    // fits with fewer points (KY_FLEET_POINTS), or a shorter run ahead
    // (KY_FLEET_AHEAD, in seconds).
    fleet.aheadSeconds = kyFleetEnvInt("KY_FLEET_AHEAD", 720);
    fleet.points = kyFleetEnvInt("KY_FLEET_POINTS", 94);
    g_widgetSeconds = kyFleetEnvInt("KY_FLEET_WIDGET_SECONDS", g_widgetSeconds);
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    if (!fleet.start(dir.path())) {
        std::fprintf(stderr, "%s\n", qPrintable(fleet.error));
        return 1;
    }
    std::printf("fleet: %d machines x %d processors on %s, %s, %d rows shown, served after %.1f s\n", fleet.machines,
                fleet.cpus, fleet.victoria ? "victoria-metrics" : "prometheus",
                g_rules ? "recorded series for all, counters for the busiest" : "counters for all", kRows,
                double(t.elapsed()) / 1000);
    std::fflush(stdout);
    g_fleet = &fleet;
    benchmark::RegisterBenchmark("BM_WidgetHoldsTheGuiThread", BM_WidgetHoldsTheGuiThread)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WatchMinute", BM_WatchMinute)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ProbeOnce", BM_ProbeOnce)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_HistoryOnce", BM_HistoryOnce)->Iterations(3)->Unit(benchmark::kMillisecond);
    if (!g_rules) { // the counters of every machine are not there to ask
        benchmark::RegisterBenchmark("BM_RuleEvaluation", BM_RuleEvaluation)->Iterations(3)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RawCountersMinute", BM_RawCountersMinute)->Iterations(3)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fleet.stop();
    return 0;
}
