// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The sampler against fixture machines: tick ratios over one or more
// readings, processors coming and going, failed readings, the texts, and
// the line every construction prints.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "kyfixturemachine.h"
#include "kylocalehelper.h"
#include "kymaccpustatus.h"
#include "kysamplerinterval_p.h"
#include "kysysquery_p.h"

typedef QList<QList<quint64>> Ticks;   // per processor: user, system, idle, nice
typedef QList<QList<double>> Records;  // per processor: the five ratios in field order
// Per kernel mode: user nice system idle iowait irq softirq steal.
typedef QList<double> Shares;

namespace {

const CpuStatusOfAllProcs kSentinel = {9, 8, 7, 6, 5};

const char kStaleText[] = "a longer text that was there before";

// What a text query of a fresh status object, on the machine in use, writes
// over a longer text left in its argument.
QString textOf(void (KyMacCpuStatus::*query)(std::string &))
{
    KyMacCpuStatus s;
    std::string text = kStaleText;
    (s.*query)(text);
    return QString::fromStdString(text);
}

QByteArray presentFor(int n)
{
    return n == 1 ? QByteArray("0") : "0-" + QByteArray::number(n - 1);
}

// A reading of the fixture machine: the processors 0..n-1 with these
// counters, and a present list that matches.
void setTicks(const KyFixtureMachine &m, const Ticks &ticks)
{
    m.setStat(KyFixtureMachine::simpleCpus(ticks));
    m.setPresent(presentFor(ticks.size()));
}

QList<double> fields(const CpuStatusOfAllProcs &r)
{
    return {r.systemLoad, r.userLoad, r.niceLoad, r.systemLoadNoNice, r.userLoadNoNice};
}

QByteArray describe(const QList<double> &v)
{
    QByteArray out;
    for (double d : v)
        out += QByteArray::number(d, 'g', 17) + ' ';
    return out.trimmed();
}

// Compares the records from index first on with the expected ones.
bool sameRecords(const std::vector<CpuStatusOfAllProcs> &got, std::size_t first, const Records &want,
                 QByteArray *why)
{
    if (got.size() != first + std::size_t(want.size())) {
        *why = "got " + QByteArray::number(qulonglong(got.size() - first)) + " new records, want "
               + QByteArray::number(want.size());
        return false;
    }
    for (int i = 0; i < want.size(); ++i) {
        const QList<double> have = fields(got[first + i]);
        for (int k = 0; k < 5; ++k) {
            if (qAbs(have[k] - want[i][k]) > 1e-12) {
                *why = "record " + QByteArray::number(i) + ": got " + describe(have) + ", want "
                       + describe(want[i]);
                return false;
            }
        }
    }
    return true;
}

#define COMPARE_RECORDS(got, first, want)                                                  \
    do {                                                                                   \
        QByteArray why_;                                                                   \
        QVERIFY2(sameRecords((got), (first), (want), &why_), why_.constData());            \
    } while (0)

Records zeros(int n)
{
    Records out;
    for (int i = 0; i < n; ++i)
        out.append(QList<double>{0, 0, 0, 0, 0});
    return out;
}

// Differences (user, system, idle, nice) as the five ratios.
QList<double> expect(double u, double s, double i, double n)
{
    const double full = (u + s + i + n) == 0 ? 1 : u + s + i + n;
    const double part = (u + s + i) == 0 ? 1 : u + s + i;
    return {s / full, u / full, n / full, s / part, u / part};
}

// Runs fn with file descriptor 1 sent to a temporary file and returns what
// reached the file before anyone but fn flushed standard output.
QByteArray captureStdout(const std::function<void()> &fn)
{
    std::cout.flush();
    std::fflush(stdout);
    QTemporaryFile file;
    if (!file.open())
        return "cannot open capture file";
    const int saved = dup(1);
    dup2(file.handle(), 1);
    fn();
    QFile reader(file.fileName());
    reader.open(QIODevice::ReadOnly);
    const QByteArray out = reader.readAll();
    // Whatever fn left unflushed goes to the file, not to the test log.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return out;
}

} // namespace

class TestKyMacCpuStatus : public QObject
{
    Q_OBJECT

private slots:
    void ratios_data();
    void ratios();
    void readingsFollowOneAnother();
    void oneProcessor();
    void rootsChangedUnderLiveSampler_data();
    void rootsChangedUnderLiveSampler();
    void failedReading_data();
    void failedReading();
    void failedConstructorReading();
    void wholeMachineRecord();
    void moreProcessors();
    void fewerProcessors();
    void offlineRule_data();
    void offlineRule();
    void modeSharesOf_data();
    void modeSharesOf();
    void modeSharesOfReadings_data();
    void modeSharesOfReadings();
    void processorSetLine();
    void speedText_data();
    void speedText();
    void loadAverage_data();
    void loadAverage();
    void tasks_data();
    void tasks();
    void fixedTexts();
    void decimalCommaLocale();
};

void TestKyMacCpuStatus::ratios_data()
{
    QTest::addColumn<Ticks>("before");
    QTest::addColumn<Ticks>("after");
    QTest::addColumn<Records>("expected");

    QTest::newRow("30/10/50/10") << Ticks{{1000, 500, 5000, 100}} << Ticks{{1030, 510, 5050, 110}}
                                 << Records{{0.1, 0.3, 0.1, 10.0 / 90, 30.0 / 90}};
    QTest::newRow("nice only") << Ticks{{100, 100, 100, 100}} << Ticks{{100, 100, 100, 105}}
                               << Records{{0, 0, 1, 0, 0}};
    QTest::newRow("no movement") << Ticks{{7, 8, 9, 10}} << Ticks{{7, 8, 9, 10}} << zeros(1);
    QTest::newRow("untouched from zero") << Ticks{{0, 0, 0, 0}} << Ticks{{0, 0, 0, 0}} << zeros(1);
    // The layer hands out the low 32 bits: 2^32 - 6 becomes 6 a reading later.
    QTest::newRow("user wrapped past 2^32")
        << Ticks{{4294967290ull, 0, 0, 0}} << Ticks{{4294967302ull, 4, 20, 4}}
        << Records{{0.1, 0.3, 0.1, 4.0 / 36, 12.0 / 36}};
    QTest::newRow("idle wrapped past 2^32")
        << Ticks{{0, 0, 4294967000ull, 0}} << Ticks{{100, 0, 4294967696ull, 0}}
        << Records{expect(100, 0, 696, 0)};
    // An advance of 2^31 ticks or more in one interval (248 days at 100 Hz)
    // is no real one: it adds nothing, as a step back does. Just below, it
    // counts, and the sums of such advances pass 2^32 without wrapping.
    QTest::newRow("impossible jump adds nothing") << Ticks{{0, 0, 10, 0}} << Ticks{{20, 0, 4294967296ull, 0}}
                                                  << Records{{0, 1, 0, 0, 1}};
    QTest::newRow("jump of exactly 2^31") << Ticks{{5, 0, 0, 0}} << Ticks{{5 + 2147483648ull, 0, 10, 0}}
                                          << Records{{0, 0, 0, 0, 0}};
    QTest::newRow("step back adds nothing") << Ticks{{50, 0, 100, 0}} << Ticks{{40, 0, 130, 0}}
                                            << Records{{0, 0, 0, 0, 0}};
    QTest::newRow("sums above 2^32")
        << Ticks{{0, 0, 0, 0}} << Ticks{{2147483647ull, 2147483647ull, 2147483647ull, 0}}
        << Records{{1.0 / 3, 1.0 / 3, 0, 1.0 / 3, 1.0 / 3}};
    QTest::newRow("processor order")
        << Ticks{{0, 0, 0, 0}, {0, 0, 0, 0}, {50, 50, 50, 50}}
        << Ticks{{30, 10, 50, 10}, {0, 5, 15, 0}, {50, 50, 50, 50}}
        << Records{{0.1, 0.3, 0.1, 10.0 / 90, 30.0 / 90}, {0.25, 0, 0, 0.25, 0}, {0, 0, 0, 0, 0}};
}

// The first sample measures from the construction-time reading, and the
// records go after whatever the vector already holds.
void TestKyMacCpuStatus::ratios()
{
    QFETCH(Ticks, before);
    QFETCH(Ticks, after);
    QFETCH(Records, expected);

    KyFixtureMachine m;
    m.makeMachine(before.size());
    setTicks(m, before);
    m.use();
    KyMacCpuStatus s;

    setTicks(m, after);
    std::vector<CpuStatusOfAllProcs> v(1, kSentinel);
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 1, expected);
    QCOMPARE(fields(v[0]), fields(kSentinel));
}

void TestKyMacCpuStatus::readingsFollowOneAnother()
{
    KyFixtureMachine m;
    m.makeMachine(2);
    setTicks(m, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v;
    setTicks(m, {{10, 10, 80, 0}, {0, 0, 100, 0}});
    s.currentLoad(v, false);
    setTicks(m, {{10, 10, 80, 0}, {50, 0, 150, 0}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, (Records{expect(10, 10, 80, 0), zeros(1)[0], zeros(1)[0], expect(50, 0, 50, 0)}));
}

// Each reading measures from the one before, also with a single processor
// (whose snapshot is the whole block).
void TestKyMacCpuStatus::oneProcessor()
{
    KyFixtureMachine m;
    m.makeMachine(1);
    setTicks(m, {{0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v;
    const Ticks steps[] = {{{30, 10, 50, 10}}, {{30, 10, 50, 10}}, {{40, 10, 140, 10}}};
    for (const Ticks &t : steps) {
        setTicks(m, t);
        s.currentLoad(v, false);
    }
    COMPARE_RECORDS(v, 0, (Records{expect(30, 10, 50, 10), zeros(1)[0], expect(10, 0, 90, 0)}));
}

void TestKyMacCpuStatus::rootsChangedUnderLiveSampler_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // 0: the same roots set again
    QTest::newRow("same roots again") << 2 << 0;
    QTest::newRow("more processors") << 1 << 4;
    QTest::newRow("fewer processors") << 4 << 1;
    QTest::newRow("as many processors") << 2 << 2;
}

// Readings through new roots are another machine's (or this one's afresh):
// the first is a baseline of zeros, whatever its counters, and the next
// measures from it, never from the difference of two machines' counters.
void TestKyMacCpuStatus::rootsChangedUnderLiveSampler()
{
    QFETCH(int, before);
    QFETCH(int, after);
    KyFixtureMachine a, b;
    a.makeMachine(before);
    Ticks small;
    for (int i = 0; i < before; ++i)
        small.append({10, 10, 100, 0});
    setTicks(a, small);
    a.use();
    KyMacCpuStatus s;

    const KyFixtureMachine &next = after ? b : a;
    const int n = after ? after : before;
    Ticks huge, later;
    for (int i = 0; i < n; ++i) {
        huge.append({4000000000ull, 10, 2000000000ull, 0});
        later.append({4000000030ull, 20, 2000000060ull, 0});
    }
    if (after)
        b.makeMachine(after);
    setTicks(next, huge);
    next.use();

    std::vector<CpuStatusOfAllProcs> v;
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, zeros(n));
    v.clear();
    setTicks(next, later);
    s.currentLoad(v, false);
    Records want;
    for (int i = 0; i < n; ++i)
        want.append(expect(30, 10, 60, 0));
    COMPARE_RECORDS(v, 0, want);
}

void TestKyMacCpuStatus::failedReading_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::newRow("empty stat") << QByteArray();
    QTest::newRow("malformed stat") << QByteArray("cpu  1 2 x\ncpu0 banana\n");
    QTest::newRow("no processor lines") << QByteArray("cpu  1 2 3 4 5 6 7 8 0 0\nintr 0\n");
}

// A failed reading appends nothing and leaves the snapshot, so the next
// good one covers the whole time since the last good one.
void TestKyMacCpuStatus::failedReading()
{
    QFETCH(QByteArray, broken);

    KyFixtureMachine m;
    m.makeMachine(2);
    setTicks(m, {{100, 100, 100, 100}, {0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v(2, kSentinel);
    m.write(QStringLiteral("proc/stat"), broken);
    s.currentLoad(v, false);
    s.currentLoad(v, true);
    QCOMPARE(v.size(), std::size_t(2));

    setTicks(m, {{130, 110, 150, 110}, {0, 0, 40, 0}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 2, (Records{expect(30, 10, 50, 10), expect(0, 0, 40, 0)}));
    QCOMPARE(fields(v[1]), fields(kSentinel));
}

// Without a first reading the object still works: the first good reading
// is the baseline and yields zeros, the next one real ratios.
void TestKyMacCpuStatus::failedConstructorReading()
{
    KyFixtureMachine m;
    m.makeMachine(2);
    m.write(QStringLiteral("proc/stat"), QByteArray());
    m.use();
    KyMacCpuStatus s;

    std::string speed;
    s.getCpuSpeed(speed);
    QCOMPARE(speed, std::string("2.00GHz"));

    std::vector<CpuStatusOfAllProcs> v;
    s.currentLoad(v, false);
    QVERIFY(v.empty());

    setTicks(m, {{10, 10, 10, 10}, {5, 5, 5, 5}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, zeros(2));

    setTicks(m, {{40, 20, 60, 20}, {5, 5, 5, 5}});
    s.currentLoad(v, true);
    COMPARE_RECORDS(v, 2, (Records{expect(30, 10, 50, 10)}));
}

// With the flag set, one record describes the whole machine from the sums
// of all processors' differences; the snapshot moves on as usual.
void TestKyMacCpuStatus::wholeMachineRecord()
{
    KyFixtureMachine m;
    m.makeMachine(3);
    setTicks(m, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v(1, kSentinel);
    setTicks(m, {{30, 10, 50, 10}, {10, 0, 90, 0}, {0, 0, 0, 0}});
    s.currentLoad(v, true);
    COMPARE_RECORDS(v, 1, (Records{expect(40, 10, 140, 10)}));

    setTicks(m, {{30, 10, 50, 10}, {10, 0, 90, 0}, {0, 0, 0, 0}});
    s.currentLoad(v, true);
    COMPARE_RECORDS(v, 2, zeros(1));

    setTicks(m, {{30, 10, 50, 10}, {20, 0, 90, 0}, {0, 0, 0, 0}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 3, (Records{zeros(1)[0], expect(10, 0, 0, 0), zeros(1)[0]}));
}

// Processors that come online get a baseline in the reading that first
// reports them and are measured from then on.
void TestKyMacCpuStatus::moreProcessors()
{
    KyFixtureMachine m;
    m.makeMachine(2);
    setTicks(m, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v;
    setTicks(m, {{10, 0, 90, 0}, {0, 20, 80, 0}, {500, 500, 500, 500}, {7, 7, 7, 7}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, (Records{expect(10, 0, 90, 0), expect(0, 20, 80, 0), zeros(1)[0], zeros(1)[0]}));

    v.clear();
    setTicks(m, {{10, 0, 90, 0}, {0, 20, 80, 0}, {530, 510, 550, 510}, {7, 7, 17, 7}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, (Records{zeros(1)[0], zeros(1)[0], expect(30, 10, 50, 10), expect(0, 0, 10, 0)}));

    // Growing again, with the whole-machine record: the newcomers add nothing yet.
    v.clear();
    setTicks(m, {{20, 0, 90, 0}, {0, 20, 80, 0}, {530, 510, 550, 510}, {7, 7, 17, 7}, {9, 9, 9, 9}});
    s.currentLoad(v, true);
    COMPARE_RECORDS(v, 0, (Records{expect(10, 0, 0, 0)}));
}

// Processors missing from a reading keep their counters in the snapshot.
void TestKyMacCpuStatus::fewerProcessors()
{
    KyFixtureMachine m;
    m.makeMachine(4);
    setTicks(m, {{0, 0, 0, 0}, {0, 0, 0, 0}, {100, 100, 100, 100}, {0, 0, 0, 0}});
    m.use();
    KyMacCpuStatus s;

    std::vector<CpuStatusOfAllProcs> v;
    setTicks(m, {{30, 10, 50, 10}, {0, 0, 10, 0}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0, (Records{expect(30, 10, 50, 10), expect(0, 0, 10, 0)}));

    v.clear();
    setTicks(m, {{30, 10, 50, 10}, {0, 0, 20, 0}, {130, 110, 150, 110}, {5, 0, 5, 0}});
    s.currentLoad(v, false);
    COMPARE_RECORDS(v, 0,
                    (Records{zeros(1)[0], expect(0, 0, 10, 0), expect(30, 10, 50, 10), expect(5, 0, 5, 0)}));
}

void TestKyMacCpuStatus::offlineRule_data()
{
    QTest::addColumn<QList<Ticks>>("readings"); // the first is the constructor's
    QTest::addColumn<QByteArrayList>("online"); // per later reading, '1' online

    const QList<quint64> t0 = {100, 100, 1000, 100};
    const QList<quint64> t1 = {110, 105, 1050, 100};
    const QList<quint64> t2 = {120, 110, 1100, 100};
    QTest::newRow("a processor without ticks is offline")
        << QList<Ticks>{{t0, t0, t0}, {t1, t1, t0}} << QByteArrayList{"110"};
    QTest::newRow("any one state counts as running")
        << QList<Ticks>{{t0, t0, t0, t0, t0},
                        {{101, 100, 1000, 100}, {100, 101, 1000, 100}, {100, 100, 1001, 100},
                         {100, 100, 1000, 101}, t0}}
        << QByteArrayList{"11110"};
    // Two readings within one tick: nothing to tell, every cell keeps its state.
    QTest::newRow("none ran: offline stays offline")
        << QList<Ticks>{{t0, t0, t0}, {t1, t1, t0}, {t1, t1, t0}, {t2, t2, t1}}
        << QByteArrayList{"110", "110", "111"};
    QTest::newRow("none ran in the first interval: all online")
        << QList<Ticks>{{t0, t0}, {t0, t0}, {t1, t0}} << QByteArrayList{"11", "10"};
    QTest::newRow("a newcomer has no baseline, then keeps its state")
        << QList<Ticks>{{t0, t0}, {t1, t1, t0}, {t1, t1, t0}, {t2, t2, t1}}
        << QByteArrayList{"110", "110", "111"};
}

// The one offline rule, read where the meter reads it: the sampler's last
// interval.
void TestKyMacCpuStatus::offlineRule()
{
    QFETCH(QList<Ticks>, readings);
    QFETCH(QByteArrayList, online);

    KyFixtureMachine m;
    m.makeMachine(readings.last().size());
    setTicks(m, readings.first());
    m.use();
    KyMacCpuStatus s;

    for (int r = 1; r < readings.size(); ++r) {
        setTicks(m, readings[r]);
        std::vector<CpuStatusOfAllProcs> v;
        s.currentLoad(v, false);
        std::vector<kyusage::Split> splits;
        QVERIFY(kysampler::lastInterval(&s, splits));
        QByteArray got;
        for (const kyusage::Split &split : splits)
            got += split.online ? '1' : '0';
        QCOMPARE(got, online[r - 1]);
    }
}

void TestKyMacCpuStatus::modeSharesOf_data()
{
    QTest::addColumn<QList<quint32>>("deltas");
    QTest::addColumn<uint>("columns");
    QTest::addColumn<Shares>("shares");
    QTest::addColumn<int>("present");

    const QList<quint32> d = {30, 10, 20, 100, 20, 10, 10, 50};
    const Shares none = {0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("eight columns") << d << 8u << Shares{.12, .04, .08, .4, .08, .04, .04, .2} << 8;
    QTest::newRow("guest columns too") << d << 10u << Shares{.12, .04, .08, .4, .08, .04, .04, .2} << 8;
    // Whatever a missing column holds is no share of the interval.
    QTest::newRow("no steal (2.6.0)") << d << 7u << Shares{.15, .05, .1, .5, .1, .05, .05, 0} << 7;
    QTest::newRow("four columns (2.4)") << d << 4u << Shares{.1875, .0625, .125, .625, 0, 0, 0, 0} << 4;
    QTest::newRow("nothing moved") << QList<quint32>{0, 0, 0, 0, 0, 0, 0, 0} << 8u << none << 8;
    QTest::newRow("never listed") << d << 0u << none << 0;
    // Sums of large differences are taken in double: no 32-bit wrap.
    QTest::newRow("large differences")
        << QList<quint32>{0x80000000u, 0, 0, 0x80000000u, 0, 0, 0, 0} << 8u
        << Shares{.5, 0, 0, .5, 0, 0, 0, 0} << 8;
}

void TestKyMacCpuStatus::modeSharesOf()
{
    QFETCH(QList<quint32>, deltas);
    QFETCH(uint, columns);
    QFETCH(Shares, shares);
    QFETCH(int, present);

    const std::vector<quint32> raw(deltas.begin(), deltas.end());
    const kyusage::ModeShares got = kyusage::modeSharesOf(raw.data(), columns);
    QCOMPARE(got.present, present);
    for (int m = 0; m < kyusage::ModeCount; ++m) {
        QVERIFY2(qAbs(got.share[m] - shares[m]) < 1e-12, QByteArray::number(m).constData());
        QCOMPARE(got.has(kyusage::Mode(m)), m < present);
    }
}

void TestKyMacCpuStatus::modeSharesOfReadings_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QList<Shares>>("shares"); // per processor
    QTest::addColumn<QList<int>>("present");

    QTest::newRow("2.4 kernel") << QStringLiteral("seq-modes-2.4")
                                << QList<Shares>{{.1875, .0625, .125, .625, 0, 0, 0, 0}} << QList<int>{4};
    QTest::newRow("2.6.0 kernel") << QStringLiteral("seq-modes-2.6.0")
                                  << QList<Shares>{{.15, .05, .1, .5, .1, .05, .05, 0}} << QList<int>{7};
    QTest::newRow("2.6.11 kernel") << QStringLiteral("seq-modes-2.6.11")
                                   << QList<Shares>{{.12, .04, .08, .4, .08, .04, .04, .2}} << QList<int>{8};
    QTest::newRow("guest columns") << QStringLiteral("seq-modes-guest")
                                   << QList<Shares>{{.12, .04, .08, .4, .08, .04, .04, .2}} << QList<int>{8};
    // idle and iowait step back and add nothing; user +10, system +5.
    QTest::newRow("a step back adds nothing") << QStringLiteral("seq-stepback")
                                              << QList<Shares>{{2. / 3, 0, 1. / 3, 0, 0, 0, 0, 0}} << QList<int>{8};
    // cpu1 first appears in the second reading: no baseline, nothing moved.
    QTest::newRow("a newcomer has no shares") << QStringLiteral("seq-newcomer")
                                              << QList<Shares>{{.1, 0, .1, .8, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}
                                              << QList<int>{8, 8};
}

// The modes as the sampler reads them: one reading of /proc/stat per
// sample, no second read for the modes.
void TestKyMacCpuStatus::modeSharesOfReadings()
{
    QFETCH(QString, tree);
    QFETCH(QList<Shares>, shares);
    QFETCH(QList<int>, present);

    const QString dir = QStringLiteral("stats/") + tree + QLatin1Char('/');
    KyFixtureMachine m;
    m.makeMachine(1);
    const QString presentList = QStringLiteral("sys/devices/system/cpu/present");
    m.writeFixture(dir + presentList, presentList);
    m.writeFixture(dir + QStringLiteral("stat.0"), QStringLiteral("proc/stat"));
    m.use();
    KyMacCpuStatus s;
    std::vector<kyusage::ModeShares> got;
    QVERIFY(!kysampler::lastModeShares(&s, got));

    m.writeFixture(dir + QStringLiteral("stat.1"), QStringLiteral("proc/stat"));
    std::vector<CpuStatusOfAllProcs> v;
    s.currentLoad(v, false);
    QVERIFY(kysampler::lastModeShares(&s, got));
    QCOMPARE(int(got.size()), shares.size());
    for (int i = 0; i < shares.size(); ++i) {
        QCOMPARE(got[i].present, present[i]);
        for (int k = 0; k < kyusage::ModeCount; ++k)
            QVERIFY2(qAbs(got[i].share[k] - shares[i][k]) < 1e-12,
                     qPrintable(QStringLiteral("cpu%1 mode %2: %3").arg(i).arg(k).arg(got[i].share[k])));
    }
}

void TestKyMacCpuStatus::processorSetLine()
{
    KyFixtureMachine m;
    m.makeMachine(2);
    m.use();

    kysys::processor_set_name_t expected = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &expected);
    const QByteArray line = "m_processorSet " + QByteArray::number(expected) + '\n';

    // Read back before anything else flushes: the line must already be out.
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<KyMacCpuStatus> s;
        QCOMPARE(captureStdout([&s] { s.reset(new KyMacCpuStatus); }), line);
        QCOMPARE(captureStdout([&s] { s.reset(); }), QByteArray());
    }
    // A failing first reading changes nothing about the line.
    m.write(QStringLiteral("proc/stat"), QByteArray());
    QCOMPARE(captureStdout([] { KyMacCpuStatus s; }), line);
}

void TestKyMacCpuStatus::speedText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QString base = QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency");
    const QString maxFreq = QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    const QString cpuinfo = QStringLiteral("proc/cpuinfo");
    auto mhz = [](const char *value) {
        return QByteArray("processor\t: 0\nmodel name\t: Test CPU\ncpu MHz\t\t: ") + value + "\n\n";
    };

    QTest::newRow("999,999,999 Hz") << cpuinfo << mhz("999.999999") << "999MHz";
    QTest::newRow("1,000,000,000 Hz") << base << QByteArray("1000000\n") << "1000MHz";
    QTest::newRow("1,000,000,001 Hz") << cpuinfo << mhz("1000.000001") << "1.00GHz";
    QTest::newRow("999,999 Hz") << cpuinfo << mhz("0.999999") << "0MHz";
    QTest::newRow("2,000,000,000 Hz") << base << QByteArray("2000000\n") << "2.00GHz";
    QTest::newRow("1.83 GHz") << maxFreq << QByteArray("1830000\n") << "1.83GHz";
    QTest::newRow("2^31 - 1 Hz") << cpuinfo << mhz("2147.483647") << "2.15GHz";
    // From here on the value does not fit a signed 32-bit int.
    QTest::newRow("2^31 Hz") << cpuinfo << mhz("2147.483648") << "2.15GHz";
    QTest::newRow("2.45 GHz") << base << QByteArray("2450000\n") << "2.45GHz";
    QTest::newRow("above 2^32 Hz") << base << QByteArray("5000000\n") << "5.00GHz";
    QTest::newRow("unreadable") << QString() << QByteArray() << "No info available";
}

void TestKyMacCpuStatus::speedText()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    KyFixtureMachine m;
    m.makeMachine(1);
    m.remove(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency"));
    if (!file.isEmpty())
        m.write(file, content);
    m.use();
    QCOMPARE(textOf(&KyMacCpuStatus::getCpuSpeed), expected);
}

void TestKyMacCpuStatus::loadAverage_data()
{
    QTest::addColumn<QByteArray>("loadavg");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.5, 1.25, 2") << QByteArray("0.50 1.25 2.00 1/100 4242\n") << "0.500, 1.250, 2.000";
    // Single precision puts 1.2345 just above itself, so it rounds up.
    QTest::newRow("1.2345 in single precision") << QByteArray("1.2345 0.00 10.00 3/200 99\n")
                                                << "1.235, 0.000, 10.000";
    QTest::newRow("empty") << QByteArray() << "No info available";
    QTest::newRow("malformed") << QByteArray("high load\n") << "No info available";
}

void TestKyMacCpuStatus::loadAverage()
{
    QFETCH(QByteArray, loadavg);
    QFETCH(QString, expected);

    KyFixtureMachine m;
    m.makeMachine(1);
    m.write(QStringLiteral("proc/loadavg"), loadavg);
    m.use();
    QCOMPARE(textOf(&KyMacCpuStatus::loadAverage), expected);
}

void TestKyMacCpuStatus::tasks_data()
{
    QTest::addColumn<QList<int>>("threadsPerTask");
    QTest::addColumn<QString>("expected");

    QList<int> many;
    for (int i = 0; i < 112; ++i)
        many.append(i < 95 ? 4 : (i < 111 ? 1 : 35)); // 380 + 16 + 35 = 431
    QTest::newRow("112 tasks, 431 threads") << many << "112 tasks 431 threads";
    QTest::newRow("one task") << QList<int>{1} << "1 tasks 1 threads";
    QTest::newRow("no processes") << QList<int>() << "No info available";
}

void TestKyMacCpuStatus::tasks()
{
    QFETCH(QList<int>, threadsPerTask);
    QFETCH(QString, expected);

    KyFixtureMachine m;
    m.makeMachine(1);
    int pid = 1;
    for (int threads : threadsPerTask) {
        m.write(QStringLiteral("proc/%1/stat").arg(pid),
                QByteArray::number(pid) + " (task) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 "
                    + QByteArray::number(threads) + " 0 100 0 0\n");
        pid += 3;
    }
    m.use();
    QCOMPARE(textOf(&KyMacCpuStatus::currentProcessorTasks), expected);
}

void TestKyMacCpuStatus::fixedTexts()
{
    KyFixtureMachine m;
    m.makeMachine(1);
    m.use();
    KyMacCpuStatus s;

    for (int i = 0; i < 2; ++i) {
        std::string text = kStaleText;
        s.getCpuName(text);
        QCOMPARE(text, std::string("Unknown"));
        text = kStaleText;
        s._cpuPrettyName(text);
        QCOMPARE(text, std::string("need carbon framewor()"));
    }
}

// With a QApplication alive, libc's number formatting follows the user's
// locale; the texts must keep their full stop regardless.
void TestKyMacCpuStatus::decimalCommaLocale()
{
    QVERIFY(QCoreApplication::instance());

    const KyGermanNumericLocale german;
    if (!german.active())
        QSKIP("no de_DE.UTF-8 locale installed and localedef could not build one: "
              "the decimal-comma case is not covered");

    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 2.45);
    QCOMPARE(QByteArray(probe), QByteArray("2,45"));

    KyFixtureMachine m;
    m.makeMachine(1);
    m.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency"), "2450000\n");
    m.use();
    KyMacCpuStatus s;
    std::string text;
    s.getCpuSpeed(text);
    QCOMPARE(text, std::string("2.45GHz"));
    s.loadAverage(text);
    QCOMPARE(text, std::string("0.500, 1.250, 2.000"));

    m.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/base_frequency"), "1830000\n");
    KyMacCpuStatus t;
    t.getCpuSpeed(text);
    QCOMPARE(text, std::string("1.83GHz"));
}

QTEST_MAIN(TestKyMacCpuStatus)
#include "tst_kymaccpustatus.moc"
