// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The exporter text parser: what it takes from good bodies, and that it
// refuses broken ones with a reason.
#include <QtTest>

#include <string>

#include "kyfleetparse_p.h"

using kyfleet::FleetReading;

namespace {

// "machine:cpu:mode=value" for every recorded series, machines in order of
// appearance, so a whole reading compares as one string.
QString describe(const FleetReading &r)
{
    // Indexed by the kyusage mode number, so the order has to match that enum, with one name for
    // each of the ModeCount modes.
    static const char *names[] = {"user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal"};
    QStringList out;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const kyfleet::MachineCounters &m = r.machine(i);
        for (std::size_t c = 0; c < m.cpus.size(); ++c)
            for (int k = 0; k < kyusage::ModeCount; ++k)
                if (m.cpus[c][k] != 0)
                    out << QStringLiteral("%1:%2:%3=%4").arg(QString::fromStdString(m.label)).arg(m.ids[c]).arg(names[k]).arg(m.cpus[c][k]);
    }
    // Modes come out in enum order, not in the order of the body, and counters of 0 are left out.
    // A row that must show up here needs a nonzero value, and a reading with nothing in it gives
    // an empty string.
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestFleetParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot with the _data slot of the same name and runs it once per row; slots
    // without such a partner run once.
    void exporterGood_data();
    void exporterGood();
    void exporterBad_data();
    void exporterBad();
    void sampleValues_data();
    void sampleValues();
    void readingIsReused();
    void readingBounds();
};

void TestFleetParse::exporterGood_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // Series names have to match whole: the guest series has user time too, and its 0.07 must not
    // end up in processor 0's user counter. The lines after the counters are read past, but their
    // NaN, +Inf label and timestamp still have to be accepted.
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
    // The first sample has mode before cpu, a label x the reading has no use for, and a negative
    // timestamp after the value 2. The second ends at the end of the buffer, so the parser has to
    // stop by size and not wait for a newline.
    QTest::newRow("blanks, escapes, trailing comma, CRLF, no final newline")
        << QByteArray("\n  node_cpu_seconds_total { mode = \"nice\" , x=\"a\\\\b\\\"c\\nd\", cpu=\"3\", }\t2  -5\r\n"
                      "node_cpu_seconds_total{cpu=\"3\",mode=\"steal\"} 4")
        << "m:3:nice=2 m:3:steal=4";
    QTest::newRow("only comments") << QByteArray("# EOF\n") << QString();
    // Samples lacking cpu, mode or both are skipped without refusing the body. Had the parser kept
    // cpu 1 from the first line, the second would show up as m:1:user=2.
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
    // A failing row prints the parser's own reason, which names the spot faster than the
    // comparison below.
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(describe(r), expected);
}

void TestFleetParse::exporterBad_data()
{
    // Only a part of the message, so a row pins the kind of refusal or its line and leaves the
    // rest of the wording free.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no value") << QByteArray("node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"}\n") << "value";
    QTest::newRow("value glued to the labels") << QByteArray("a{b=\"c\"}1\n") << "no blank";
    // A sample that would not be recorded is checked all the same, and one bad value refuses the
    // whole body.
    QTest::newRow("bad value on another metric") << QByteArray("go_goroutines eight\n") << "line 1";
    QTest::newRow("unquoted label value") << QByteArray("a{b=c} 1\n") << "not quoted";
    QTest::newRow("unterminated label value") << QByteArray("a{b=\"c} 1\n") << "unterminated";
    // The good bodies escape a backslash, a quote and a newline; \t is not accepted as a further
    // one.
    QTest::newRow("bad escape") << QByteArray("a{b=\"\\t\"} 1\n") << "bad escape";
    QTest::newRow("missing brace") << QByteArray("a{b=\"c\" 1\n") << "expected , or }";
    // Lines count from 1: "ok 1" passes as the first, and the timestamp 12x breaks the second.
    QTest::newRow("bad timestamp") << QByteArray("ok 1\na 1 12x\n") << "line 2";
    QTest::newRow("bad name") << QByteArray("9a 1\n") << "bad metric name";
    // A body starting with a brace fails at its first character, since a sample has to begin with
    // a metric name.
    QTest::newRow("JSON instead") << QByteArray("{\"status\":\"success\"}") << "bad metric name";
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
    // One leading plus is accepted, as in "+2", but must not let a second sign through behind it.
    QTest::newRow("double sign") << "+-1" << false << 0.0;
    QTest::newRow("trailing text") << "1x" << false << 0.0;
    // The largest double is about 1.8e308. A number beyond it is refused instead of turning into
    // infinity, which has to be written out as Inf.
    QTest::newRow("out of range") << "1e400" << false << 0.0;
}

void TestFleetParse::sampleValues()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::string s = text.toStdString();
    double v = 0;
    // The number is compared only after a success, so the 0.0 in the refused rows is a filler and
    // says nothing about v.
    QCOMPARE(kyfleet::parseSampleValue(s, v), ok);
    if (ok)
        QCOMPARE(v, value);
}

// One reading object serves every answer: a smaller one after a larger
// leaves nothing of the larger behind.
void TestFleetParse::readingIsReused()
{
    FleetReading r;
    // Two processors, so that the one-processor body parsed next has something to leave behind.
    // Nothing clears r in between: each parse has to start it afresh.
    const QByteArray big = "node_cpu_seconds_total{cpu=\"3\",mode=\"idle\"} 1\n"
                           "node_cpu_seconds_total{cpu=\"0\",mode=\"idle\"} 2\n";
    QVERIFY(kyfleet::parseExpositionText(big.constData(), std::size_t(big.size()), "m", r).ok);
    const QByteArray small = "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 3\n";
    QVERIFY(kyfleet::parseExpositionText(small.constData(), std::size_t(small.size()), "b", r).ok);
    QCOMPARE(describe(r), QStringLiteral("b:0:user=3"));
    // describe() leaves out zero counters, so a leftover processor whose counters were reset would
    // go unseen there. The list of ids shows it.
    QCOMPARE(r.machine(0).ids, std::vector<unsigned>({0})); // the slot held "a" and its processor 3
    const QByteArray text = "node_cpu_seconds_total{cpu=\"5\",mode=\"idle\"} 1\n";
    // The same label with another processor: the ids have to be replaced, not extended to 0 and 5.
    QVERIFY(kyfleet::parseExpositionText(text.constData(), std::size_t(text.size()), "b", r).ok);
    QCOMPARE(r.machine(0).ids, std::vector<unsigned>({5}));
    // An empty body is a good answer with no machines, and still has to drop the one held before.
    QVERIFY(kyfleet::parseExpositionText("", 0, "m", r).ok);
    QCOMPARE(r.size(), std::size_t(0));
}

// However many series an answer holds, a reading stays within its bounds:
// what is past them is skipped, what came first is kept.
void TestFleetParse::readingBounds()
{
    FleetReading r;
    // One processor more than a machine may hold, numbered downwards from kMaxCpus - 1, so the
    // lowest number comes last and is the one skipped. kMaxCpus has to be above
    // kMaxCpusPerMachine, or the unsigned subtraction wraps.
    for (unsigned c = 0; c <= kyfleet::kMaxCpusPerMachine; ++c)
        r.add("wide", kyfleet::kMaxCpus - 1 - c, kyusage::ModeIdle, 1);
    QCOMPARE(r.machine(0).ids.size(), kyfleet::kMaxCpusPerMachine);
    // The first processor added sits at the back because ids are kept in ascending order; cpus has
    // to follow the same order, as both are read by one index.
    QCOMPARE(r.machine(0).ids.back(), kyfleet::kMaxCpus - 1);
    r.add("wide", kyfleet::kMaxCpus - 1, kyusage::ModeUser, 2); // a known processor still takes modes
    QCOMPARE(r.machine(0).cpus.back()[kyusage::ModeUser], 2.0);

    r.clear();
    // The loop includes kMaxMachines itself, so it offers one label too many. The last slot must
    // then hold the last label that fitted.
    for (std::size_t i = 0; i <= kyfleet::kMaxMachines; ++i)
        r.add("m" + std::to_string(i), 0, kyusage::ModeIdle, 1);
    QCOMPARE(r.size(), kyfleet::kMaxMachines);
    QCOMPARE(r.machine(kyfleet::kMaxMachines - 1).label, "m" + std::to_string(kyfleet::kMaxMachines - 1));

    r.clear();
    std::size_t processors = 0;
    // Each machine stays within its own limit here, so what stops the additions is the limit on
    // processors over all machines. That works only while kMaxMachines times kMaxCpusPerMachine is
    // at least kMaxProcessors.
    for (std::size_t i = 0; i < kyfleet::kMaxMachines; ++i)
        for (unsigned c = 0; c < kyfleet::kMaxCpusPerMachine; ++c)
            r.add("m" + std::to_string(i), c, kyusage::ModeIdle, 1);
    for (std::size_t i = 0; i < r.size(); ++i)
        processors += r.machine(i).ids.size();
    QCOMPARE(processors, kyfleet::kMaxProcessors);
}

QTEST_GUILESS_MAIN(TestFleetParse)
#include "tst_kyfleetparse.moc"
