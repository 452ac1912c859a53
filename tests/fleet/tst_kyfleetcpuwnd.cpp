// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget against a canned HTTP server: rows and cells for the
// answers, changes of the fleet, every way an answer fails and the way
// back, credentials, the row cap and the width rule.
#include <QApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>

#include "kycpuinfowidget.h"
#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetcpuwnd.h"
#include "kyfleetmodel_p.h"
#include "kywidgetpicture.h"

namespace {

QWidget *rowOf(KyFleetCpuWnd &w, const QString &label)
{
    return w.findChild<QWidget *>(label);
}

QList<KyCpuInfoWidget *> cellsOf(KyFleetCpuWnd &w, const QString &label)
{
    QWidget *row = rowOf(w, label);
    return row ? row->findChildren<KyCpuInfoWidget *>() : QList<KyCpuInfoWidget *>();
}

QString activity(KyFleetCpuWnd &w, const QString &label)
{
    QString out;
    for (KyCpuInfoWidget *c : cellsOf(w, label))
        out += c->isActive() ? QLatin1Char('+') : QLatin1Char('.');
    return out;
}

QString totalText(KyFleetCpuWnd &w, const QString &label)
{
    QWidget *row = rowOf(w, label);
    QLabel *total = row ? row->findChild<QLabel *>(QStringLiteral("total")) : nullptr;
    return total ? total->text() : QString();
}

bool answer(KyFleetCpuWnd &w, bool refresh = true)
{
    QSignalSpy spy(&w, &KyFleetCpuWnd::answered);
    if (refresh)
        w.refresh();
    return spy.wait(5000);
}

} // namespace

class TestFleetCpuWnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverRows();
    void exporterRow();
    void fleetChanges();
    void failuresGreyAndRecover_data();
    void failuresGreyAndRecover();
    void outstandingAnswerIsAbandoned();
    void parsingIsAbandonedOrOutlivesTheWidget();
    void parseUnderWayIsDropped();
    void credentials();
    void credentialsWithControlCharacters_data();
    void credentialsWithControlCharacters();
    void certificateErrorsFailClosed();
    void compressedAnswerCountsDecompressed();
    void endlessBodyStopsAtTheCap_data();
    void endlessBodyStopsAtTheCap();
    void floodOutrunningTheReader_data();
    void floodOutrunningTheReader();
    void gzippedAnswer();
    void bodyCapIsExact_data();
    void bodyCapIsExact();
    void lateAnswerIsATimeout();
    void abandonedBodyIsReleasedWhileThePoolIsBusy();
    void rowCap();
    void tooSlowWholeFleetGoesToTheTop();
    void unansweredAtTheNextRefreshGoesToTheTop();
    void slowTopQueryIsWaitedFor();
    void widthRule();
    void paletteColoursReachEveryCell();
    void noDataYet();
    void selectorAndLabel();
    void scrapeInterval_data();
    void scrapeInterval();
    void historyAtOnce();
    void oneRequestWhateverASlotDoes_data();
    void oneRequestWhateverASlotDoes();
    void statusNamesTheNewSource();
    void rowsAreMadeAfterTheAnswer();
    void longServerTextIsElided_data();
    void longServerTextIsElided();
    void serverTextIsPlain_data();
    void serverTextIsPlain();
};

void TestFleetCpuWnd::serverRows()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"b", {0.1, 0.2, -1, 0.6}}, {"a", {0.25, 0.75}}}));
    w.setInterval(60000);
    w.resize(600, 200);
    w.show();
    QSignalSpy status(&w, &KyFleetCpuWnd::statusChanged);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url(QStringLiteral("/prom/")));
    QVERIFY(first.wait(5000));
    // Which jobs expose the processor counters, then their scrape interval.
    const QByteArray jobs = http.requestsFor("/api/v1/label/").value(0);
    QVERIFY2(jobs.startsWith("GET /prom/api/v1/label/job/values?match[]=node_cpu_seconds_total{instance!=\"\",mode=\"idle\"}&start="),
             jobs.constData());
    QVERIFY(http.requests.value(1).startsWith("GET /prom/api/v1/targets?state=active HTTP/1.1"));
    // The server computes the fractions: the first answer has them.
    const QByteArray query = http.requestsFor("/api/v1/query?").value(0);
    QVERIFY2(query.startsWith("GET /prom/api/v1/query?query=(sum by (instance, cpu) (rate(node_cpu_seconds_total{"
                              "instance!=\"\",mode!~\"idle|iowait\"}[60s])) / ("),
             query.constData());
    QCOMPARE(w.machineFractions(QStringLiteral("a")), QVector<float>({0.25f, 0.75f}));
    // b's cells are the processors it named; 2 did not run.
    QCOMPARE(w.machineFractions(QStringLiteral("b")), QVector<float>({0.1f, 0.2f, -1.0f, 0.6f}));
    QCOMPARE(totalText(w, QStringLiteral("a")), QStringLiteral("CPU:50.00%"));
    QCOMPARE(totalText(w, QStringLiteral("b")), QStringLiteral("CPU:30.00%"));
    QCOMPARE(activity(w, QStringLiteral("a")), QStringLiteral("++"));
    QCOMPARE(activity(w, QStringLiteral("b")), QStringLiteral("++.+"));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1/prom/: 2 machines, scraped every 15 s").arg(http.port()));
    QCOMPARE(status.last().at(0).toString(), w.statusText());
    QVERIFY(w.lastAnswerOk());
}

void TestFleetCpuWnd::exporterRow()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    auto text = [](int step) {
        return QByteArray("# TYPE node_cpu_seconds_total counter\n")
             + "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} " + QByteArray::number(40 * step) + "\n"
             + "node_cpu_seconds_total{cpu=\"0\",mode=\"system\"} " + QByteArray::number(10 * step) + "\n"
             + "node_cpu_seconds_total{cpu=\"0\",mode=\"softirq\"} " + QByteArray::number(10 * step) + "\n"
             + "go_goroutines 7\n";
    };
    http.answers << KyFakeHttp::ok(text(0)) << KyFakeHttp::ok(text(1));
    w.setInterval(60000);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url(QStringLiteral("/metrics")));
    QVERIFY(first.wait(5000));
    QVERIFY(answer(w));
    const QString label = QStringLiteral("127.0.0.1:%1").arg(http.port());
    QCOMPARE(w.shownMachines(), QStringList(label));
    QCOMPARE(w.machineFractions(label), QVector<float>({0.333333343f}));
    QVERIFY(http.requests.value(0).startsWith("GET /metrics HTTP/1.1"));
    QVERIFY(http.requests.value(0).contains("Accept: text/plain"));
}

void TestFleetCpuWnd::fleetChanges()
{
    KyFleetCpuWnd w;
    w.show();
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"m2", {0.5}}})) << KyFakeHttp::ok(vectorBody({{"m2", {0.5}}, {"m1", {0.5}}}))
                 << KyFakeHttp::ok(vectorBody({{"m1", {0.5}}, {"m3", {0.5}}, {"m2", {0.5, 0.25}}}))
                 << KyFakeHttp::ok(vectorBody({{"m1", {0.5}}, {"m2", {0.5, 0.5}}}));
    w.setInterval(60000);
    w.setVanishDelay(0);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QCOMPARE(w.shownMachines(), QStringList({"m2"}));
    QVERIFY(answer(w));
    QCOMPARE(w.shownMachines(), QStringList({"m1", "m2"}));
    QCOMPARE(cellsOf(w, "m2").size(), 1);
    QCOMPARE(w.machineTotal("m2"), 50.0f);

    QVERIFY(answer(w)); // m3 appears, m2 gains a processor
    QCOMPARE(w.shownMachines(), QStringList({"m1", "m2", "m3"}));
    QCOMPARE(cellsOf(w, "m2").size(), 2);
    QCOMPARE(w.machineTotal("m2"), 37.5f);
    // Top to bottom in label order.
    QTRY_VERIFY(rowOf(w, "m1")->y() < rowOf(w, "m2")->y() && rowOf(w, "m2")->y() < rowOf(w, "m3")->y());

    QVERIFY(answer(w)); // m3 vanishes
    QCOMPARE(w.shownMachines(), QStringList({"m1", "m2"}));
    QVERIFY(!rowOf(w, "m3"));
    QCOMPARE(w.machineFractions("m2"), QVector<float>({0.5f, 0.5f}));
}

void TestFleetCpuWnd::failuresGreyAndRecover_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("shape"); // 1: no Content-Length, 2: stalls halfway
    QTest::addColumn<QString>("why");

    QTest::newRow("HTTP error with Prometheus's reason")
        << 400 << QByteArray("{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"no\"}") << false << false
        << 0 << "HTTP 400 Bad Request, server error: bad_data: no";
    QTest::newRow("HTTP error") << 503 << QByteArray("down") << false << false << 0 << "HTTP 503 Service Unavailable";
    QTest::newRow("malformed body") << 200 << QByteArray("{\"status\":\"success\"") << false << false
                                    << 0 << "malformed JSON (*"; // Qt's own words follow
    QTest::newRow("scalar answer") << 200 << QByteArray("{\"status\":\"success\",\"data\":{\"resultType\":\"scalar\",\"result\":[1,\"1\"]}}")
                                   << false << false << 0 << "answer is not an instant vector";
    QTest::newRow("body over the cap") << 200 << QByteArray(5000, ' ') << false << false << 0
                                       << "answer larger than 4096 bytes";
    QTest::newRow("body over the cap, length not told") << 200 << QByteArray(5000, ' ') << false << false << 1
                                                         << "answer larger than 4096 bytes";
        // The transfer timeout (400 ms) should come first; on a busy machine the
    // next refresh (500 ms) may abandon the answer instead.
    const QString late = QStringLiteral("no answer within 400 ms|no complete answer within 500 ms");
    QTest::newRow("no answer in time") << 200 << QByteArray() << true << false << 0 << late;
    QTest::newRow("body stops halfway") << 200 << QByteArray(1000, ' ') << false << false << 2 << late;
    QTest::newRow("server gone") << 200 << QByteArray() << false << true << 0 << "connection refused";
}

void TestFleetCpuWnd::failuresGreyAndRecover()
{
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(bool, hang);
    QFETCH(bool, closed);
    QFETCH(int, shape);
    QFETCH(QString, why);

    KyFleetCpuWnd w;
    KyFakeHttp http;
    KyFakeHttp::Answer bad;
    bad.code = code;
    bad.reason = code == 400 ? "Bad Request" : code == 503 ? "Service Unavailable" : "OK";
    bad.body = body;
    bad.hang = hang;
    bad.noLength = shape == 1;
    bad.stall = shape == 2;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}})) << KyFakeHttp::ok(vectorBody({{"a", {0.5}}})) << bad
                 << KyFakeHttp::ok(vectorBody({{"a", {0.25}}}));
    w.setInterval(60000); // only refresh() asks, but for the timeout below
    w.setMaxBodySize(4096);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QVERIFY(answer(w));
    QCOMPARE(activity(w, "a"), QStringLiteral("+"));
    QLabel *name = rowOf(w, "a")->findChild<QLabel *>(QStringLiteral("name"));
    QVERIFY(name->isEnabled());

    const quint16 port = http.port();
    if (closed)
        http.close();
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    if (hang || bad.stall)
        w.setInterval(500); // transfer timeout 400 ms; a timer refresh finds the good answer
    w.refresh();
    QVERIFY(answered.wait(5000));
    w.setInterval(60000);
    QCOMPARE(answered.first().at(0).toBool(), false);
    QStringList texts;
    for (const QString &reason : why.split(QLatin1Char('|')))
        texts << QStringLiteral("http://127.0.0.1:%1: %2").arg(port).arg(reason);
    const bool prefix = why.endsWith(QLatin1Char('*'));
    QVERIFY2(prefix ? w.statusText().startsWith(texts.first().chopped(1)) : texts.contains(w.statusText()),
             qPrintable(w.statusText()));
    QVERIFY(!w.lastAnswerOk());
    QCOMPARE(activity(w, "a"), QStringLiteral("."));
    QVERIFY(!name->isEnabled());
    QCOMPARE(w.shownMachines(), QStringList({"a"}));

    if (closed) {
        QVERIFY(http.listen(port));
        http.answers.removeFirst(); // nobody was there to give it
    }
    QVERIFY(answer(w));
    QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
    QCOMPARE(activity(w, "a"), QStringLiteral("+"));
    QVERIFY(name->isEnabled());
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: 1 machine, scraped every 15 s").arg(port));
    QCOMPARE(w.machineFractions("a"), QVector<float>({0.25f}));
}

void TestFleetCpuWnd::outstandingAnswerIsAbandoned()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    KyFakeHttp::Answer hang;
    hang.hang = true;
    http.answers << hang << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    w.setInterval(60000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QTRY_COMPARE(http.requests.size(), 3); // the jobs, the targets, then the query
    w.refresh(); // gives up on the first request at once, asks again
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.at(0).at(0).toBool(), false);
    QVERIFY(w.statusText().endsWith(QStringLiteral(": no complete answer within 60000 ms")));
    QVERIFY(answered.wait(5000));
    QVERIFY(w.lastAnswerOk());
    QCOMPARE(w.shownMachines(), QStringList({"a"}));
}

// Holds every thread of Qt's global pool at a gate until opened; a test
// that fails half-way still opens it, so that the held jobs never outlive
// the gate or keep the application from ending.
class PoolGate
{
public:
    ~PoolGate()
    {
        open();
        QThreadPool::globalInstance()->waitForDone();
    }
    void hold()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([this]() { m_gate.acquire(); });
        m_held += pool->maxThreadCount();
    }
    void open()
    {
        m_gate.release(m_held);
        m_held = 0;
    }

private:
    QSemaphore m_gate;
    int m_held = 0;
};

// Answers are read on Qt's global thread pool. With every pool thread held
// at a gate, a parse waits, so the test can abandon it, or destroy the
// widget under it, before it runs.
void TestFleetCpuWnd::parsingIsAbandonedOrOutlivesTheWidget()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    PoolGate gate;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"old", {0.5}}})) << KyFakeHttp::ok(vectorBody({{"new", {0.5}}}));

    auto *w = new KyFleetCpuWnd;
    w->setInterval(60000);
    QSignalSpy answered(w, &KyFleetCpuWnd::answered);
    gate.hold();
    w->setSource(http.url());
    // The jobs and the targets (refused, not parsed), then the query.
    QTRY_COMPARE(http.requests.size(), 3);
    QTest::qWait(100); // the answer is in, its parse queued behind the gate
    QCOMPARE(answered.size(), 0);
    w->refresh();
    QCOMPARE(answered.size(), 1);
    QVERIFY(w->statusText().endsWith(QStringLiteral("no complete answer within 60000 ms")));
    QTRY_COMPARE(http.requests.size(), 4);
    QTest::qWait(100);
    gate.open();
    QVERIFY(answered.wait(5000));
    QTest::qWait(100);
    QCOMPARE(w->shownMachines(), QStringList({"new"})); // the first answer never counted

    gate.hold();
    w->refresh();
    QTRY_COMPARE(http.requestsFor("/api/v1/query?").size(), 3); // the history of "new" may come between
    QTest::qWait(100);
    delete w; // its parse still to come
    gate.open();
    QVERIFY(pool->waitForDone(5000));
    QTest::qWait(50); // nothing is delivered to the widget that is gone
}

// A refresh that drops an answer whose parse is already under way on a pool
// thread: the worker goes on with a body of its own, and the next answer
// counts. Several delays, so that the drop lands while the body is being
// inflated and while it is being read.
void TestFleetCpuWnd::parseUnderWayIsDropped()
{
    QList<QByteArray> names;
    for (int m = 0; m < 20000; ++m)
        names.append("machine-" + QByteArray::number(m));
    QList<double> cpus;
    for (int c = 0; c < 16; ++c)
        cpus.append(0.25);
    QList<Fractions> many;
    for (const QByteArray &name : names)
        many.append({name.constData(), cpus});
    KyFakeHttp::Answer big = KyFakeHttp::ok(vectorBody(many));
    big.gzip = true;
    KyFakeHttp http;
    http.answers << big << big << big << big;
    http.answers << KyFakeHttp::ok(vectorBody({{"last", {0.5}}}));

    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setSource(http.url());
    int asked = 3; // the jobs, the targets, then the first query
    for (int delay : {20, 80, 200, 400}) {
        QTRY_COMPARE(http.requests.size(), asked);
        QTest::qWait(delay);
        w.refresh();
        ++asked;
    }
    // The dropped parses still run to their end on the pool, ahead of the
    // last answer's: slow under a sanitizer on two cores. The pool is left
    // empty for the tests after this one.
    QTRY_COMPARE_WITH_TIMEOUT(w.shownMachines(), QStringList({"last"}), 120000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(120000));
}

void TestFleetCpuWnd::credentials()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({}));
    QUrl url = http.url();
    url.setUserName(QStringLiteral("alice"));
    url.setPassword(QStringLiteral("s3cret"));
    {
        KyFleetCpuWnd w;
        w.setInterval(60000);
        w.setSource(url);
        QVERIFY(answer(w, false));
        QVERIFY(!http.requests.last().contains("Authorization"));
        QVERIFY(!w.source().toString().contains(QStringLiteral("alice")));
        QVERIFY(!w.statusText().contains(QStringLiteral("alice")));
        QVERIFY(!w.statusText().contains(QStringLiteral("s3cret")));

        w.setBearerToken(QStringLiteral("tok-123"));
        QVERIFY(answer(w));
        QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-123"));
        w.setBasicAuth(QStringLiteral("bob"), QStringLiteral("pw"));
        QVERIFY(answer(w));
        QVERIFY(http.requests.last().contains("\r\nAuthorization: Basic Ym9iOnB3"));
        QVERIFY(!w.statusText().contains(QStringLiteral("bob")));
        w.clearCredentials();
        QVERIFY(answer(w));
        QVERIFY(!http.requests.last().contains("Authorization"));
    }
    KyFleetCpuWnd ftp;
    ftp.setSource(QUrl(QStringLiteral("ftp://u:p@127.0.0.1/")));
    QCOMPARE(ftp.statusText(), QStringLiteral("ftp://127.0.0.1/: not an http or https URL"));
}

void TestFleetCpuWnd::credentialsWithControlCharacters_data()
{
    QTest::addColumn<QString>("token"); // or, when user is given, the password
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("header"); // empty: refused

    QTest::newRow("header injection") << "tok\r\nX-Injected: yes" << QString() << QByteArray();
    QTest::newRow("token from a file") << "tok\n" << QString() << QByteArray("Bearer tok");
    QTest::newRow("token from a CR LF file") << "tok\r\n" << QString() << QByteArray("Bearer tok");
    QTest::newRow("only one newline goes") << "tok\n\n" << QString() << QByteArray();
    QTest::newRow("tab") << "t\tok" << QString() << QByteArray();
    QTest::newRow("DEL") << "tok\x7f" << QString() << QByteArray();
    QTest::newRow("C1 control") << QStringLiteral("tok\u0085") << QString() << QByteArray();
    QTest::newRow("password from a file") << "pw\n" << "bob" << QByteArray("Basic Ym9iOnB3");
    QTest::newRow("LF in the user") << "pw" << "bob\nX: y" << QByteArray();
    QTest::newRow("CR in the password") << "p\rw" << "bob" << QByteArray();
}

void TestFleetCpuWnd::credentialsWithControlCharacters()
{
    QFETCH(QString, token);
    QFETCH(QString, user);
    QFETCH(QByteArray, header);

    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({}));
    KyFleetCpuWnd w;
    w.setInterval(60000);
    if (user.isEmpty())
        w.setBearerToken(token);
    else
        w.setBasicAuth(user, token);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(!answered.isEmpty() || answered.wait(5000));
    if (header.isEmpty()) {
        QCOMPARE(answered.first().at(0).toBool(), false);
        QVERIFY2(w.statusText().contains(QStringLiteral("control character")), qPrintable(w.statusText()));
        QTest::qWait(100);
        QVERIFY(http.requests.isEmpty());
        w.clearCredentials();
        QVERIFY(answer(w));
        QVERIFY(w.lastAnswerOk());
        QVERIFY(!http.requests.last().contains("Authorization"));
    } else {
        QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
        QVERIFY(http.requests.last().endsWith("\r\nAuthorization: " + header)
                || http.requests.last().contains("\r\nAuthorization: " + header + "\r\n"));
    }
}

// https goes through Qt's TLS: an untrusted certificate is refused, never
// waved through; once the host's configuration trusts it, answers flow.
void TestFleetCpuWnd::certificateErrorsFailClosed()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    KyFakeHttp http;
    http.useTls(QStringLiteral(KY_FIXTURES_DIR "/fleet/tls/localhost.crt"),
                QStringLiteral(KY_FIXTURES_DIR "/fleet/tls/localhost.key"));
    QVERIFY(!http.certificate().isNull());
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();

    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setBearerToken(QStringLiteral("tok-123"));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.last().at(0).toBool(), false);
    QVERIFY2(w.statusText().startsWith(QStringLiteral("https://127.0.0.1:%1: TLS handshake failed: ").arg(http.port())),
             qPrintable(w.statusText()));
    QVERIFY(http.requests.isEmpty()); // nothing, the token least of all, went over

    // Qt reads the default configuration when a connection is made, and
    // keeps connections per manager: a new meter sees the change.
    QSslConfiguration trusting = saved;
    trusting.setCaCertificates(trusting.caCertificates() << http.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    KyFleetCpuWnd trusted;
    trusted.setInterval(60000);
    trusted.setBearerToken(QStringLiteral("tok-123"));
    QSignalSpy trustedAnswered(&trusted, &KyFleetCpuWnd::answered);
    trusted.setSource(http.url());
    const bool ok = trustedAnswered.wait(5000);
    QSslConfiguration::setDefaultConfiguration(saved);
    QVERIFY(ok);
    QVERIFY2(trusted.lastAnswerOk(), qPrintable(trusted.statusText()));
    QCOMPARE(trusted.shownMachines(), QStringList({"a"}));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-123"));
}

// A large fleet's answer compresses far beyond Qt 6's default guard against
// decompression bombs (40 times above 10 MiB); the body cap, counted on the
// decompressed bytes, is what limits it.
void TestFleetCpuWnd::compressedAnswerCountsDecompressed()
{
    KyFakeHttp http;
    KyFakeHttp::Answer big = KyFakeHttp::ok(vectorBody({{"a", {0.5}}}) + QByteArray(12 << 20, ' '));
    big.deflate = true;
    http.answers << big;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(10000));
    QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
    QCOMPARE(w.shownMachines(), QStringList({"a"}));

    w.setMaxBodySize(8 << 20);
    QVERIFY(answer(w));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: answer larger than %2 bytes").arg(http.port()).arg(8 << 20));
}

// The first answer finds more machines than rows: the busiest are shown,
// and from then on the server chooses them (topk, count) and sends the
// processors of those alone, until the whole fleet fits again.
// Bytes the heap holds now; 0 where that cannot be told (not glibc, or
// under a sanitizer, whose allocator keeps what is freed for a while).
qint64 heapInUse()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    return qint64(mallinfo2().uordblks);
#else
    return 0;
#endif
}

// Qt's network thread would read a chunked body on and on without telling
// us; with the read buffer bounded, the cap stops it in time.
void TestFleetCpuWnd::endlessBodyStopsAtTheCap_data()
{
    QTest::addColumn<int>("stream");
    QTest::newRow("1 MiB chunks forever") << int(KyFakeHttp::Answer::EndlessChunks);
    // One endless chunk stays within the bound here only while Qt's reader
    // is the faster side: floodOutrunningTheReader shows it without that.
}

void TestFleetCpuWnd::endlessBodyStopsAtTheCap()
{
    QFETCH(int, stream);
    KyFakeHttp http;
    KyFakeHttp::Answer endless;
    endless.stream = KyFakeHttp::Answer::Stream(stream);
    http.answers << endless;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    const int cap = 64 << 20;
    w.setMaxBodySize(cap);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(10000));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: answer larger than %2 bytes").arg(http.port()).arg(cap));
    // The connection is closed soon after the cap: what the server got to
    // send by then is the cap and what the sockets on the way hold.
    QTest::qWait(200);
    const qint64 sent = http.streamed.load();
    QTest::qWait(200);
    QCOMPARE(http.streamed.load(), sent);
    QVERIFY2(sent < 2 * qint64(cap), qPrintable(QString::number(sent)));
}

// The largest a kernel buffer of this sysctl may grow to (its third field).
qint64 socketBufferMax(const char *path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().simplified().split(' ').value(2).toLongLong();
}

// A server that keeps an endless body coming faster than this process
// reads it, here by sending from a processor of its own while ours is
// shared with busy threads: what the process takes in before the cap stops
// it must stay within the cap and what the sockets on the way hold.
void TestFleetCpuWnd::floodOutrunningTheReader_data()
{
    QTest::addColumn<int>("stream");
    QTest::newRow("1 MiB chunks") << int(KyFakeHttp::Answer::EndlessChunks);
    QTest::newRow("one chunk of 2^62 bytes") << int(KyFakeHttp::Answer::HugeChunk);
}

void TestFleetCpuWnd::floodOutrunningTheReader()
{
    QFETCH(int, stream);
    cpu_set_t allowed;
    QVERIFY(sched_getaffinity(0, sizeof allowed, &allowed) == 0);
    QList<int> cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus << c;
    if (cpus.size() < 2)
        QSKIP("needs two processors");
    cpu_set_t ours;
    CPU_ZERO(&ours);
    CPU_SET(cpus[0], &ours);
    // Threads started from here on (Qt's network thread among them) share it.
    QVERIFY(pthread_setaffinity_np(pthread_self(), sizeof ours, &ours) == 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 2; ++i)
        busy.emplace_back([&done]() {
            while (!done)
                ;
        });
    const auto restore = qScopeGuard([&]() {
        done = true;
        for (std::thread &t : busy)
            t.join();
        pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    });

    const qint64 cap = 8 << 20;
    const qint64 sockets = socketBufferMax("/proc/sys/net/ipv4/tcp_rmem") + socketBufferMax("/proc/sys/net/ipv4/tcp_wmem");
    const qint64 bound = cap + sockets + (4 << 20); // and a few pieces in flight
    KyFakeHttp http;
    KyFakeHttp::Answer flood;
    flood.stream = KyFakeHttp::Answer::Stream(stream);
    flood.floodCpu = cpus[1];
    flood.floodBytes = 4 * bound;
    http.answers << flood;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setMaxBodySize(int(cap));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(30000));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: answer larger than %2 bytes").arg(http.port()).arg(cap));
    const qint64 sent = http.streamed.load();
    // Qt's HTTP reader takes a chunk for as long as the socket has more of
    // it, past the reply's read buffer size and without a signal, so no
    // check of ours runs until the server pauses. Whether the peer does
    // outrun the reader depends on the machine's load: where it did not,
    // the bound holds and the row passes.
    if (sent >= bound)
        QEXPECT_FAIL("one chunk of 2^62 bytes", "Qt's network thread reads one chunk while the peer keeps the socket full", Abort);
    QVERIFY2(sent < bound, qPrintable(QStringLiteral("%1 bytes sent, bound %2").arg(sent).arg(bound)));
}

// Prometheus gzips; the widget asks for it and inflates the answer itself.
void TestFleetCpuWnd::gzippedAnswer()
{
    KyFakeHttp http;
    KyFakeHttp::Answer a = KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}}));
    a.gzip = true;
    KyFakeHttp::Answer big = KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}}) + QByteArray(5000, ' '));
    big.gzip = true;
    http.answers << a << big;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
    QVERIFY(http.requests.last().contains("\r\nAccept-Encoding: gzip"));
    QCOMPARE(w.shownMachines(), QStringList({"a"}));
    w.setMaxBodySize(4096); // the inflated size counts, not the 100 bytes sent
    QVERIFY(answer(w));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: answer larger than 4096 bytes").arg(http.port()));
}

void TestFleetCpuWnd::bodyCapIsExact_data()
{
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("noLength");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("exactly the cap") << 0 << false << false;
    QTest::newRow("one byte more") << 1 << false << false;
    QTest::newRow("exactly the cap, length not told") << 0 << true << false;
    QTest::newRow("one byte more, length not told") << 1 << true << false;
    QTest::newRow("exactly the cap, inflated") << 0 << false << true;
    QTest::newRow("one byte more, inflated") << 1 << false << true;
}

void TestFleetCpuWnd::bodyCapIsExact()
{
    QFETCH(int, extra);
    QFETCH(bool, noLength);
    QFETCH(bool, gzip);
    const QByteArray body = vectorBody({{"a", {0.5}}});
    const int cap = 4096;
    KyFakeHttp http;
    KyFakeHttp::Answer a = KyFakeHttp::ok(body + QByteArray(cap - body.size() + extra, ' '));
    a.noLength = noLength;
    a.gzip = gzip;
    http.answers << a;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setMaxBodySize(cap);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QCOMPARE(w.lastAnswerOk(), extra == 0);
    if (extra)
        QVERIFY(w.statusText().endsWith(QStringLiteral(": answer larger than 4096 bytes")));
}

// The transfer timeout is four fifths of the interval: an answer that comes
// after it, though before the next refresh, is too late.
void TestFleetCpuWnd::lateAnswerIsATimeout()
{
    KyFakeHttp http;
    KyFakeHttp::Answer late = KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    late.delayMs = 900;
    http.answers << late;
    KyFleetCpuWnd w;
    w.setInterval(1000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.first().at(0).toBool(), false);
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: no answer within 800 ms").arg(http.port()));
}

// With every pool thread held by the host, answers queue for the parser;
// each refresh abandons one, and its body must go with it at once.
void TestFleetCpuWnd::abandonedBodyIsReleasedWhileThePoolIsBusy()
{
    if (!heapInUse())
        QSKIP("the heap in use cannot be told here");
    QThreadPool *pool = QThreadPool::globalInstance();
    PoolGate gate;
    gate.hold();
    const int size = 8 << 20;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}) + QByteArray(size, ' '));
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setSource(http.url());
    qint64 start = 0;
    for (int i = 1; i <= 6; ++i) {
        QTRY_COMPARE(http.requestsFor("/api/v1/query?").size(), i); // after the targets
        QTest::qWait(150); // the answer is in, its parse queued behind the gate
        if (i == 1)
            start = heapInUse(); // one answer held, as there always is
        if (i < 6)
            w.refresh();
    }
    const qint64 grown = heapInUse() - start;
    gate.open();
    QVERIFY(pool->waitForDone(10000));
    QVERIFY2(grown < 2 * size, qPrintable(QString::number(grown)));
}

void TestFleetCpuWnd::rowCap()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    QList<Fractions> fleet;
    static QList<QByteArray> labels;
    for (int i = 0; i < 40; ++i) {
        labels << "host-" + QByteArray::number(i).rightJustified(2, '0');
        fleet << Fractions{labels.last().constData(), {double(i % 10) / 10}};
    }
    http.answers << KyFakeHttp::ok(vectorBody(fleet)) << KyFakeHttp::ok(topBody({"host-39", "host-09", "h.*"}, 41))
                 << KyFakeHttp::ok(vectorBody({{"host-09", {0.9}}, {"host-39", {0.9}}, {"h.*", {0.95}}}))
                 << KyFakeHttp::ok(topBody({"host-09"}, 3))
                 << KyFakeHttp::ok(vectorBody({{"host-09", {0.9}}, {"x", {0.1}}, {"y", {0.2}}}));
    w.setInterval(60000);
    w.setMaxRows(3);
    w.setVanishDelay(0);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QCOMPARE(w.machineCount(), 40);
    QCOMPARE(w.hiddenCount(), 37);
    QCOMPARE(w.shownMachines(), QStringList({"host-09", "host-19", "host-29"}));
    QCOMPARE(w.findChildren<KyCpuInfoWidget *>().size(), 3);
    QLabel *hidden = w.findChild<QLabel *>(QStringLiteral("hidden"));
    QCOMPARE(hidden->text(), QStringLiteral("37 more machines are hidden; the busiest are shown"));

    QVERIFY(answer(w));
    // The first top query comes after asking for recorded series.
    const QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QCOMPARE(queries.size(), 4);
    QVERIFY(queries.at(1).contains("count by (__name__)"));
    QVERIFY2(queries.at(2).contains("query=topk(3, avg by (instance) (")
                 && queries.at(2).contains(") or count(count by (instance) (node_cpu_seconds_total{instance!=\"\"}))"),
             queries.at(2).constData());
    // The shown machines' names, as regular expressions in string literals.
    QVERIFY2(queries.at(3).contains("instance=~\"host-39|host-09|h\\\\.\\\\*\"}"), queries.at(3).constData());
    QCOMPARE(w.shownMachines(), QStringList({"h.*", "host-09", "host-39"}));
    QCOMPARE(w.machineCount(), 41);
    QCOMPARE(w.hiddenCount(), 38);
    QCOMPARE(w.machineFractions("host-39"), QVector<float>({0.9f}));

    QVERIFY(answer(w)); // three machines left: they fit, so one query
    QVERIFY(answer(w));
    const QList<QByteArray> later = http.requestsFor("/api/v1/query?");
    QCOMPARE(later.size(), 7);
    QVERIFY(!later.at(6).contains("topk") && !later.at(6).contains("=~"));
    QCOMPARE(w.shownMachines(), QStringList({"host-09", "x", "y"}));
    QCOMPARE(w.hiddenCount(), 0);
    QVERIFY(hidden->isHidden());
}

// A fleet whose processors do not all come within the transfer timeout is
// too large to send whole: the server chooses the rows from then on, and
// gives the whole fleet back once it fits.
void TestFleetCpuWnd::tooSlowWholeFleetGoesToTheTop()
{
    KyFakeHttp http;
    KyFakeHttp::Answer hang;
    hang.hang = true;
    http.answers << hang << KyFakeHttp::ok(topBody({"a"}, 1)) << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    KyFleetCpuWnd w;
    w.setInterval(500); // transfer timeout 400 ms
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    // Good once the fourth query (after the one asking for recorded
    // series), for the whole fleet again, is answered; a loaded machine may
    // see the top answer count first.
    QTRY_VERIFY_WITH_TIMEOUT(http.requestsFor("/api/v1/query?").size() >= 4 && w.lastAnswerOk(), 10000);
    w.setSource(QUrl());
    const QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QVERIFY(queries.size() >= 4);
    QVERIFY(!queries.at(0).contains("topk"));
    QVERIFY(queries.at(2).contains("topk"));
    QVERIFY(!queries.at(3).contains("topk") && !queries.at(3).contains("=~"));
    QCOMPARE(answered.first().at(0).toBool(), false);
}

// The next refresh may come before the transfer timeout fires (a host's
// refresh(), or a loaded machine running the timers late): a whole-fleet
// query still unanswered then is as much too slow.
void TestFleetCpuWnd::unansweredAtTheNextRefreshGoesToTheTop()
{
    KyFakeHttp http;
    KyFakeHttp::Answer hang;
    hang.hang = true;
    http.answers << hang << KyFakeHttp::ok(topBody({"a"}, 1));
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setSource(http.url());
    QTRY_COMPARE(http.requestsFor("/api/v1/query?").size(), 1);
    w.refresh();
    QTRY_VERIFY(http.requestsFor("/api/v1/query?").size() >= 3);
    QVERIFY(http.requestsFor("/api/v1/query?").at(2).contains("topk"));
}

// The top query reads the whole fleet, and there is nothing smaller to
// fall back to: on a large fleet it may take longer than an interval. It
// is waited for, up to four intervals, and a refresh meanwhile starts no
// other; one that never comes still fails.
void TestFleetCpuWnd::slowTopQueryIsWaitedFor()
{
    KyFakeHttp http;
    KyFakeHttp::Answer slowTop = KyFakeHttp::ok(topBody({"a", "b"}, 3));
    slowTop.delayMs = 1500; // past the 800 ms of a whole-fleet query
    KyFakeHttp::Answer hang;
    hang.hang = true;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}, {"b", {0.25}}, {"c", {0.75}}})) << slowTop
                 << KyFakeHttp::ok(vectorBody({{"a", {0.5}}, {"b", {0.25}}})) << hang;
    KyFleetCpuWnd w;
    w.setMaxRows(2);
    w.setInterval(60000);
    w.setSource(http.url());
    QVERIFY(answer(w, false));
    w.setInterval(1000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.refresh();
    QTRY_COMPARE(http.requestsFor("/api/v1/query?").size(), 3);
    w.refresh(); // as the timer does while the answer is on its way
    QVERIFY(answered.wait(5000));
    QVERIFY2(answered.first().at(0).toBool(), qPrintable(w.statusText()));
    QList<QByteArray> queries = http.requestsFor("/api/v1/query?");
    QCOMPARE(queries.size(), 4);
    QVERIFY(queries.at(2).contains("topk"));
    QVERIFY(queries.at(3).contains("=~"));
    QCOMPARE(w.shownMachines(), QStringList({"a", "b"}));

    w.setInterval(250);
    answered.clear();
    QVERIFY(answered.wait(5000));
    QCOMPARE(answered.first().at(0).toBool(), false);
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: no answer within 1000 ms").arg(http.port()));
}

void TestFleetCpuWnd::widthRule()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.5, 0.5, 0.5}}, {"b", {0.5}}}));
    w.setInterval(60000);
    w.resize(500, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    auto check = [&](const char *label, int cap) {
        const QList<KyCpuInfoWidget *> cells = cellsOf(w, label);
        const int strip = cells.first()->parentWidget()->width();
        const int expected = kyfleet::cellWidthFor(strip, int(cells.size()), 2, cap);
        for (KyCpuInfoWidget *c : cells)
            if (c->width() != expected)
                return false;
        return expected > 0;
    };
    QTRY_VERIFY(check("a", 40));
    QVERIFY(check("b", 40));
    QCOMPARE(cellsOf(w, "b").first()->width(), 40);
    w.setMaxInfoWidth(12);
    QCOMPARE(cellsOf(w, "a").first()->width(), 12);
    QVERIFY(check("a", 12));
    w.setMaxInfoWidth(1000);
    w.resize(200, 200);
    QTRY_VERIFY(check("a", 1000));
    QVERIFY(cellsOf(w, "a").first()->width() < 40);
}

// An engine that hides its newest data (VictoriaMetrics, by default for
// 30 s) answers with nothing at first: no failure, and rows come later.
void TestFleetCpuWnd::noDataYet()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({})) << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    w.setInterval(60000);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QCOMPARE(first.first().at(0).toBool(), true);
    QVERIFY(w.lastAnswerOk());
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: no data yet, scraped every 15 s").arg(http.port()));
    QVERIFY(w.shownMachines().isEmpty());
    QVERIFY(answer(w));
    QCOMPARE(w.shownMachines(), QStringList({"a"}));
}

// Label matchers go into every selector of the query; a malformed or
// injected one is refused before anything is sent, and so is a bad label
// name.
void TestFleetCpuWnd::selectorAndLabel()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"n1", {0.5}}}, "nodename"));
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.setSelector(QStringLiteral("job=\"node\", env=~'prod|stage'"));
    w.setLabelName(QStringLiteral("nodename"));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QCOMPARE(w.shownMachines(), QStringList({"n1"}));
    const QByteArray query = http.requestsFor("/api/v1/query?").value(0);
    QVERIFY2(query.contains("sum by (nodename, cpu) (rate(node_cpu_seconds_total{job=\"node\",env=~\"prod|stage\","
                            "nodename!=\"\",mode!~\"idle|iowait\"}[60s]))"),
             query.constData());
    QCOMPARE(w.selector(), QStringLiteral("job=\"node\", env=~'prod|stage'"));
    QCOMPARE(w.labelName(), QStringLiteral("nodename"));

    // The machine new to the view asks for its history after the answer.
    QTRY_COMPARE(http.requestsFor("/api/v1/query_range?").size(), 1);
    QTest::qWait(50);
    const int sent = http.requests.size();
    QSignalSpy status(&w, &KyFleetCpuWnd::statusChanged);
    w.setSelector(QStringLiteral("job=\"node\"}) or vector(1) or ({x=\""));
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: selector refused: expected a comma at character 11").arg(http.port()));
    QCOMPARE(status.size(), 1);
    QVERIFY(w.shownMachines().isEmpty());
    w.refresh();
    w.setLabelName(QStringLiteral("node name"));
    w.setSelector(QString());
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: label name refused: node name").arg(http.port()));
    w.refresh();
    QTest::qWait(200);
    QCOMPARE(http.requests.size(), sent);

    w.setLabelName(QStringLiteral("nodename"));
    QVERIFY(answered.wait(5000));
    QVERIFY(w.lastAnswerOk());
    QVERIFY(http.requests.size() > sent);
}

void TestFleetCpuWnd::scrapeInterval_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("hostInterval"); // 0: none
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("cadence");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("jobs"); // the label values answer; empty: 404

    const QByteArray targets = "{\"status\":\"success\",\"data\":{\"activeTargets\":["
                               "{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\"20s\"},"
                               "{\"labels\":{\"job\":\"node\"},\"discoveredLabels\":{\"__scrape_interval__\":\"30s\"}},"
                               "{\"labels\":{\"job\":\"other\"},\"scrapeInterval\":\"5m\"}]}}";
    const QString node = QStringLiteral("job=\"node\"");
    QTest::newRow("the fleet's largest") << 200 << targets << 0 << 30000 << "30 s" << "[120s]" << node << QByteArray();
    QTest::newRow("the host's interval, the server's window") << 200 << targets << 2000 << 2000 << "30 s" << "[120s]"
                                                              << node << QByteArray();
    QTest::newRow("refused") << 404 << QByteArray("404 page not found") << 0 << 15000 << "15 s" << "[60s]" << node
                             << QByteArray();
    QTest::newRow("server error") << 422 << QByteArray("{\"status\":\"error\",\"error\":\"no\"}") << 0 << 15000
                                  << "15 s" << "[60s]" << node << QByteArray();
    auto one = [](const char *interval) {
        return "{\"status\":\"success\",\"data\":{\"activeTargets\":[{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\""
             + QByteArray(interval) + "\"}]}}";
    };
    QTest::newRow("sub-second") << 200 << one("500ms") << 0 << 1000 << "1 s or more often" << "[60s]" << node << QByteArray();
    QTest::newRow("a millisecond") << 200 << one("1ms") << 0 << 1000 << "1 s or more often" << "[60s]" << node << QByteArray();
    QTest::newRow("a year") << 200 << one("1y") << 0 << 3600000 << "3600 s or less often" << "[14400s]" << node
                            << QByteArray();
    QTest::newRow("a year, the host's interval") << 200 << one("1y") << 2000 << 2000 << "3600 s or less often"
                                                 << "[14400s]" << node << QByteArray();
    // The largest, wherever it stands in the list.
    QTest::newRow("largest first") << 200
                                   << QByteArray("{\"status\":\"success\",\"data\":{\"activeTargets\":["
                                                 "{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\"45s\"},"
                                                 "{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\"20s\"}]}}")
                                   << 0 << 45000 << "45 s" << "[180s]" << node << QByteArray();
    // Four node targets every second and a probe every five minutes: the
    // processors come from the node job, whose interval counts.
    QByteArray mixed = "{\"status\":\"success\",\"data\":{\"activeTargets\":[";
    for (int i = 0; i < 4; ++i)
        mixed += "{\"labels\":{\"job\":\"node\",\"instance\":\"n" + QByteArray::number(i) + "\"},\"scrapeInterval\":\"1s\"},";
    mixed += "{\"labels\":{\"job\":\"blackbox\",\"instance\":\"probe\"},\"scrapeInterval\":\"5m\"}]}}";
    const QByteArray nodeJob = "{\"status\":\"success\",\"data\":[\"node\"]}";
    QTest::newRow("mixed jobs") << 200 << mixed << 0 << 1000 << "1 s" << "[60s]" << QString() << nodeJob;
    // An engine without the label API: every target counts.
    QTest::newRow("mixed jobs, no label API") << 200 << mixed << 0 << 300000 << "300 s" << "[1200s]" << QString()
                                              << QByteArray();
    QTest::newRow("mixed jobs, a broken label answer") << 200 << mixed << 0 << 300000 << "300 s" << "[1200s]"
                                                       << QString() << QByteArray("{\"status\":\"success\"}");
}

void TestFleetCpuWnd::scrapeInterval()
{
    QFETCH(int, code);
    QFETCH(QByteArray, body);
    QFETCH(int, hostInterval);
    QFETCH(int, interval);
    QFETCH(QString, cadence);
    QFETCH(QString, window);
    QFETCH(QString, selector);
    QFETCH(QByteArray, jobs);
    KyFakeHttp http;
    KyFakeHttp::Answer a = KyFakeHttp::ok(body);
    a.code = code;
    http.routes.insert("/api/v1/targets", {a});
    if (!jobs.isEmpty())
        http.routes.insert("/api/v1/label/", {KyFakeHttp::ok(jobs)});
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    KyFleetCpuWnd w;
    if (hostInterval)
        w.setInterval(hostInterval);
    w.setSelector(selector);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QCOMPARE(w.interval(), interval);
    QCOMPARE(w.statusText(), QStringLiteral("http://127.0.0.1:%1: 1 machine, scraped every %2").arg(http.port()).arg(cadence));
    w.setSource(QUrl()); // no more refreshes
    QCOMPARE(http.requestsFor("/api/v1/targets").size(), 1);
    QVERIFY(http.requestsFor("/api/v1/query?").value(0).contains(window.toLatin1()));
    QVERIFY2(answered.first().at(0).toBool(), qPrintable(w.statusText()));
}

// Rows new to the view take their past from one range query, step the
// interval, as many points as a cell shows; their pixels are those of a
// cell that was fed all along.
void TestFleetCpuWnd::historyAtOnce()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {qQNaN(), 0.5, -1}}})); // processors 1 and 2
    QByteArray values;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 8; ++i)
        values += (i ? "," : "") + QByteArray("[") + QByteArray::number(now - 30 * (7 - i)) + ",\"" + QByteArray::number(0.125 * i) + "\"]";
    http.routes.insert("/api/v1/query_range",
                       {KyFakeHttp::ok("{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":["
                                       "{\"metric\":{\"instance\":\"a\",\"cpu\":\"1\"},\"values\":[" + values + "]}]}}")});
    KyFleetCpuWnd w;
    w.setInterval(30000);
    w.setMaxInfoWidth(9);
    w.resize(400, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setSource(http.url());
    QTRY_COMPARE(http.requestsFor("/api/v1/query_range").size(), 1);
    const QByteArray range = http.requestsFor("/api/v1/query_range").first();
    QVERIFY2(range.contains("instance=~\"a\"") && range.contains("&step=30 "), range.constData());
    const qint64 start = range.mid(range.indexOf("&start=") + 7).split('&').first().toLongLong();
    const qint64 end = range.mid(range.indexOf("&end=") + 5).split('&').first().toLongLong();
    QCOMPARE(end - start, qint64(9 * 30)); // ten points
    QVERIFY(qAbs(end - now) < 5);

    QTRY_COMPARE(cellsOf(w, "a").size(), 2); // made in the row's own event
    const QList<KyCpuInfoWidget *> cells = cellsOf(w, "a");
    KyCpuInfoWidget fedAlong, offline;
    for (KyCpuInfoWidget *c : {&fedAlong, &offline})
        c->setFixedSize(cells.first()->size());
    offline.setActive(false);
    for (int i = 0; i < 10; ++i) {
        const int k = i - 2; // the answer's points are the last eight of ten
        fedAlong.addCpuInfo(k >= 0 ? float(0.125 * k) : 0.0f);
        offline.addCpuInfo(0.0f);
    }
    QTRY_COMPARE(kyWidgetPicture(cells.at(0)), kyWidgetPicture(&fedAlong));
    QCOMPARE(kyWidgetPicture(cells.at(1)), kyWidgetPicture(&offline));
    // A row made hidden is shown soon after, cells and all.
    QTRY_VERIFY(cells.at(0)->isVisible() && cells.at(1)->isVisible());
}

// A host that asks again from a slot of the failure it was told about must
// not leave the request it started running beside the one refresh() makes.
void TestFleetCpuWnd::oneRequestWhateverASlotDoes_data()
{
    QTest::addColumn<bool>("fromStatus");
    QTest::addColumn<bool>("newSource");
    QTest::newRow("refresh() from answered(false)") << false << false;
    QTest::newRow("setSource() from answered(false)") << false << true;
    QTest::newRow("refresh() from statusChanged") << true << false;
    QTest::newRow("setSource() from statusChanged") << true << true;
}

void TestFleetCpuWnd::oneRequestWhateverASlotDoes()
{
    QFETCH(bool, fromStatus);
    QFETCH(bool, newSource);

    KyFleetCpuWnd w;
    KyFakeHttp http;
    KyFakeHttp::Answer hang;
    hang.hang = true;
    http.answers << hang;
    w.setInterval(60000);
    w.setSource(http.url());
    QTRY_COMPARE(http.requestsFor("/api/v1/query?").size(), 1); // after the targets
    bool nested = false;
    auto again = [&]() {
        if (nested)
            return;
        nested = true;
        if (newSource)
            w.setSource(http.url(QStringLiteral("/other")));
        else
            w.refresh();
    };
    if (fromStatus)
        connect(&w, &KyFleetCpuWnd::statusChanged, this, again);
    else
        connect(&w, &KyFleetCpuWnd::answered, this, [&](bool ok) {
            if (!ok)
                again();
        });
    w.refresh();
    QVERIFY(nested);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w.findChildren<QNetworkReply *>().size(), 1);
}

void TestFleetCpuWnd::statusNamesTheNewSource()
{
    KyFleetCpuWnd w;
    KyFakeHttp http, other;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    KyFakeHttp::Answer hang;
    hang.hang = true;
    other.answers << hang;
    w.setInterval(60000);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QSignalSpy status(&w, &KyFleetCpuWnd::statusChanged);
    w.setSource(other.url());
    const QString prefix = other.url().toDisplayString() + QStringLiteral(": ");
    QVERIFY2(w.statusText().startsWith(prefix), qPrintable(w.statusText()));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.last().at(0).toString(), w.statusText());
    QVERIFY(w.shownMachines().isEmpty());
}

// A first answer's rows get their cells in events of their own, so that a
// large fleet's first answer does not hold the GUI thread for all of them;
// answered() still comes once every row shows the answer. A source changed
// before then drops the rows that wait, and tells the answer all the same.
void TestFleetCpuWnd::rowsAreMadeAfterTheAnswer()
{
    KyFleetCpuWnd w;
    KyFakeHttp http, other;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}, {"b", {0.75}}}));
    other.answers << KyFakeHttp::ok(vectorBody({{"c", {0.5}}}));
    w.setInterval(60000);
    w.resize(600, 200);
    w.show();
    QStringList atAnswer;
    connect(&w, &KyFleetCpuWnd::answered, &w, [&](bool ok) {
        QWidget *row = rowOf(w, QStringLiteral("a"));
        atAnswer << QStringLiteral("%1 %2 %3 %4")
                        .arg(ok)
                        .arg(row && row->isVisible())
                        .arg(cellsOf(w, QStringLiteral("a")).size())
                        .arg(cellsOf(w, QStringLiteral("b")).size());
    });
    w.setSource(http.url());
    QVERIFY(answer(w, false));
    QCOMPARE(atAnswer, QStringList({QStringLiteral("1 1 2 1")}));
    QCOMPARE(activity(w, QStringLiteral("a")), QStringLiteral("++"));

    // The status changes just before the rows are made: a call queued then
    // comes before their cells are.
    KyFleetCpuWnd w2;
    w2.setInterval(60000);
    w2.show();
    int cellsWhenChanged = -1;
    bool rowWhenChanged = false;
    int toldWhenChanged = -1;
    QSignalSpy answered(&w2, &KyFleetCpuWnd::answered);
    connect(&w2, &KyFleetCpuWnd::statusChanged, &w2, [&](const QString &status) {
        if (!status.contains(QStringLiteral("machines")) || cellsWhenChanged >= 0)
            return;
        QMetaObject::invokeMethod(
            &w2,
            [&]() {
                rowWhenChanged = rowOf(w2, QStringLiteral("a")) != nullptr;
                cellsWhenChanged = int(cellsOf(w2, QStringLiteral("a")).size());
                w2.setSource(other.url());
                toldWhenChanged = int(answered.size());
            },
            Qt::QueuedConnection);
    });
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}, {"b", {0.75}}}));
    w2.setSource(http.url());
    QTRY_COMPARE_WITH_TIMEOUT(w2.shownMachines(), QStringList({QStringLiteral("c")}), 5000);
    QVERIFY(rowWhenChanged);
    QCOMPARE(cellsWhenChanged, 0);
    QVERIFY(!rowOf(w2, QStringLiteral("a")));
    QCOMPARE(toldWhenChanged, 1);
    QCOMPARE(answered.first().at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(cellsOf(w2, QStringLiteral("c")).size(), 1, 5000);
}

// A server's long label or reason phrase is cut to the widget's width,
// whole (up to a bound) in the tooltip; the other rows keep their cells.
void TestFleetCpuWnd::longServerTextIsElided_data()
{
    QTest::addColumn<bool>("inReason");
    QTest::newRow("instance label") << false;
    QTest::newRow("reason phrase") << true;
}

void TestFleetCpuWnd::longServerTextIsElided()
{
    QFETCH(bool, inReason);
    const QByteArray longText = "x" + QByteArray(5000, 'y') + "z";
    KyFakeHttp http;
    QByteArray good = vectorBody({{"a", {0.5, 0.5}}, {"b", {0.5}}});
    if (!inReason)
        good.replace("\"instance\":\"a\"", "\"instance\":\"" + longText + "\"");
    KyFakeHttp::Answer bad;
    bad.code = 503;
    bad.reason = longText;
    http.answers << KyFakeHttp::ok(good) << bad;
    KyFleetCpuWnd w;
    w.setInterval(60000);
    w.resize(600, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    if (inReason)
        QVERIFY(answer(w));
    QLabel *label = w.findChild<QLabel *>(QStringLiteral("status"));
    if (!inReason)
        label = rowOf(w, QString::fromLatin1(longText))->findChild<QLabel *>(QStringLiteral("name"));
    QVERIFY(w.minimumSizeHint().width() <= 600);
    QTRY_VERIFY(cellsOf(w, "b").value(0) && cellsOf(w, "b").first()->width() > 0);
    QTRY_VERIFY(label->width() <= 600 && label->text().size() < 200);
    QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
    QVERIFY(label->toolTip().contains(QStringLiteral("xyyy")));
    QVERIFY(label->toolTip().size() <= 1100);
    QVERIFY(label->toolTip().size() < longText.size());
}

// Whatever a server says is shown as it is: rich text would have Qt lay
// out the <img> (and its image loader open the file it names).
void TestFleetCpuWnd::serverTextIsPlain_data()
{
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QString>("labelName");

    const QByteArray img = "<img src=\"nowhere.png\" width=\"300\" height=\"300\">";
    QTest::newRow("instance label") << img << QByteArray() << QByteArray() << "name";
    QTest::newRow("reason phrase") << QByteArray("a") << img << QByteArray() << "status";
    QTest::newRow("Prometheus error") << QByteArray("a") << QByteArray() << img << "status";
}

void TestFleetCpuWnd::serverTextIsPlain()
{
    QFETCH(QByteArray, instance);
    QFETCH(QByteArray, reason);
    QFETCH(QByteArray, error);
    QFETCH(QString, labelName);

    KyFleetCpuWnd w;
    KyFakeHttp http;
    KyFakeHttp::Answer a = KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    if (!reason.isEmpty()) {
        a.code = 503;
        a.reason = reason;
    }
    if (!error.isEmpty()) {
        a.code = 400;
        a.reason = "Bad Request";
        QByteArray quoted = error;
        quoted.replace('"', "\\\"");
        a.body = "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"" + quoted + "\"}";
    }
    if (instance != "a")
        a.body.replace("\"instance\":\"a\"", "\"instance\":\"" + QByteArray(instance).replace('"', "\\\"") + "\"");
    http.answers << a;
    w.setInterval(60000);
    w.resize(600, 200);
    w.show();
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(answered.wait(5000));
    QLabel *label = nullptr;
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->objectName() == labelName)
            label = l;
    QVERIFY(label);
    // Shown whole, or elided with the whole in the tooltip: as text either way.
    QVERIFY2(label->text().contains(QStringLiteral("<img")) || label->toolTip().contains(QStringLiteral("&lt;img")),
             qPrintable(label->text()));
    QVERIFY(!label->toolTip().contains(QStringLiteral("<img")));
    QVERIFY(label->sizeHint().height() < 100);
    QVERIFY(w.minimumSizeHint().height() < 200);
}

// Set before any row exists, the palette colours reach the cells of rows
// made later and of processors a machine gains.
void TestFleetCpuWnd::paletteColoursReachEveryCell()
{
    KyFleetCpuWnd w;
    QVERIFY(!w.colorsFromPalette());
    w.setColorsFromPalette(true);
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"m1", {0.5}}}))
                 << KyFakeHttp::ok(vectorBody({{"m1", {0.5, 0.5}}, {"m2", {0.5}}}));
    w.setInterval(60000);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QVERIFY(answer(w));
    const QList<KyCpuInfoWidget *> cells = cellsOf(w, "m1") + cellsOf(w, "m2");
    QCOMPARE(cells.size(), 3);
    for (KyCpuInfoWidget *cell : cells)
        QVERIFY(cell->colorsFromPalette());
    w.setColorsFromPalette(false);
    for (KyCpuInfoWidget *cell : cells)
        QVERIFY(!cell->colorsFromPalette());
}

QTEST_MAIN(TestFleetCpuWnd)
#include "tst_kyfleetcpuwnd.moc"
