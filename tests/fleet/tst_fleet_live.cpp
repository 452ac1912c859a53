// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget against the real thing: two node_exporters over the
// fixture machines in tests/fixtures/fleet, and two engines scraping both
// every second, Prometheus and VictoriaMetrics, all on free loopback ports
// and stopped again by their own process ids. As operators run them, the
// engines scrape more than node CPU counters: a probe without them every
// five minutes, and machine-b again in a job that claims a tenth of a
// second. A second Prometheus loads the shipped recording rules, and
// vmalert evaluates the same file against VictoriaMetrics. The test
// advances the machines' counters by fixed
// amounts per step, so every interval has known fractions whatever the
// timing; the tolerance is float rounding only (kTolerance).
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "kycpuinfowidget.h"
#include "kyfleetcpuwnd.h"

namespace {

// A chain of real processes is fed counters whose growth is fixed, and the widget at its end is
// compared with fractions worked out by hand. A repeating timer has each Machine rewrite its stat
// file; the exporters read those files, the engines scrape the exporters, and the widget or
// instantQuery() asks the engines. initTestCase() brings the processes up from the exporters
// onward, since each later config names the ports of earlier ones, and stopAll() takes them down.
// The tests share those processes, their ports and the step count. Waits have to keep the event
// loop running, because the counters move only when the timer fires.
const char kExporter[] = "/usr/bin/prometheus-node-exporter";
const char kPrometheus[] = "/usr/bin/prometheus";
const char kVictoriaMetrics[] = "/usr/bin/victoria-metrics";
const char kVmalert[] = "/usr/bin/vmalert";
// Has to equal the record name in the file KY_RULES_FILE points to: it is queried by this name,
// and the widget's status text is expected to end with it when the rules are in use.
const char kRecord[] = "instance:kycpuusage_busy:avg_ratio_rate1m";
const float kTolerance = 0.001f; // of a fraction; the counters' ratios are exact
// In milliseconds. Bounds each attempt of start() to become ready, so three attempts may take
// about a minute, and also most waits for the widget to reach an expected state.
const int kStartMs = 20000;

// Per step, in ticks: user nice system idle iowait irq softirq steal guest
// guest_nice, for each listed processor.
struct Advance {
    // The number in the cpuN line, not a position in the list: machine-b lists 0, 1 and 3.
    int cpu;
    int ticks[10];
};
// Each processor's first eight columns add up to 100 ticks, so busy ticks read as percent.
// Processor 0 has 50 idle and 25 iowait, which leaves 25 busy, or 0.25; processor 1 has 20 and 5,
// which leaves 0.75. The 8 guest ticks are not added again, as Linux already counts them in user.
// The fractions are ratios between modes, so they do not depend on how much real time a step
// takes.
const QList<Advance> kMachineA = {{0, {10, 5, 5, 50, 25, 2, 2, 1, 8, 0}}, {1, {40, 10, 20, 20, 5, 2, 2, 1, 0, 0}}};
// Busy ticks are 10, 20 and 60 of 100. Processor 2 is not listed, so its counters stand still.
const QList<Advance> kMachineB = {
    {0, {5, 0, 5, 90, 0, 0, 0, 0, 0, 0}}, {1, {10, 10, 0, 80, 0, 0, 0, 0, 0, 0}}, {3, {30, 0, 20, 40, 0, 0, 0, 10, 0, 0}}};
const QVector<float> kFractionsA = {0.25f, 0.75f};
// Indexed by processor number, so the -1 holds the place of processor 2, which does not run.
// Changing the ticks above means working these out again, along with the 50 and 30 percent the
// tests expect.
const QVector<float> kFractionsB = {0.1f, 0.2f, -1.0f, 0.6f};

// Port 0 lets the kernel choose. The probe lets go of the port on return, so another process may
// take it before the server binds it; start() therefore asks for a new one on each attempt.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The samples of an instant query, by instance; empty when it failed.
QMap<QString, double> instantQuery(quint16 port, const QString &query)
{
    // The request is awaited in a nested event loop, so the step timer goes on firing meanwhile.
    // The transfer timeout finishes a stalled reply with an error, which also ends the loop.
    QNetworkAccessManager nam;
    QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(port));
    url.setQuery(QStringLiteral("query=") + QString::fromLatin1(QUrl::toPercentEncoding(query)));
    QNetworkRequest request(url);
    request.setTransferTimeout(2000);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QMap<QString, double> out;
    const QJsonArray result = QJsonDocument::fromJson(reply->readAll()).object()[QLatin1String("data")].toObject()[QLatin1String("result")].toArray();
    for (const QJsonValue &v : result)
        out[v[QLatin1String("metric")][QLatin1String("instance")].toString()] = v[QLatin1String("value")][1].toString().toDouble();
    delete reply;
    return out;
}

// Gives 0 when no HTTP answer came, as while a server has not bound its port yet, so a caller can
// poll by comparing with 200.
int httpStatus(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(1000);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second bound on the wait, beside the transfer timeout. If it ends the loop, the reply is
    // still under way, which is why it is aborted before it is deleted.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->abort();
    delete reply;
    return code;
}

bool near(const QVector<float> &got, const QVector<float> &want)
{
    // An unknown machine's empty list fails here instead of passing for want of elements to
    // compare. A processor too many or too few fails as well.
    if (got.size() != want.size())
        return false;
    for (int i = 0; i < got.size(); ++i)
        if (qAbs(got[i] - want[i]) > kTolerance)
            return false;
    return true;
}

// One character per processor cell of the row whose object name is label, + for active and . for
// not. Without such a row the string is empty, which differs from a row of inactive cells such as
// "..", so the tests can tell a missing row from a dimmed one.
QString activity(KyFleetCpuWnd &w, const QString &label)
{
    QWidget *row = w.findChild<QWidget *>(label);
    QString out;
    if (row)
        for (KyCpuInfoWidget *c : row->findChildren<KyCpuInfoWidget *>())
            out += c->isActive() ? QLatin1Char('+') : QLatin1Char('.');
    return out;
}

// One fixture machine copied to a scratch tree whose proc/stat the test
// rewrites, each time whole and by rename, so no scrape reads half a file.
class Machine
{
public:
    Machine(const QString &fixture, const QString &root, const QList<Advance> &advance)
        : m_root(root), m_advance(advance)
    {
        // QFile::copy() does not create directories, so both trees have to exist before the copy
        // and before the first write.
        QDir().mkpath(root + QStringLiteral("/proc"));
        QDir().mkpath(root + QStringLiteral("/sys/devices/system/cpu"));
        QFile::copy(fixture + QStringLiteral("/sys/devices/system/cpu/online"),
                    root + QStringLiteral("/sys/devices/system/cpu/online"));
        QFile in(fixture + QStringLiteral("/proc/stat"));
        if (in.open(QIODevice::ReadOnly))
            m_base = QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'));
        // Step 0 puts the fixture's own counters in place, so that proc/stat exists before an
        // exporter is started on this tree.
        write(0);
    }

    // Each value is worked out from the fixture's base and the step number, not from the last file
    // written, so a delayed or repeated step adds no error. At step 3, processor 1 of machine-b
    // stands 30 user, 30 nice and 240 idle ticks above its base.
    void write(int step)
    {
        QStringList out;
        QVector<qint64> sum(10, 0);
        QStringList cpus, rest;
        for (const QString &line : m_base) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Blank lines are dropped, and so is the aggregate cpu line, which is built again
            // below from the moved counters.
            if (f.isEmpty() || f[0] == QLatin1String("cpu"))
                continue;
            if (!f[0].startsWith(QLatin1String("cpu"))) {
                // Lines that are not about processors are kept as they are and written after the
                // processors.
                rest << line;
                continue;
            }
            const int id = f[0].mid(3).toInt();
            QStringList values;
            for (int k = 0; k < 10; ++k) {
                // A column the fixture's line lacks reads as an empty string and so counts as 0.
                qint64 v = f.value(k + 1).toLongLong();
                // A processor that is not in the list matches nothing and keeps its base values,
                // which is how machine-b's processor 2 stays at rest.
                for (const Advance &a : m_advance)
                    if (a.cpu == id)
                        v += qint64(step) * a.ticks[k];
                sum[k] += v;
                values << QString::number(v);
            }
            cpus << f[0] + QLatin1Char(' ') + values.join(QLatin1Char(' '));
        }
        QStringList total;
        for (qint64 v : sum)
            total << QString::number(v);
        // The kernel's order: the aggregate line first, with its two spaces, then the processors,
        // then the rest. The aggregate is the sum of the lines below it, so the file stays
        // consistent at every step.
        out << QStringLiteral("cpu  ") + total.join(QLatin1Char(' ')) << cpus << rest;
        QFile tmp(m_root + QStringLiteral("/proc/stat.new"));
        if (tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            tmp.write(out.join(QLatin1Char('\n')).toLatin1());
            // Closing writes out what is still buffered. It has to come before the rename, or a
            // scrape could open the new proc/stat while part of it is missing.
            tmp.close();
            ::rename(qPrintable(tmp.fileName()), qPrintable(m_root + QStringLiteral("/proc/stat")));
        }
    }

    QString root() const { return m_root; }

private:
    QString m_root;
    QList<Advance> m_advance;
    QStringList m_base;
};

} // namespace

class TestFleetLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void serverShowsBothMachines_data();
    void serverShowsBothMachines();
    void intervalOfTheProcessorsJobs_data();
    void intervalOfTheProcessorsJobs();
    void exporterShowsOneMachine();
    void demoShowsTheFleet();
    void serverStopsAndComesBack();
    void topRowsFromRecordedSeries_data();
    void topRowsFromRecordedSeries();

private:
    // Starts program with args on a free port (retried if the port was taken
    // meanwhile) until url answers 200. Returns the port, 0 on failure.
    quint16 start(QProcess &process, const char *program, const std::function<QStringList(quint16)> &args,
                  const QString &readyPath, quint16 fixedPort = 0);
    void startPrometheus();
    void stopAll();

    // Declared before the processes and so destroyed after them: a QProcess ends its program when
    // it is destroyed, and the programs have their logs and data in this directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Machine> m_a, m_b;
    QProcess m_exporterA, m_exporterB, m_probe, m_prometheus, m_victoria, m_promRules, m_vmalert;
    // 0 stands for not running. m_portVictoria stays 0 without VictoriaMetrics, and its rows are
    // skipped; m_portProm is also the port a later startPrometheus() asks for again.
    quint16 m_portA = 0, m_portB = 0, m_portProbe = 0, m_portProm = 0, m_portVictoria = 0, m_portPromRules = 0;
    QTimer m_stepper;
    int m_step = 0;
};

quint16 TestFleetLive::start(QProcess &process, const char *program, const std::function<QStringList(quint16)> &args,
                             const QString &readyPath, quint16 fixedPort)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // With a fixed port all three attempts use the same one; otherwise each attempt gets a new
        // one, and args is called again to build the command line for it.
        const quint16 port = fixedPort ? fixedPort : freePort();
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Named after program and port, so the two Prometheus servers write separate logs. A
        // restart on the same port opens the same file anew and replaces what the first run wrote.
        process.setStandardOutputFile(m_dir->filePath(QFileInfo(QString::fromLatin1(program)).fileName()
                                                      + QStringLiteral("-%1.log").arg(port)));
        process.start(QString::fromLatin1(program), args(port));
        if (!process.waitForStarted(5000))
            continue;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(readyPath));
        QElapsedTimer t;
        t.start();
        // A program that exits early, say because its port was taken, ends the wait at once
        // instead of using up the whole time.
        while (t.elapsed() < kStartMs && process.state() == QProcess::Running) {
            // Only a 200 counts, not a mere connection: Prometheus answers its ready path with an
            // error status while it is still loading.
            if (httpStatus(url) == 200)
                return port;
            // Waits with the event loop running, so the machines' counters also move while later
            // servers come up.
            QTest::qWait(200);
        }
        process.kill();
        process.waitForFinished(5000);
    }
    return 0;
}

void TestFleetLive::initTestCase()
{
    if (!QFile::exists(QString::fromLatin1(kExporter)) || !QFile::exists(QString::fromLatin1(kPrometheus)))
        QSKIP("prometheus and prometheus-node-exporter are not installed (tools/deps.sh installs them)");
    m_dir.reset(new QTemporaryDir);
    // Setting KY_FLEET_KEEP to anything but an empty string keeps the directory, with the servers'
    // logs and configs, after the run.
    m_dir->setAutoRemove(qEnvironmentVariableIsEmpty("KY_FLEET_KEEP"));
    QVERIFY(m_dir->isValid());
    const QString fixtures = QStringLiteral(KY_FIXTURES_DIR "/fleet");
    m_a.reset(new Machine(fixtures + QStringLiteral("/machine-a"), m_dir->filePath(QStringLiteral("a")), kMachineA));
    m_b.reset(new Machine(fixtures + QStringLiteral("/machine-b"), m_dir->filePath(QStringLiteral("b")), kMachineB));
    connect(&m_stepper, &QTimer::timeout, this, [this]() {
        ++m_step;
        m_a->write(m_step);
        m_b->write(m_step);
    });
    // About three steps a second, so two scrapes one second apart see the counters moved. The
    // timer starts before the exporters do, so their first readings may already be past step 0.
    m_stepper.start(300);

    // The returned function refers to the Machine instead of copying it; m_a and m_b own the
    // machines for longer than start() needs it.
    auto exporterArgs = [](const Machine &m) {
        return [&m](quint16 port) {
            return QStringList{QStringLiteral("--path.procfs=") + m.root() + QStringLiteral("/proc"),
                               QStringLiteral("--path.sysfs=") + m.root() + QStringLiteral("/sys"),
                               QStringLiteral("--collector.disable-defaults"), QStringLiteral("--collector.cpu"),
                               QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)};
        };
    };
    m_portA = start(m_exporterA, kExporter, exporterArgs(*m_a), QStringLiteral("/metrics"));
    QVERIFY2(m_portA, "node_exporter for machine-a did not come up");
    m_portB = start(m_exporterB, kExporter, exporterArgs(*m_b), QStringLiteral("/metrics"));
    QVERIFY2(m_portB, "node_exporter for machine-b did not come up");
    // A target with no processor counters, as a blackbox probe is.
    m_portProbe = start(m_probe, kExporter, [](quint16 port) {
        return QStringList{QStringLiteral("--collector.disable-defaults"), QStringLiteral("--collector.time"),
                           QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)};
    }, QStringLiteral("/metrics"));
    QVERIFY2(m_portProbe, "the probe exporter did not come up");

    QFile config(m_dir->filePath(QStringLiteral("prometheus.yml")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // arg() replaces every occurrence of a marker, so %2 puts machine-b's port into both the node
    // and the fast job. The instance labels take the place of the address and become the names of
    // the rows. The probe has none, so its instance would be its address.
    config.write(QStringLiteral("global:\n"
                                "  scrape_interval: 1s\n"
                                "  scrape_timeout: 1s\n"
                                "scrape_configs:\n"
                                "  - job_name: node\n"
                                "    static_configs:\n"
                                "      - targets: ['127.0.0.1:%1']\n"
                                "        labels: {instance: machine-a}\n"
                                "      - targets: ['127.0.0.1:%2']\n"
                                "        labels: {instance: machine-b}\n"
                                "  - job_name: blackbox\n"
                                "    scrape_interval: 5m\n"
                                "    static_configs:\n"
                                "      - targets: ['127.0.0.1:%3']\n"
                                "  - job_name: fast\n"
                                "    scrape_interval: 100ms\n"
                                "    scrape_timeout: 100ms\n"
                                "    static_configs:\n"
                                "      - targets: ['127.0.0.1:%2']\n"
                                "        labels: {instance: machine-b}\n")
                     .arg(m_portA)
                     .arg(m_portB)
                     .arg(m_portProbe)
                     .toLatin1());
    config.close();
    startPrometheus();
    QVERIFY2(m_portProm, "prometheus did not come up");

    // The same scrapes, with the shipped rules evaluated every second.
    QFile base(config.fileName()), rules(m_dir->filePath(QStringLiteral("prometheus-rules.yml")));
    QVERIFY(base.open(QIODevice::ReadOnly) && rules.open(QIODevice::WriteOnly));
    // Adds one key under global and one at the end. rule_files starts in the first column, so YAML
    // takes it as a new top-level key and not as part of the last scrape job.
    rules.write(base.readAll().replace("global:\n", "global:\n  evaluation_interval: 1s\n")
                + "rule_files: ['" KY_RULES_FILE "']\n");
    rules.close();
    // Has a storage path of its own, as a Prometheus server locks its data directory. It also
    // keeps the recorded series out of the first server, which the rows without rules depend on.
    m_portPromRules = start(m_promRules, kPrometheus, [this](quint16 port) {
        return QStringList{QStringLiteral("--config.file=") + m_dir->filePath(QStringLiteral("prometheus-rules.yml")),
                           QStringLiteral("--storage.tsdb.path=") + m_dir->filePath(QStringLiteral("tsdb-rules")),
                           QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)};
    }, QStringLiteral("/-/ready"));
    QVERIFY2(m_portPromRules, "prometheus with the rules did not come up");

    if (QFile::exists(QString::fromLatin1(kVictoriaMetrics))) {
        // It scrapes the same exporters by the same file. Its default hides
        // the newest 30 s of data; 1 s keeps the test short, and the widget
        // copes with either.
        m_portVictoria = start(m_victoria, kVictoriaMetrics, [this](quint16 port) {
            return QStringList{QStringLiteral("-httpListenAddr=127.0.0.1:%1").arg(port),
                               QStringLiteral("-storageDataPath=") + m_dir->filePath(QStringLiteral("victoria")),
                               QStringLiteral("-promscrape.config=") + m_dir->filePath(QStringLiteral("prometheus.yml")),
                               QStringLiteral("-search.latencyOffset=1s")};
        }, QStringLiteral("/health"));
        QVERIFY2(m_portVictoria, "victoria-metrics did not come up");
    }
}

void TestFleetLive::startPrometheus()
{
    // The second start takes the port of the first, where the widget asks.
    auto args = [this](quint16 port) {
        return QStringList{QStringLiteral("--config.file=") + m_dir->filePath(QStringLiteral("prometheus.yml")),
                           QStringLiteral("--storage.tsdb.path=") + m_dir->filePath(QStringLiteral("tsdb")),
                           QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)};
    };
    // On the first call m_portProm is 0, which lets start() choose a port. If a restart fails,
    // m_portProm becomes 0, and the caller checks for that.
    m_portProm = start(m_prometheus, kPrometheus, args, QStringLiteral("/-/ready"), m_portProm);
}

void TestFleetLive::stopAll()
{
    m_stepper.stop();
    // Each program is stopped before the ones it reads from: vmalert before VictoriaMetrics, the
    // engines before the exporters. One that was never started, or has already ended, is passed
    // over.
    for (QProcess *p : {&m_vmalert, &m_victoria, &m_promRules, &m_prometheus, &m_exporterA, &m_exporterB, &m_probe}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // The polite request comes first so that an engine can close its storage; it is killed
        // only if it is still there after ten seconds.
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void TestFleetLive::cleanupTestCase()
{
    stopAll();
}

void TestFleetLive::serverShowsBothMachines_data()
{
    QTest::addColumn<bool>("victoria");
    QTest::newRow("prometheus") << false;
    QTest::newRow("victoria-metrics") << true;
}

// Both engines compute the same rows and fractions from the same scrapes.
void TestFleetLive::serverShowsBothMachines()
{
    QFETCH(bool, victoria);
    if (victoria && !m_portVictoria)
        QSKIP("victoria-metrics is not installed (tools/deps.sh installs it)");
    const quint16 port = victoria ? m_portVictoria : m_portProm;
    KyFleetCpuWnd w;
    w.resize(600, 120);
    w.show();
    // Limits the query to the node job, as machine-b is scraped by the fast job too.
    w.setSelector(QStringLiteral("job=\"node\""));
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(near(w.machineFractions(QStringLiteral("machine-a")), kFractionsA)
                                 && near(w.machineFractions(QStringLiteral("machine-b")), kFractionsB),
                             kStartMs);
    QCOMPARE(w.shownMachines(), QStringList({QStringLiteral("machine-a"), QStringLiteral("machine-b")}));
    // Totals are in percent, so the tolerance is scaled by 100 to a tenth of a point. Machine-a is
    // the mean of 0.25 and 0.75, which is 50. Machine-b is (0.1 + 0.2 + 0.6) / 3, which is 30;
    // counting the processor at rest as a fourth would give 22.5.
    QVERIFY(qAbs(w.machineTotal(QStringLiteral("machine-a")) - 50.0f) < 100 * kTolerance);
    QVERIFY(qAbs(w.machineTotal(QStringLiteral("machine-b")) - 30.0f) < 100 * kTolerance);
    // The fractions are in before the rows' cells, which new rows get in
    // events of their own.
    QTRY_COMPARE(activity(w, QStringLiteral("machine-a")), QStringLiteral("++"));
    QTRY_COMPARE(activity(w, QStringLiteral("machine-b")), QStringLiteral("++.+"));
    // A server lists its targets a few seconds after it starts; until then
    // the meter asks at the fallback and asks for them again.
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("http://127.0.0.1:%1: 2 machines, scraped every 1 s").arg(port),
                              kStartMs);
    QCOMPARE(w.interval(), 1000);
}

void TestFleetLive::intervalOfTheProcessorsJobs_data()
{
    QTest::addColumn<bool>("victoria");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("status");
    // The probe's five minutes are no processor's: the node job's second is
    // the largest of the jobs that expose the counters.
    QTest::newRow("prometheus, every job") << false << QString() << QStringLiteral("2 machines, scraped every 1 s");
    QTest::newRow("victoria-metrics, every job") << true << QString() << QStringLiteral("2 machines, scraped every 1 s");
    // A tenth of a second is below what a rate can use.
    QTest::newRow("prometheus, the fast job") << false << QStringLiteral("job=\"fast\"")
                                              << QStringLiteral("1 machine, scraped every 1 s or more often");
    QTest::newRow("victoria-metrics, the fast job") << true << QStringLiteral("job=\"fast\"")
                                                    << QStringLiteral("1 machine, scraped every 1 s or more often");
}

void TestFleetLive::intervalOfTheProcessorsJobs()
{
    QFETCH(bool, victoria);
    QFETCH(QString, selector);
    QFETCH(QString, status);
    if (victoria && !m_portVictoria)
        QSKIP("victoria-metrics is not installed (tools/deps.sh installs it)");
    const quint16 port = victoria ? m_portVictoria : m_portProm;
    KyFleetCpuWnd w;
    w.setSelector(selector);
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("http://127.0.0.1:%1: ").arg(port) + status, kStartMs);
    // Holds for the fast job as well: its 100 ms are raised to the one second the status text
    // names.
    QCOMPARE(w.interval(), 1000);
    // The node and fast jobs scrape the same exporter for machine-b, so the expected fractions are
    // the same whichever of them the selector lets through.
    QTRY_VERIFY_WITH_TIMEOUT(near(w.machineFractions(QStringLiteral("machine-b")), kFractionsB), kStartMs);
}

void TestFleetLive::exporterShowsOneMachine()
{
    KyFleetCpuWnd w;
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(m_portA)));
    // No server gives this machine an instance name here, so its row is expected under the host
    // and port that were asked.
    const QString label = QStringLiteral("127.0.0.1:%1").arg(m_portA);
    QTRY_VERIFY_WITH_TIMEOUT(near(w.machineFractions(label), kFractionsA), kStartMs);
    QCOMPARE(w.shownMachines(), QStringList(label));
}

void TestFleetLive::demoShowsTheFleet()
{
#ifndef KY_DEMO_BIN
    QSKIP("the demo is not built (KY_BUILD_EXAMPLES=OFF)");
#else
    QProcess demo;
    // Standard error goes straight to the test's own output, while standard output is kept to be
    // searched for the rows below.
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString picture = m_dir->filePath(QStringLiteral("fleet.png"));
    demo.start(QStringLiteral(KY_DEMO_BIN), {QStringLiteral("--fleet"), QStringLiteral("127.0.0.1:%1").arg(m_portProm),
                                             QStringLiteral("--screenshot"), picture, QStringLiteral("--after"),
                                             QStringLiteral("4")});
    // Waiting with the event loop running, so the counters keep moving.
    QTRY_VERIFY_WITH_TIMEOUT(demo.state() == QProcess::NotRunning, 30000);
    const QString out = QString::fromLocal8Bit(demo.readAllStandardOutput());
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("row machine-a: 50.00%")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("row machine-b: 30.00%")), qPrintable(out));
    QVERIFY(QImage(picture).width() > 0);
#endif
}

void TestFleetLive::serverStopsAndComesBack()
{
    KyFleetCpuWnd w;
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_portProm)));
    QTRY_VERIFY_WITH_TIMEOUT(near(w.machineFractions(QStringLiteral("machine-b")), kFractionsB), kStartMs);

    m_prometheus.terminate();
    QVERIFY(m_prometheus.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!w.lastAnswerOk(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(),
                              QStringLiteral("http://127.0.0.1:%1: connection refused").arg(m_portProm), 5000);
    // The rows outlast the lost connection with their cells inactive: two for machine-a and four
    // for machine-b, which counts the processor that does not run. A removed row would give an
    // empty string.
    QCOMPARE(activity(w, QStringLiteral("machine-a")), QStringLiteral(".."));
    QCOMPARE(activity(w, QStringLiteral("machine-b")), QStringLiteral("...."));

    // The same port and data directory are used again. The widget's source is not set a second
    // time, so it has to find the server by its own repeated requests.
    startPrometheus();
    QVERIFY2(m_portProm, "prometheus did not come back on its port");
    QTRY_VERIFY_WITH_TIMEOUT(w.lastAnswerOk() && activity(w, QStringLiteral("machine-a")) == QLatin1String("++")
                                 && activity(w, QStringLiteral("machine-b")) == QLatin1String("++.+"),
                             kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(near(w.machineFractions(QStringLiteral("machine-a")), kFractionsA), kStartMs);
}

void TestFleetLive::topRowsFromRecordedSeries_data()
{
    QTest::addColumn<bool>("victoria");
    QTest::addColumn<bool>("rules");
    QTest::newRow("prometheus, counters") << false << false;
    QTest::newRow("prometheus, shipped rules") << false << true;
    // vmalert starts with its row, after the one without it.
    QTest::newRow("victoria-metrics, counters") << true << false;
    QTest::newRow("victoria-metrics, shipped rules by vmalert") << true << true;
}

// With the rules evaluated, each machine's recorded busy fraction is the
// mean over its processors that ran; the top query reads it, and where no
// rules are the counters, to the same rows.
void TestFleetLive::topRowsFromRecordedSeries()
{
    QFETCH(bool, victoria);
    QFETCH(bool, rules);
    if (victoria && !m_portVictoria)
        QSKIP("victoria-metrics is not installed (tools/deps.sh installs it)");
    // Started once and left running until stopAll(). From then on the recorded series is in
    // VictoriaMetrics, so the row that expects none has to come before this one.
    if (victoria && rules && m_vmalert.state() == QProcess::NotRunning) {
        if (!QFile::exists(QString::fromLatin1(kVmalert)))
            QSKIP("vmalert is not installed (victoria-metrics ships it)");
        const QString vm = QStringLiteral("http://127.0.0.1:%1").arg(m_portVictoria);
        QVERIFY2(start(m_vmalert, kVmalert, [vm](quint16 port) {
            // Reads the counters from VictoriaMetrics and writes the recorded series back to the
            // same server, where the widget then finds both.
            return QStringList{QStringLiteral("-rule=" KY_RULES_FILE), QStringLiteral("-datasource.url=") + vm,
                               QStringLiteral("-remoteWrite.url=") + vm, QStringLiteral("-evaluationInterval=1s"),
                               QStringLiteral("-httpListenAddr=127.0.0.1:%1").arg(port)};
        }, QStringLiteral("/health")), "vmalert did not come up");
    }
    // Rules on Prometheus mean the second server, whereas VictoriaMetrics is the same server with
    // or without them.
    const quint16 port = victoria ? m_portVictoria : rules ? m_portPromRules : m_portProm;
    const QString record = QString::fromLatin1(kRecord);
    if (rules) {
        // The engine evaluates the file: both machines' means, as the meter
        // would compute them.
        QTRY_VERIFY_WITH_TIMEOUT(instantQuery(port, record).size() == 2
                                     && qAbs(instantQuery(port, record).value(QStringLiteral("machine-a")) - 0.5) < kTolerance
                                     && qAbs(instantQuery(port, record).value(QStringLiteral("machine-b")) - 0.3) < kTolerance,
                                 kStartMs);
    } else {
        QVERIFY(instantQuery(port, record).isEmpty());
    }
    KyFleetCpuWnd w;
    // With room for one row, the choice falls to the top query: machine-a at 0.5 goes before
    // machine-b at 0.3, so two machines are counted and one is hidden.
    w.setMaxRows(1);
    w.setSelector(QStringLiteral("job=\"node\""));
    w.setSource(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    QTRY_VERIFY_WITH_TIMEOUT(w.lastAnswerOk() && near(w.machineFractions(QStringLiteral("machine-a")), kFractionsA),
                             kStartMs);
    QCOMPARE(w.shownMachines(), QStringList(QStringLiteral("machine-a")));
    QCOMPARE(w.machineCount(), 2);
    QCOMPARE(w.hiddenCount(), 1);
    // Checks both directions: the status names the recorded series when the rules are evaluated,
    // and does not when the rows were chosen from the counters.
    QCOMPARE(w.statusText().endsWith(QStringLiteral("; busiest by ") + record), rules);
}

QTEST_MAIN(TestFleetLive)
#include "tst_fleet_live.moc"
