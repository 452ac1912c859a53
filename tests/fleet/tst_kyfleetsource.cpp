// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's data without widgets, against a canned HTTP server: what it
// tells views and in what order, and the bearer token read from a file.
#include <QDateTime>
#include <climits>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetsource.h"

namespace {

bool answer(KyFleetSource &s, bool refresh = true)
{
    QSignalSpy spy(&s, &KyFleetSource::answered);
    if (refresh)
        s.refresh();
    // A refusal answers at once.
    return !spy.isEmpty() || spy.wait(5000);
}

bool writeToken(const QString &path, const QByteArray &text, const QDateTime &stamp)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    // A token rotated within the file system's clock tick must still count.
    return f.open(QIODevice::Append) && f.setFileTime(stamp, QFileDevice::FileModificationTime);
}

// An answer of /api/v1/targets: count node targets scraped every interval.
KyFakeHttp::Answer targetsAnswer(int count, const char *interval = "15s")
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QByteArray(i ? "," : "") + "{\"labels\":{\"job\":\"node\",\"instance\":\"m" + QByteArray::number(i)
              + "\"},\"scrapeInterval\":\"" + interval + "\"}";
    return KyFakeHttp::ok("{\"status\":\"success\",\"data\":{\"activeTargets\":[" + list + "]}}");
}

// Series counts by name, as the probe below answers them.
using Counts = QList<QPair<QByteArray, int>>;

// The query asking which recorded series the server has, as routed and as
// found among the requests.
const QByteArray kProbeRoute = "/api/v1/query?query=count%20by%20%28__name__%29";
const QByteArray kProbe = "/api/v1/query?query=count by (__name__)";

// Its answer: series counts by name.
KyFakeHttp::Answer probeAnswer(const Counts &counts)
{
    QByteArray out;
    for (const auto &c : counts)
        out += QByteArray(out.isEmpty() ? "" : ",") + "{\"metric\":{\"__name__\":\"" + c.first
             + "\"},\"value\":[1703260800.5,\"" + QByteArray::number(c.second) + "\"]}";
    return KyFakeHttp::ok(vectorOf(out));
}

} // namespace

Q_DECLARE_METATYPE(Counts)

class TestFleetSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewsHearRowsThenSamples();
    void bearerTokenFile();
    void bearerTokenFifoIsRefused();
    void largeFleetStartsInTopMode_data();
    void largeFleetStartsInTopMode();
    void scrapeIntervalIsLearnedAgain();
    void topQueryReadsRecordedSeries_data();
    void topQueryReadsRecordedSeries();
    void recordedSeriesAreFoundOncePerLearning();
    void topTimeoutsSayWhatWouldHelp();
    void queriesOverTheServersLimits();
    void refreshWaitsForTheHistory();
    void failedQueryKeepsTheWholeFleet_data();
    void failedQueryKeepsTheWholeFleet();
    void exporterRowIsFedAtOnce();
    void labelNamesThatNameNoMachine_data();
    void labelNamesThatNameNoMachine();
};

void TestFleetSource::viewsHearRowsThenSamples()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"b", {0.1, -1, 0.6}}, {"a", {0.25}}, {"c", {0.9}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    QStringList heard;
    connect(&s, &KyFleetSource::rowsChanged, this, [&]() { heard << QStringLiteral("rows ") + s.shownMachines().join(QLatin1Char(',')); });
    connect(&s, &KyFleetSource::cellsFed, this, [&](const QString &label, const QVector<QVector<float>> &samples) {
        QStringList cells;
        for (const QVector<float> &cell : samples)
            cells << QString::number(cell.size() == 1 ? double(cell.at(0)) : -cell.size());
        heard << label + QLatin1Char(' ') + cells.join(QLatin1Char(','));
    });
    connect(&s, &KyFleetSource::answered, this, [&](bool ok) { heard << QStringLiteral("answered %1").arg(ok); });
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    // The busiest two, in label order; new to the view, they wait for their
    // past (this server has none to give) rather than take the present.
    QCOMPARE(heard, QStringList({QStringLiteral("rows "), QStringLiteral("rows b,c"), QStringLiteral("answered 1")}));
    heard.clear();
    QVERIFY(answer(s));
    // A cell that did not run gets 0 and the inactive colours; the third
    // machine is hidden.
    QCOMPARE(heard, QStringList({QStringLiteral("rows b,c"), QStringLiteral("b 0.1,0,0.6"), QStringLiteral("c 0.9"),
                                 QStringLiteral("answered 1")}));
    QCOMPARE(s.cellCount(QStringLiteral("b")), 3);
    QVERIFY(s.isCellActive(QStringLiteral("b"), 0));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 1));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 3));
    QCOMPARE(s.totalText(QStringLiteral("c")), QStringLiteral("CPU:90.00%"));
    QCOMPARE(s.cellCount(QStringLiteral("a")), 0); // known, not shown
    QCOMPARE(s.hiddenText(), QStringLiteral("1 more machine is hidden; the busiest are shown"));

    // A failure greys every row and feeds none.
    heard.clear();
    http.answers = {KyFakeHttp::Answer{503, "Service Unavailable", "down"}};
    QVERIFY(answer(s));
    QCOMPARE(heard, QStringList({QStringLiteral("rows b,c"), QStringLiteral("answered 0")}));
    QVERIFY(!s.isReachable(QStringLiteral("b")));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 0));
}

void TestFleetSource::bearerTokenFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("token"));
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-100);
    QVERIFY(writeToken(path, "tok-1\n", t0));

    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setBearerTokenFile(path);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-1\r\n"));

    // A rotated token is taken up: one renamed into place with the old
    // size and time (as cp -p, rsync -t and tar x leave it), one rewritten
    // in place with the old time, one with a new time.
    QVERIFY(writeToken(path + QStringLiteral(".new"), "tok-2\n", t0));
    QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()), 0);
    QVERIFY(answer(s));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-2\r\n"));
    QVERIFY(writeToken(path, "tok-22\n", t0));
    QVERIFY(answer(s));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-22\r\n"));
    QVERIFY(writeToken(path, "tok-2\n", t0.addSecs(10)));
    QVERIFY(answer(s));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-2\r\n"));

    // A file that is gone, or holds a second line, stops every request.
    const int asked = int(http.requests.size());
    QVERIFY(QFile::remove(path));
    QVERIFY(answer(s));
    QVERIFY(!s.lastAnswerOk());
    QVERIFY2(s.statusText().endsWith(QStringLiteral("the bearer token file cannot be read; nothing is sent")),
             qPrintable(s.statusText()));
    QVERIFY(!s.statusText().contains(path));
    QVERIFY(writeToken(path, "tok-3\nX-Injected: yes\n", t0.addSecs(20)));
    QVERIFY(answer(s));
    QVERIFY(s.statusText().endsWith(QStringLiteral("the bearer token holds a control character; nothing is sent")));
    QCOMPARE(int(http.requests.size()), asked);

    // An empty token would send "Bearer " and nothing.
    QVERIFY(writeToken(path, "\n", t0.addSecs(25)));
    QVERIFY(answer(s));
    QVERIFY2(s.statusText().endsWith(QStringLiteral("the bearer token is empty; nothing is sent")),
             qPrintable(s.statusText()));
    QCOMPARE(int(http.requests.size()), asked);

    QVERIFY(writeToken(path, "tok-4", t0.addSecs(30)));
    QVERIFY(answer(s));
    QVERIFY(s.lastAnswerOk());
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-4\r\n"));
    s.setBearerTokenFile(QString());
    QVERIFY(answer(s));
    QVERIFY(!http.requests.last().contains("Authorization"));
}

// A FIFO is no token file: reading it would hold the GUI thread until a
// writer came (here one comes after a while, with a token that must not
// be taken).
void TestFleetSource::bearerTokenFifoIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&]() {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)!::write(fd, "tok-fifo\n", 9);
            ::close(fd);
        }
    });
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setBearerTokenFile(QString::fromLocal8Bit(fifo));
    done = true;
    writer.join();
    s.setSource(http.url());
    QVERIFY(answer(s));
    QVERIFY2(s.statusText().endsWith(QStringLiteral("the bearer token file cannot be read; nothing is sent")),
             qPrintable(s.statusText()));
    QVERIFY(http.requests.isEmpty());
}

void TestFleetSource::largeFleetStartsInTopMode_data()
{
    QTest::addColumn<int>("targets");
    QTest::addColumn<bool>("top");
    QTest::newRow("more targets than rows") << 3 << true;
    QTest::newRow("as many as rows") << 2 << false;
    QTest::newRow("none listed yet") << 0 << false;
}

// The fleet's size comes before any query for processors: one larger than
// the rows is never asked for all of them.
void TestFleetSource::largeFleetStartsInTopMode()
{
    QFETCH(int, targets);
    QFETCH(bool, top);

    KyFakeHttp http;
    http.routes.insert("/api/v1/targets", {targetsAnswer(targets)});
    http.routes.insert(kProbeRoute, {probeAnswer({})});
    if (top)
        http.answers << KyFakeHttp::ok(topBody({"m0", "m2"}, 3));
    http.answers << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}, {"m2", {0.25}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY(s.lastAnswerOk());
    // A fleet that fits the rows is not asked for recorded series.
    QCOMPARE(http.requestsFor(kProbe).size(), top ? 1 : 0);
    QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    queries.removeAll(http.requestsFor(kProbe).value(0));
    QCOMPARE(queries.size(), top ? 2 : 1);
    QCOMPARE(queries.first().contains("topk"), top);
    QCOMPARE(queries.last().contains("instance=~\"m0|m2\""), top);
    QCOMPARE(s.shownMachines(), QStringList({QStringLiteral("m0"), QStringLiteral("m2")}));
    QCOMPARE(s.hiddenCount(), top ? 1 : 0);
}

void TestFleetSource::scrapeIntervalIsLearnedAgain()
{
    KyFakeHttp http;
    http.routes.insert("/api/v1/targets", {targetsAnswer(1, "15s"), targetsAnswer(1, "30s")});
    http.answers << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}}));
    KyFleetSource s;
    QCOMPARE(s.relearnInterval(), 600000);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QCOMPARE(s.interval(), 15000);
    // Not again before the relearn interval is over.
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 1);

    s.setRelearnInterval(1);
    QTest::qWait(5);
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 2);
    QCOMPARE(s.interval(), 30000);
    QVERIFY2(s.statusText().endsWith(QStringLiteral("scraped every 30 s")), qPrintable(s.statusText()));
    QVERIFY(http.requestsFor("/api/v1/query?").last().contains("[120s]"));

    // A host's interval stands; the server's cadence still sets the window.
    s.setInterval(2000);
    QTest::qWait(5);
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 3);
    QCOMPARE(s.interval(), 2000);

    // A refusal now keeps what the server said before.
    http.routes.insert("/api/v1/targets", {KyFakeHttp::Answer{404, "Not Found", "404 page not found\n"}});
    s.setInterval(INT_MAX / 2); // no timer refresh within the test
    QTest::qWait(5);
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 4);
    QVERIFY(s.statusText().endsWith(QStringLiteral("scraped every 30 s")));
}

void TestFleetSource::topQueryReadsRecordedSeries_data()
{
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<QString>("reads"); // what the top query reads
    QTest::addColumn<QString>("note"); // what the status adds

    const QByteArray own = "instance:kycpuusage_busy:avg_ratio_rate1m";
    const QByteArray mixin = "instance:node_cpu_utilisation:rate5m";
    const QByteArray older = "instance:node_cpu_utilisation:rate1m";
    QTest::newRow("own rules first") << Counts{{mixin, 3}, {own, 3}, {older, 3}} << QString::fromLatin1(own)
                                     << QStringLiteral("; busiest by %1").arg(QString::fromLatin1(own));
    QTest::newRow("node mixin") << Counts{{older, 3}, {mixin, 3}} << QString::fromLatin1(mixin)
                                << QStringLiteral("; busiest by %1, which counts steal time as idle").arg(QString::fromLatin1(mixin));
    QTest::newRow("older node mixin") << Counts{{older, 2}} << QString::fromLatin1(older)
                                      << QStringLiteral("; busiest by %1, which counts iowait as busy").arg(QString::fromLatin1(older));
    QTest::newRow("none") << Counts{} << QStringLiteral("node_cpu_seconds_total") << QString();
    QTest::newRow("counted none") << Counts{{own, 0}} << QStringLiteral("node_cpu_seconds_total") << QString();
    QTest::newRow("own rules of another window")
        << Counts{{"instance:kycpuusage_busy:avg_ratio_rate2m", 3}} << QStringLiteral("node_cpu_seconds_total") << QString();
}

// Where the server records each machine's busy fraction, the rows and the
// fleet's size come from those series; the shown rows' processors still
// come from their counters.
void TestFleetSource::topQueryReadsRecordedSeries()
{
    QFETCH(Counts, counts);
    QFETCH(QString, reads);
    QFETCH(QString, note);

    KyFakeHttp http;
    http.routes.insert("/api/v1/targets", {targetsAnswer(3)});
    http.routes.insert(kProbeRoute, {probeAnswer(counts)});
    http.answers << KyFakeHttp::ok(topBody({"m0", "m2"}, 3)) << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}, {"m2", {0.25}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    s.setSelector(QStringLiteral("job=\"node\""));
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY2(s.lastAnswerOk(), qPrintable(s.statusText()));
    const QList<QByteArray> probes = http.requestsFor(kProbe);
    QCOMPARE(probes.size(), 1);
    // The probe keeps to the host's fleet.
    QVERIFY2(probes.first().contains("job=\"node\",instance!=\"\""), probes.first().constData());
    const QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QCOMPARE(queries.size(), 3);
    const QByteArray top = queries.at(1);
    const bool counters = reads == QLatin1String("node_cpu_seconds_total");
    const QByteArray from = counters ? "sum by (instance, cpu) (rate(node_cpu_seconds_total{job=\"node\",instance!=\"\","
                                     : reads.toLatin1() + "{job=\"node\",instance!=\"\"}";
    QVERIFY2(top.contains("topk(2, avg by (instance) (" + from), top.constData());
    QCOMPARE(top.contains("node_cpu_seconds_total"), counters);
    QVERIFY(queries.at(2).contains("node_cpu_seconds_total{job=\"node\",instance!=\"\",instance=~\"m0|m2\""));
    QCOMPARE(s.statusText(), http.url().toString() + QStringLiteral(": 3 machines, scraped every 15 s") + note);
    QCOMPARE(s.shownMachines(), QStringList({QStringLiteral("m0"), QStringLiteral("m2")}));
}

// The server is asked which recorded series it has before the first top
// query and again once its targets are learned again; a probe that got no
// answer is asked again at the next refresh, and the refresh goes on.
void TestFleetSource::recordedSeriesAreFoundOncePerLearning()
{
    KyFakeHttp http;
    http.routes.insert("/api/v1/targets", {targetsAnswer(3)});
    KyFakeHttp::Answer cut = probeAnswer({{"instance:kycpuusage_busy:avg_ratio_rate1m", 3}});
    cut.cut = true;
    http.routes.insert(kProbeRoute, {cut, probeAnswer({{"instance:kycpuusage_busy:avg_ratio_rate1m", 3}})});
    http.answers << KyFakeHttp::ok(topBody({"m0", "m2"}, 3)) << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}, {"m2", {0.25}}}))
                 << KyFakeHttp::ok(topBody({"m0", "m2"}, 3)) << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}, {"m2", {0.25}}}))
                 << KyFakeHttp::ok(topBody({"m0", "m2"}, 3)) << KyFakeHttp::ok(vectorBody({{"m0", {0.5}}, {"m2", {0.25}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY2(s.lastAnswerOk(), qPrintable(s.statusText()));
    QCOMPARE(http.requestsFor(kProbe).size(), 1);
    QVERIFY(http.requestsFor("/api/v1/query?").at(1).contains("topk(2, avg by (instance) (sum by (instance, cpu) (rate("));

    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor(kProbe).size(), 2);
    QVERIFY(http.requestsFor("/api/v1/query?").last().contains("node_cpu_seconds_total"));
    QVERIFY(http.requestsFor("/api/v1/query?").at(4).contains("instance:kycpuusage_busy:avg_ratio_rate1m{"));
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor(kProbe).size(), 2);

    s.setRelearnInterval(1);
    QTest::qWait(5);
    QVERIFY(answer(s));
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 2);
    QCOMPARE(http.requestsFor(kProbe).size(), 3);
}

// A top query that keeps running out of time where no recorded series
// exist says what would let the server answer in time.
void TestFleetSource::topTimeoutsSayWhatWouldHelp()
{
    KyFakeHttp http;
    http.routes.insert("/api/v1/targets", {targetsAnswer(3, "1s")});
    http.routes.insert(kProbeRoute, {probeAnswer({})});
    KyFakeHttp::Answer slow;
    slow.hang = true;
    http.answers << slow;
    KyFleetSource s;
    s.setMaxRows(2);
    QSignalSpy answered(&s, &KyFleetSource::answered);
    s.setSource(http.url());
    // Four intervals of 1 s for each top query.
    QVERIFY(answered.wait(8000));
    const QString first = s.statusText();
    QCOMPARE(first, http.url().toString() + QStringLiteral(": no answer within 4000 ms"));
    QVERIFY(answered.wait(8000));
    QCOMPARE(s.statusText(), first
                 + QStringLiteral("; the server reads every processor's counters to choose the busiest machines: "
                                  "recording instance:kycpuusage_busy:avg_ratio_rate1m (the rules in kycpuusage.rules.yml) "
                                  "would let it answer in time"));
}

// A server refuses a query that would touch more series than its limit
// (VictoriaMetrics: 300000 by default) with 422: the whole fleet is then
// too large to ask for, and a top query refused so is one that recorded
// series would let through.
void TestFleetSource::queriesOverTheServersLimits()
{
    KyFakeHttp http;
    const KyFakeHttp::Answer refused{422, "Unprocessable Entity",
                                     "{\"status\":\"error\",\"errorType\":\"422\",\"error\":\"the number of matching "
                                     "timeseries exceeds 300000\"}"};
    http.answers << refused;
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY(answer(s));
    const QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QCOMPARE(queries.size(), 3);
    QVERIFY(queries.at(1).contains("count by (__name__)"));
    QVERIFY(queries.at(2).contains("topk"));
    QVERIFY(answer(s));
    QVERIFY2(s.statusText().endsWith(QStringLiteral("exceeds 300000; the server reads every processor's counters to choose "
                                                    "the busiest machines: recording instance:kycpuusage_busy:avg_ratio_rate1m "
                                                    "(the rules in kycpuusage.rules.yml) would let it answer in time")),
             qPrintable(s.statusText()));
}

// The past of a row new to the view comes before its present: a refresh
// due while the history query is on its way waits for it, then runs.
void TestFleetSource::refreshWaitsForTheHistory()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    KyFakeHttp::Answer past = KyFakeHttp::ok("{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":["
                                             "{\"metric\":{\"instance\":\"a\",\"cpu\":\"0\"},\"values\":[["
                                             + QByteArray::number(now) + ",\"0.25\"]]}]}}");
    past.delayMs = 400;
    http.routes.insert("/api/v1/query_range", {past});
    KyFleetSource s;
    s.setInterval(60000);
    s.setHistoryLength(5);
    QList<int> fed; // samples per feed of a's only cell
    connect(&s, &KyFleetSource::cellsFed, this,
            [&](const QString &, const QVector<QVector<float>> &samples) { fed << int(samples.value(0).size()); });
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QTRY_COMPARE(http.requestsFor("/api/v1/query_range").size(), 1);

    QSignalSpy answered(&s, &KyFleetSource::answered);
    s.refresh();
    QTest::qWait(150);
    QCOMPARE(http.requestsFor("/api/v1/query?").size(), 1);
    QVERIFY(answered.isEmpty());
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.first().at(0).toBool(), true);
    QCOMPARE(http.requestsFor("/api/v1/query?").size(), 2);
    QCOMPARE(fed, QList<int>({5, 1}));
}

void TestFleetSource::failedQueryKeepsTheWholeFleet_data()
{
    QTest::addColumn<bool>("refused"); // the connection, else HTTP 500
    QTest::newRow("HTTP 500") << false;
    QTest::newRow("connection refused") << true;
}

// Only a query that ran out of time or room says the fleet is too large to
// ask whole; a server that fails or is away says nothing of its size.
void TestFleetSource::failedQueryKeepsTheWholeFleet()
{
    QFETCH(bool, refused);
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    if (!refused)
        http.answers << KyFakeHttp::Answer{500, "Internal Server Error", "oops"};
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY(s.lastAnswerOk());
    const quint16 port = http.port();
    if (refused)
        http.close();
    QVERIFY(answer(s));
    QVERIFY(!s.lastAnswerOk());
    if (refused)
        QVERIFY(http.listen(port));
    QVERIFY(answer(s));
    QVERIFY2(s.lastAnswerOk(), qPrintable(s.statusText()));
    const QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QVERIFY(!queries.isEmpty());
    for (const QByteArray &q : queries)
        QVERIFY2(!q.contains("topk"), q.constData());
    QCOMPARE(s.shownMachines(), QStringList({QStringLiteral("a")}));
}

// An exporter's row has no history to wait for: its first interval goes
// to its cells as it is measured.
void TestFleetSource::exporterRowIsFedAtOnce()
{
    auto text = [](int step) {
        return "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} " + QByteArray::number(30 * step) + "\n"
             + "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} " + QByteArray::number(10 * step) + "\n";
    };
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(text(0)) << KyFakeHttp::ok(text(1)) << KyFakeHttp::ok(text(2));
    KyFleetSource s;
    s.setInterval(60000);
    QStringList fed;
    connect(&s, &KyFleetSource::cellsFed, this, [&](const QString &, const QVector<QVector<float>> &samples) {
        QStringList cells;
        for (const QVector<float> &cell : samples)
            for (float v : cell)
                cells << QString::number(double(v));
        fed << cells.join(QLatin1Char(' '));
    });
    s.setSource(http.url(QStringLiteral("/metrics")));
    QVERIFY(answer(s, false));
    QVERIFY(fed.isEmpty()); // one reading is no interval
    QVERIFY(answer(s));
    QVERIFY(answer(s));
    QCOMPARE(fed, QStringList({QStringLiteral("0.25"), QStringLiteral("0.25")}));
    QCOMPARE(http.requests.size(), 3);
}

void TestFleetSource::labelNamesThatNameNoMachine_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("cpu") << QStringLiteral("cpu");
    QTest::newRow("mode") << QStringLiteral("mode");
    QTest::newRow("no label name") << QStringLiteral("node name");
}

// The queries sum by the label and cpu over the modes: neither cpu nor
// mode names a machine, and nothing is asked.
void TestFleetSource::labelNamesThatNameNoMachine()
{
    QFETCH(QString, name);
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setLabelName(name);
    s.setSource(http.url());
    s.refresh();
    QTest::qWait(100);
    QCOMPARE(s.statusText(), QStringLiteral("%1: label name refused: %2").arg(http.url().toDisplayString(), name));
    QVERIFY(http.requests.isEmpty());
    s.setLabelName(QStringLiteral("nodename"));
    QVERIFY(answer(s, false));
    QVERIFY(http.requestsFor("/api/v1/query?").value(0).contains("sum by (nodename, cpu)"));
}

QTEST_GUILESS_MAIN(TestFleetSource)

#include "tst_kyfleetsource.moc"
