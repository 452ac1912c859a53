// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The two answer parsers: what they take from good bodies, and that they
// refuse broken ones with a reason.
#include <QtTest>

#include <string>

#include "kyfleetparse.h"

using kyfleet::FleetReading;

namespace {

// "machine:cpu:mode=value" for every recorded series, machines in order of
// appearance, so a whole reading compares as one string.
QString describe(const FleetReading &r)
{
    static const char *names[] = {"user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal"};
    QStringList out;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const kyfleet::MachineCounters &m = r.machine(i);
        for (std::size_t c = 0; c < m.cpus.size(); ++c)
            for (int k = 0; k < kyusage::ModeCount; ++k)
                if (m.cpus[c][k] != 0)
                    out << QStringLiteral("%1:%2:%3=%4").arg(QString::fromStdString(m.label)).arg(m.ids[c]).arg(names[k]).arg(m.cpus[c][k]);
    }
    return out.join(QLatin1Char(' '));
}

QByteArray sample(const char *instance, const char *cpu, const char *mode, const char *value)
{
    return QByteArray("{\"metric\":{\"__name__\":\"node_cpu_seconds_total\",\"cpu\":\"") + cpu
         + "\",\"instance\":\"" + instance + "\",\"job\":\"node\",\"mode\":\"" + mode
         + "\"},\"value\":[1703260800.123,\"" + value + "\"]}";
}

QByteArray vector(const QByteArray &result)
{
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[" + result + "]}}";
}

} // namespace

class TestFleetParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prometheusGood_data();
    void prometheusGood();
    void prometheusBad_data();
    void prometheusBad();
    void exporterGood_data();
    void exporterGood();
    void exporterBad_data();
    void exporterBad();
    void sampleValues_data();
    void sampleValues();
    void readingIsReused();
    void readingBounds();
};

void TestFleetParse::prometheusGood_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty fleet") << vector("") << QString();
    QTest::newRow("two machines, interleaved as Prometheus orders them")
        << vector(sample("b", "0", "idle", "10") + "," + sample("a", "0", "user", "1.5") + ","
                  + sample("b", "1", "system", "2") + "," + sample("a", "0", "steal", "0.25"))
        << "b:0:idle=10 b:1:system=2 a:0:user=1.5 a:0:steal=0.25";
    QTest::newRow("gap: processor 1 unlisted")
        << vector(sample("a", "2", "idle", "7") + "," + sample("a", "0", "idle", "3"))
        << "a:0:idle=3 a:2:idle=7";
    QTest::newRow("processors are the numbers named, not the highest + 1")
        << vector(sample("a", "4095", "idle", "1") + "," + sample("b", "10", "idle", "2") + ","
                  + sample("b", "2", "idle", "3") + "," + sample("b", "0", "idle", "4") + ","
                  + sample("b", "2", "user", "5"))
        << "a:4095:idle=1 b:0:idle=4 b:2:user=5 b:2:idle=3 b:10:idle=2";
    QTest::newRow("guest modes and odd processors are skipped")
        << vector(sample("a", "0", "guest", "9") + "," + sample("a", "x", "idle", "1") + ","
                  + sample("a", "-1", "idle", "1") + "," + sample("a", "4096", "idle", "1") + ","
                  + sample("a", "0", "nice", "4"))
        << "a:0:nice=4";
    QTest::newRow("a series without an instance is skipped")
        << vector("{\"metric\":{\"__name__\":\"node_cpu_seconds_total\",\"cpu\":\"0\",\"mode\":\"idle\"},"
                  "\"value\":[1,\"7\"]}," + sample("a", "0", "idle", "3"))
        << "a:0:idle=3";
    QTest::newRow("another metric is skipped")
        << vector("{\"metric\":{\"__name__\":\"up\",\"cpu\":\"0\",\"instance\":\"a\",\"mode\":\"idle\"},"
                  "\"value\":[1,\"1\"]}")
        << QString();
    QTest::newRow("escapes in labels, members in any order, whitespace")
        << QByteArray("{ \"data\" : { \"result\" : [ { \"value\" : [ 1e3 , \"5\" ] , \"metric\" : { \"mode\" : "
                      "\"\\u0069dle\", \"instance\" : \"h\\u00e9\\\"x\\ud83d\\ude00\", \"cpu\":\"0\" } } ],"
                      " \"resultType\" : \"vector\" }, \"status\" : \"success\", \"warnings\": [\"w\", null, true] }\n")
        << QString::fromUtf8("h\xC3\xA9\"x\xF0\x9F\x98\x80:0:idle=5");
    QTest::newRow("special values")
        << vector(sample("a", "0", "user", "+Inf") + "," + sample("a", "0", "idle", "NaN"))
        << "a:0:user=inf a:0:idle=nan";
}

void TestFleetParse::prometheusGood()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    FleetReading r;
    const kyfleet::ParseResult result = kyfleet::parsePrometheusQuery(body.constData(), std::size_t(body.size()), r);
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(describe(r), expected);
}

void TestFleetParse::prometheusBad_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    const QByteArray good = vector(sample("a", "0", "idle", "1"));
    QTest::newRow("empty") << QByteArray() << "malformed JSON";
    QTest::newRow("truncated") << good.left(good.size() - 3) << "malformed JSON";
    QTest::newRow("trailing text") << good + "x" << "text after";
    QTest::newRow("trailing comma") << vector(sample("a", "0", "idle", "1") + ",") << "malformed JSON";
    QTest::newRow("bad escape") << vector(sample("a\\x", "0", "idle", "1")) << "bad escape";
    QTest::newRow("lone surrogate") << vector(sample("a\\ud800", "0", "idle", "1")) << "surrogate";
    QTest::newRow("raw control character") << vector(sample("a\tb", "0", "idle", "1")) << "control character";
    QTest::newRow("invalid UTF-8") << vector(sample("a\xC0\xAF", "0", "idle", "1")) << "UTF-8";
    QTest::newRow("number with leading zero") << QByteArray("{\"status\":\"success\",\"x\":01}") << "malformed JSON";
    QTest::newRow("nested too deeply")
        << QByteArray("{\"status\":\"success\",\"x\":") + QByteArray(100, '[') + QByteArray(100, ']') + "}" << "deeply";
    QTest::newRow("value not a pair")
        << vector("{\"metric\":{\"cpu\":\"0\",\"instance\":\"a\",\"mode\":\"idle\"},\"value\":[1,2]}") << "pair";
    QTest::newRow("value not a number")
        << vector(sample("a", "0", "idle", "12abc")) << "bad sample value";
    QTest::newRow("matrix") << QByteArray("{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[]}}")
                            << "not an instant vector";
    QTest::newRow("no data") << QByteArray("{\"status\":\"success\"}") << "not an instant vector";
    QTest::newRow("server error")
        << QByteArray("{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"parse error at char 3\"}")
        << "server error: bad_data: parse error at char 3";
    QTest::newRow("no status") << QByteArray("{\"data\":{\"resultType\":\"vector\",\"result\":[]}}") << "no status";
    QTest::newRow("an array, not an object") << QByteArray("[]") << "expected an object";
}

void TestFleetParse::prometheusBad()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    FleetReading r;
    const kyfleet::ParseResult result = kyfleet::parsePrometheusQuery(body.constData(), std::size_t(body.size()), r);
    QVERIFY(!result.ok);
    QVERIFY2(QString::fromStdString(result.error).contains(reason), result.error.c_str());
}

void TestFleetParse::exporterGood_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("node_exporter's own shape")
        << QByteArray("# HELP node_cpu_guest_seconds_total Seconds the CPUs spent in guests.\n"
                      "# TYPE node_cpu_guest_seconds_total counter\n"
                      "node_cpu_guest_seconds_total{cpu=\"0\",mode=\"user\"} 0.07\n"
                      "# HELP node_cpu_seconds_total Seconds the CPUs spent in each mode.\n"
                      "# TYPE node_cpu_seconds_total counter\n"
                      "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 5\n"
                      "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 0.5\n"
                      "node_cpu_seconds_total{cpu=\"1\",mode=\"softirq\"} 1e-2\n"
                      "node_exporter_build_info{branch=\"x\",version=\"1.5.0\"} 1\n"
                      "go_gc_duration_seconds{quantile=\"0.5\"} NaN\n"
                      "http_request_duration_seconds_bucket{le=\"+Inf\"} 3 1703260800123\n"
                      "go_goroutines 8\n")
        << "m:0:user=0.5 m:0:idle=5 m:1:softirq=0.01";
    QTest::newRow("blanks, escapes, trailing comma, CRLF, no final newline")
        << QByteArray("\n  node_cpu_seconds_total { mode = \"nice\" , x=\"a\\\\b\\\"c\\nd\", cpu=\"3\", }\t2  -5\r\n"
                      "node_cpu_seconds_total{cpu=\"3\",mode=\"steal\"} 4")
        << "m:3:nice=2 m:3:steal=4";
    QTest::newRow("only comments") << QByteArray("# EOF\n") << QString();
    QTest::newRow("a line's cpu and mode do not carry over to the next")
        << QByteArray("node_cpu_seconds_total{cpu=\"1\",mode=\"idle\"} 1\n"
                      "node_cpu_seconds_total{mode=\"user\"} 2\n"
                      "node_cpu_seconds_total{cpu=\"2\"} 3\n"
                      "node_cpu_seconds_total 4\n"
                      "node_cpu_seconds_total{} 5\n"
                      "node_cpu_seconds_total{cpu=\"1\",mode=\"nice\"} 6\n")
        << "m:1:nice=6 m:1:idle=1";
}

void TestFleetParse::exporterGood()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    FleetReading r;
    const kyfleet::ParseResult result = kyfleet::parseExpositionText(body.constData(), std::size_t(body.size()), "m", r);
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(describe(r), expected);
}

void TestFleetParse::exporterBad_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no value") << QByteArray("node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"}\n") << "value";
    QTest::newRow("value glued to the labels") << QByteArray("a{b=\"c\"}1\n") << "no blank";
    QTest::newRow("bad value on another metric") << QByteArray("go_goroutines eight\n") << "line 1";
    QTest::newRow("unquoted label value") << QByteArray("a{b=c} 1\n") << "not quoted";
    QTest::newRow("unterminated label value") << QByteArray("a{b=\"c} 1\n") << "unterminated";
    QTest::newRow("bad escape") << QByteArray("a{b=\"\\t\"} 1\n") << "bad escape";
    QTest::newRow("missing brace") << QByteArray("a{b=\"c\" 1\n") << "expected , or }";
    QTest::newRow("bad timestamp") << QByteArray("ok 1\na 1 12x\n") << "line 2";
    QTest::newRow("bad name") << QByteArray("9a 1\n") << "bad metric name";
    QTest::newRow("JSON instead") << vector("") << "bad metric name";
}

void TestFleetParse::exporterBad()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    FleetReading r;
    const kyfleet::ParseResult result = kyfleet::parseExpositionText(body.constData(), std::size_t(body.size()), "m", r);
    QVERIFY(!result.ok);
    QVERIFY2(QString::fromStdString(result.error).contains(reason), result.error.c_str());
}

void TestFleetParse::sampleValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "1234.5" << true << 1234.5;
    QTest::newRow("exponent") << "1.5e+06" << true << 1.5e6;
    QTest::newRow("plus sign") << "+2" << true << 2.0;
    QTest::newRow("negative") << "-0.25" << true << -0.25;
    QTest::newRow("+Inf") << "+Inf" << true << qInf();
    QTest::newRow("-Inf") << "-Inf" << true << -qInf();
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("double sign") << "+-1" << false << 0.0;
    QTest::newRow("trailing text") << "1x" << false << 0.0;
    QTest::newRow("out of range") << "1e400" << false << 0.0;
}

void TestFleetParse::sampleValues()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::string s = text.toStdString();
    double v = 0;
    QCOMPARE(kyfleet::parseSampleValue(s, v), ok);
    if (ok)
        QCOMPARE(v, value);
}

// One reading object serves every answer: a smaller fleet after a larger
// one leaves nothing of the larger behind.
void TestFleetParse::readingIsReused()
{
    FleetReading r;
    const QByteArray big = vector(sample("a", "3", "idle", "1") + "," + sample("b", "0", "idle", "2"));
    QVERIFY(kyfleet::parsePrometheusQuery(big.constData(), std::size_t(big.size()), r).ok);
    const QByteArray small = vector(sample("b", "0", "user", "3"));
    QVERIFY(kyfleet::parsePrometheusQuery(small.constData(), std::size_t(small.size()), r).ok);
    QCOMPARE(describe(r), QStringLiteral("b:0:user=3"));
    QCOMPARE(r.machine(0).ids, std::vector<unsigned>({0})); // the slot held "a" and its processor 3
    const QByteArray text = "node_cpu_seconds_total{cpu=\"5\",mode=\"idle\"} 1\n";
    QVERIFY(kyfleet::parseExpositionText(text.constData(), std::size_t(text.size()), "b", r).ok);
    QCOMPARE(r.machine(0).ids, std::vector<unsigned>({5}));
    QVERIFY(kyfleet::parseExpositionText("", 0, "m", r).ok);
    QCOMPARE(r.size(), std::size_t(0));
}

// However many series an answer holds, a reading stays within its bounds:
// what is past them is skipped, what came first is kept.
void TestFleetParse::readingBounds()
{
    FleetReading r;
    for (unsigned c = 0; c <= kyfleet::kMaxCpusPerMachine; ++c)
        r.add("wide", kyfleet::kMaxCpus - 1 - c, kyusage::ModeIdle, 1);
    QCOMPARE(r.machine(0).ids.size(), kyfleet::kMaxCpusPerMachine);
    QCOMPARE(r.machine(0).ids.back(), kyfleet::kMaxCpus - 1);
    r.add("wide", kyfleet::kMaxCpus - 1, kyusage::ModeUser, 2); // a known processor still takes modes
    QCOMPARE(r.machine(0).cpus.back()[kyusage::ModeUser], 2.0);

    r.clear();
    for (std::size_t i = 0; i <= kyfleet::kMaxMachines; ++i)
        r.add("m" + std::to_string(i), 0, kyusage::ModeIdle, 1);
    QCOMPARE(r.size(), kyfleet::kMaxMachines);
    QCOMPARE(r.machine(kyfleet::kMaxMachines - 1).label, "m" + std::to_string(kyfleet::kMaxMachines - 1));

    r.clear();
    std::size_t processors = 0;
    for (std::size_t i = 0; i < kyfleet::kMaxMachines; ++i)
        for (unsigned c = 0; c < kyfleet::kMaxCpusPerMachine; ++c)
            r.add("m" + std::to_string(i), c, kyusage::ModeIdle, 1);
    for (std::size_t i = 0; i < r.size(); ++i)
        processors += r.machine(i).ids.size();
    QCOMPARE(processors, kyfleet::kMaxProcessors);
}

QTEST_GUILESS_MAIN(TestFleetParse)
#include "tst_kyfleetparse.moc"
