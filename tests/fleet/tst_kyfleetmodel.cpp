// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's state from answer to answer: fractions with the local meter's
// meaning, held intervals, changed fleets, the row cap and the width rule.
#include <QtTest>

#include <cmath>
#include <limits>

#include "kyfleetmodel_p.h"

using kyfleet::FleetModel;
using kyfleet::FleetReading;
using kyfleet::Machine;

namespace {

// "mode=seconds,..." per processor, processors separated by '|'; an empty
// processor is left unlisted.
void addMachine(FleetReading &r, const std::string &label, const QString &counters)
{
    // The position in the split list is the processor's number. Empty parts are kept by split(),
    // so "x||y" yields processors 0 and 2 with nothing added for 1.
    const QStringList cpus = counters.split(QLatin1Char('|'));
    for (int c = 0; c < cpus.size(); ++c) {
        if (cpus[c].isEmpty())
            continue;
        for (const QString &pair : cpus[c].split(QLatin1Char(','))) {
            const QStringList kv = pair.split(QLatin1Char('='));
            const std::string mode = kv[0].toStdString();
            const double v = kv[1] == QLatin1String("nan") ? qQNaN() : kv[1] == QLatin1String("inf") ? qInf() : kv[1].toDouble();
            r.add(label, unsigned(c), kyfleet::modeOfName(mode), v);
        }
    }
}

FleetReading reading(const std::string &label, const QString &counters)
{
    FleetReading r;
    addMachine(r, label, counters);
    return r;
}

// Writes one entry per cell with three decimals, and "-" where the processor did not run. Cells
// follow the machine's listed processors, so with processors 0 and 2 the second entry belongs to
// number 2.
QString fractionsOf(const Machine &m)
{
    QStringList out;
    for (std::size_t i = 0; i < m.fractions.size(); ++i)
        out << (m.ran[i] ? QString::number(double(m.fractions[i]), 'f', 3) : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

} // namespace

// Most tests feed a FleetModel a series of readings with made-up times in milliseconds, so nothing
// here waits for a real clock. The order of the apply() calls matters, since a counter reading is
// measured against the one kept before it.
class TestFleetModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fractions_data();
    void fractions();
    void unchangedCountersHoldTheInterval();
    void rebootedMachineRecovers();
    void processorCountChange();
    void machinesKeptAreBounded();
    void vanishingMachines();
    void busiestAreShown();
    void serverFractions();
    void topRows_data();
    void topRows();
    void history_data();
    void history();
    void cellWidth_data();
    void cellWidth();
    void transferTimeout_data();
    void transferTimeout();
};

void TestFleetModel::fractions_data()
{
    // Two readings of counters in seconds, then the share of busy time for each processor between
    // them, and the machine's mean in percent.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("fractions");
    QTest::addColumn<double>("total");

    const QString zero = QStringLiteral("user=0,nice=0,system=0,idle=0,iowait=0,irq=0,softirq=0,steal=0");
    // The busy modes add up to 10+5+2+1+1+1 = 20 and the idle ones to 60+20 = 80, so 20 of 100
    // seconds gives 0.200.
    QTest::newRow("each mode to its state")
        << zero << "user=10,nice=5,system=2,irq=1,softirq=1,steal=1,idle=60,iowait=20" << "0.200" << 20.0;
    QTest::newRow("iowait is idle") << "idle=0,iowait=0" << "idle=1,iowait=3" << "0.000" << 0.0;
    QTest::newRow("steal is busy") << "idle=0,steal=0" << "idle=1,steal=3" << "0.750" << 75.0;
    // Processor 0 is busy 1 of 4 seconds and processor 1 is busy 3 of 4; the mean of 25 and 75
    // percent is 50.
    QTest::newRow("mean over two processors")
        << "user=0,idle=0|user=0,idle=0" << "user=1,idle=3|user=3,idle=1" << "0.250 0.750" << 50.0;
    // Going from 50 to 10 counts as no time at all, not as -40. What remains is 4 seconds idle, so
    // the processor ran with a fraction of 0.
    QTest::newRow("a counter that steps back adds nothing")
        << "user=50,idle=0" << "user=10,idle=4" << "0.000" << 0.0;
    QTest::newRow("NaN adds nothing") << "user=0,idle=0" << "user=nan,idle=4" << "0.000" << 0.0;
    // One mode past all sense: the other modes still measure the processor.
    QTest::newRow("+Inf in one mode adds nothing") << "user=0,system=0,idle=0" << "user=inf,system=1,idle=3" << "0.250"
                                                   << 25.0;
    // Infinity minus infinity is NaN, so a check of the difference for infinity alone would not
    // catch this row. The other modes give 3 of 4.
    QTest::newRow("+Inf before and after") << "user=inf,system=0,idle=0" << "user=inf,system=3,idle=1" << "0.750"
                                           << 75.0;
    // The second processor's counters did not move, so there is no elapsed time to divide by.
    // Counting it as 0 would halve the mean to 25.
    QTest::newRow("a still processor did not run and is not in the mean")
        << "user=0,idle=0|user=5,idle=5" << "user=1,idle=1|user=5,idle=5" << "0.500 -" << 50.0;
    // The cells are those of processors 0 and 2, with 2 of 4 and 1 of 4 seconds busy; the gap
    // leaves neither a cell nor a share in the mean of 37.5.
    QTest::newRow("an unlisted processor has no cell")
        << "user=0,idle=0||user=0,idle=0" << "user=2,idle=2||user=1,idle=3" << "0.500 0.250" << 37.5;
}

void TestFleetModel::fractions()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, fractions);
    QFETCH(double, total);
    FleetModel model;
    // The first reading is only a starting point. Counters run since boot, so there is no fraction
    // until a second reading gives a difference.
    model.apply(reading("m", before), 0);
    QVERIFY(!model.find("m")->measured);
    model.apply(reading("m", after), 1000);
    const Machine *m = model.find("m");
    QVERIFY(m->measured);
    QCOMPARE(fractionsOf(*m), fractions);
    QCOMPARE(double(m->total), total);
}

// Prometheus scrapes less often than the meter asks: an answer with the
// very same counters is no interval of its own.
void TestFleetModel::unchangedCountersHoldTheInterval()
{
    FleetModel model;
    model.apply(reading("m", "user=0,idle=0"), 0);
    model.apply(reading("m", "user=1,idle=3"), 1000);
    // The counters equal the ones before, so the model must keep 1 of 4 seconds, 0.250, and not
    // report a machine that did not run.
    model.apply(reading("m", "user=1,idle=3"), 2000);
    QCOMPARE(fractionsOf(*model.find("m")), QStringLiteral("0.250"));
    // The snapshot stayed at the second reading: this interval is 1:1.
    model.apply(reading("m", "user=3,idle=5"), 3000);
    QCOMPARE(fractionsOf(*model.find("m")), QStringLiteral("0.500"));
}

void TestFleetModel::rebootedMachineRecovers()
{
    FleetModel model;
    model.apply(reading("m", "user=900,idle=900"), 0);
    model.apply(reading("m", "user=1000,idle=1000"), 1000);
    // Both counters fall back, so neither adds time and the processor shows as not having run,
    // with a total of 0. The reading still has to become the new snapshot.
    model.apply(reading("m", "user=1,idle=2"), 2000);
    QCOMPARE(fractionsOf(*model.find("m")), QStringLiteral("-"));
    QCOMPARE(model.find("m")->total, 0.0f);
    // Measured from the values after the restart: 3 seconds busy and 1 idle give 0.750. Against
    // the old 1000s the counters would still appear to step back.
    model.apply(reading("m", "user=4,idle=3"), 3000);
    QCOMPARE(fractionsOf(*model.find("m")), QStringLiteral("0.750"));
}

void TestFleetModel::processorCountChange()
{
    FleetModel model;
    model.apply(reading("m", "user=0,idle=0"), 0);
    model.apply(reading("m", "user=1,idle=1"), 1000);
    // A second processor appears. The whole machine starts over, including processor 0, which
    // could have been measured, so measured goes back to false.
    model.apply(reading("m", "user=2,idle=2|user=0,idle=0"), 2000);
    const Machine *m = model.find("m");
    QCOMPARE(m->cpuCount(), 2);
    QVERIFY(!m->measured);
    // Processor 0 gained only 2 idle seconds and processor 1 only 1 busy second, hence 0.000 and
    // 1.000.
    model.apply(reading("m", "user=2,idle=4|user=1,idle=0"), 3000);
    QCOMPARE(fractionsOf(*model.find("m")), QStringLiteral("0.000 1.000"));
    // As many processors, but another one: a new set, measured afresh.
    model.apply(reading("m", "user=3,idle=5||user=2,idle=0"), 4000);
    QCOMPARE(model.find("m")->ids, std::vector<unsigned>({0, 2}));
    QVERIFY(!model.find("m")->measured);
}

// A server naming new machines in every answer cannot make the model keep
// them all: the ones missing longest go first, the answer's own stay.
void TestFleetModel::machinesKeptAreBounded()
{
    FleetModel model;
    // The delay is far longer than the 2000 ms this test spans, so a machine can only disappear
    // because of the cap.
    model.setVanishDelayMs(1000000);
    for (int answer = 0; answer < 3; ++answer) {
        FleetReading r;
        // Three quarters of the cap per answer, with names no other answer uses. For a cap of 100
        // that is 75 machines: the second answer leaves room for 25 of the first, and the third
        // for 25 of the second and none of the first.
        for (std::size_t i = 0; i < kyfleet::kMaxMachines * 3 / 4; ++i)
            r.add(std::to_string(answer) + "-" + std::to_string(i), 0, kyusage::ModeIdle, 1);
        model.apply(r, answer * 1000);
        QVERIFY(model.machines().size() <= kyfleet::kMaxMachines);
        // Whatever the cap drops, a machine named in the current answer must still be found.
        for (std::size_t i = 0; i < r.size(); ++i)
            QVERIFY(model.find(r.machine(i).label));
    }
    QCOMPARE(model.machines().size(), kyfleet::kMaxMachines);
    QVERIFY(model.find("1-0")); // missing for one answer only
    QVERIFY(!model.find("0-0"));
}

void TestFleetModel::vanishingMachines()
{
    FleetModel model;
    model.setVanishDelayMs(5000);
    FleetReading both;
    // Added in the order b, a on purpose: the first key checked below must be "a", as the machines
    // are kept sorted by label.
    addMachine(both, "b", "idle=1");
    addMachine(both, "a", "idle=1");
    model.apply(both, 0);
    QCOMPARE(int(model.machines().size()), 2);
    QCOMPARE(model.machines().begin()->first, std::string("a"));

    // The answer without b marks it unreachable but keeps it, with its last sighting still at time
    // 0.
    model.apply(reading("a", "idle=2"), 1000);
    QVERIFY(model.find("a")->reachable);
    QVERIFY(!model.find("b")->reachable);
    // Touches only the reachable mark. The machines stay, and a is reachable again once a later
    // answer names it.
    model.markAllUnreachable();
    QVERIFY(!model.find("a")->reachable);
    // b was last seen at 0, so its age is 4999 ms, one below the delay. At exactly 5000 it goes.
    // The age counts from the last answer that had b, not from the first that missed it at 1000.
    model.apply(reading("a", "idle=3"), 4999);
    QVERIFY(model.find("b"));
    model.apply(reading("a", "idle=4"), 5000);
    QVERIFY(!model.find("b"));
    QVERIFY(model.find("a")->reachable);
}

void TestFleetModel::busiestAreShown()
{
    FleetModel model;
    FleetReading r0, r1;
    // The labels come in reverse order, so a list that kept the order of arrival would not pass as
    // sorted by label.
    const char *labels[] = {"e", "d", "c", "b", "a"};
    const int busy[] = {10, 90, 50, 90, 0}; // percent for e, d, c, b, a
    for (int i = 0; i < 5; ++i) {
        addMachine(r0, labels[i], "user=0,idle=0");
        // Busy and idle seconds add up to 100, which makes the busy seconds the percentage itself.
        addMachine(r1, labels[i], QStringLiteral("user=%1,idle=%2").arg(busy[i]).arg(100 - busy[i]));
    }
    model.apply(r0, 0);
    model.apply(r1, 1000);
    auto names = [&](int cap) {
        QStringList out;
        for (const Machine *m : model.shown(cap))
            out << QString::fromStdString(m->label);
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(names(16), QStringLiteral("a,b,c,d,e"));
    QCOMPARE(names(5), QStringLiteral("a,b,c,d,e"));
    // The load picks the machines and the label orders them: b and d with 90 and c with 50 are
    // chosen, then shown as b, c, d.
    QCOMPARE(names(3), QStringLiteral("b,c,d"));
    QCOMPARE(names(1), QStringLiteral("b")); // a tie goes by label
    // A cap of 0 still shows one machine, the same as a cap of 1.
    QCOMPARE(names(0), QStringLiteral("b"));
}

// A null machine stands for a sample without that label, which differs from an empty name; cpu -1
// likewise means no cpu label.
static kyfleet::Sample sample(const char *machine, int cpu, double value)
{
    kyfleet::Sample s;
    s.machine = machine ? machine : "";
    s.hasMachine = machine != nullptr;
    s.cpu = cpu;
    s.value = value;
    return s;
}

// The server's fractions as they are, -1 and NaN as processors that did
// not run; with a fleet size, machines that left the answer are hidden, gone
// at once, not kept as unreachable.
void TestFleetModel::serverFractions()
{
    // The samples are mixed and out of order. The one without a machine and c, which has no cpu,
    // cannot be placed in a cell, so only a and b remain.
    kyfleet::FractionReading r;
    kyfleet::readFractions({sample("b", 1, 0.5), sample("a", 0, 1.25), sample("b", 3, -1), sample("b", 0, qQNaN()),
                            sample(nullptr, 0, 0.5), sample("c", -1, 0.5), sample("a", 1, 0.25)},
                           r);
    QCOMPARE(int(r.machines.size()), 2);
    FleetModel model;
    model.setVanishDelayMs(60000);
    model.apply(r, 0);
    // The fraction 1.25 is limited to 1, and the processors are ordered by number although b's
    // arrived as 1, 3, 0.
    QCOMPARE(fractionsOf(*model.find("a")), QStringLiteral("1.000 0.250"));
    // The processors named, 0, 1 and 3: one cell each.
    QCOMPARE(fractionsOf(*model.find("b")), QStringLiteral("- 0.500 -"));
    QCOMPARE(model.find("b")->ids, std::vector<unsigned>({0, 1, 3}));
    // The mean of 1.000 and 0.250 is 62.5 percent, taken after the limit. For b only processor 1
    // ran, so its mean is 50 and not a third of that.
    QCOMPARE(double(model.find("a")->total), 62.5);
    QCOMPARE(double(model.find("b")->total), 50.0);
    // One answer is enough here, unlike with counters, because the server has already measured the
    // interval.
    QVERIFY(model.find("a")->measured);
    QCOMPARE(model.fleetSize(), qint64(2));

    kyfleet::readFractions({sample("a", 0, 0.5)}, r);
    // With a size given, the answer names only part of the fleet, so a missing machine says
    // nothing about its state. That is why b vanishes at once in spite of the 60 second delay, and
    // the size reported is 40 and not 1.
    r.fleetSize = 40;
    model.apply(r, 1000);
    QVERIFY(!model.find("b"));
    QCOMPARE(model.fleetSize(), qint64(40));
    // The reading is reused, so the size has to be taken back to -1, or the next answer would
    // again count as a part of the fleet.
    r.fleetSize = -1;
    kyfleet::readFractions({sample("b", 0, 0.5)}, r);
    model.apply(r, 2000);
    QVERIFY(!model.find("a")->reachable); // the whole fleet again: a is missing
    // With no size given the model counts the machines it keeps: b, and a although it is
    // unreachable.
    QCOMPARE(model.fleetSize(), qint64(2));

    // Exactly 0 is an idle processor, not one that did not run.
    kyfleet::readFractions({sample("b", 0, 0.0), sample("b", 1, -0.0)}, r);
    model.apply(r, 3000);
    QCOMPARE(fractionsOf(*model.find("b")), QStringLiteral("0.000 0.000"));
}

void TestFleetModel::topRows_data()
{
    QTest::addColumn<QList<double>>("counts"); // samples without labels
    QTest::addColumn<qint64>("fleet");

    // The fleet's size comes from a sample without labels, and it is used only when it makes sense
    // next to the rows. Otherwise it is the number of different machines named, here 2.
    QTest::newRow("count") << QList<double>{200} << qint64(200);
    QTest::newRow("no count: the rows") << QList<double>{} << qint64(2);
    // A count of 1 cannot be right when two machines are named, so the rows win.
    QTest::newRow("count below the rows") << QList<double>{1} << qint64(2);
    QTest::newRow("nonsense count") << QList<double>{qQNaN()} << qint64(2);
    QTest::newRow("negative count") << QList<double>{-3} << qint64(2);
}

void TestFleetModel::topRows()
{
    QFETCH(QList<double>, counts);
    QFETCH(qint64, fleet);
    // b comes twice and is listed once. The result keeps the order of the samples, b before a, and
    // is not sorted.
    std::vector<kyfleet::Sample> samples = {sample("b", -1, 0.9), sample("a", -1, 0.8), sample("b", -1, 0.9)};
    for (double c : counts)
        samples.push_back(sample(nullptr, -1, c));
    std::vector<std::string> machines;
    std::int64_t size = 0;
    kyfleet::readTop(samples, machines, size);
    QCOMPARE(machines, std::vector<std::string>({"b", "a"}));
    QCOMPARE(qint64(size), fleet);
}

void TestFleetModel::history_data()
{
    // The columns stand for the times 100, 115, 130 and 145: a start of 100, a step of 15 and four
    // columns.
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("columns");

    QTest::newRow("every point") << QList<double>{100, 115, 130, 145} << QList<double>{0.1, 0.2, 0.3, 0.4}
                                 << "0.1 0.2 0.3 0.4";
    QTest::newRow("gaps are 0") << QList<double>{115, 145} << QList<double>{0.5, 0.25} << "0 0.5 0 0.25";
    // Both -1 and NaN become 0, 1.5 is limited to 1, and the last column has no point and stays 0.
    QTest::newRow("did not run, or above 1")
        << QList<double>{100, 115, 130} << QList<double>{-1, qQNaN(), 1.5} << "0 0 1 0";
    // The point at 101 goes to the column at 100. The points at 92 and 80 lie before the start and
    // 160 is one step past the last column, so they must neither be drawn nor write outside the
    // list.
    QTest::newRow("off the grid or outside") << QList<double>{92, 101, 160, 80} << QList<double>{0.5, 0.25, 0.5, 0.5}
                                             << "0.25 0 0 0";
    QTest::newRow("none") << QList<double>{} << QList<double>{} << "0 0 0 0";
}

void TestFleetModel::history()
{
    QFETCH(QList<double>, times);
    QFETCH(QList<double>, values);
    QFETCH(QString, columns);
    kyfleet::RangeSeries s;
    s.times.assign(times.begin(), times.end());
    s.values.assign(values.begin(), values.end());
    QStringList got;
    // The columns are floats, and the default six significant digits hide their rounding, so 0.1
    // prints as 0.1.
    for (float v : kyfleet::historyOf(&s, 100, 15, 4))
        got << QString::number(double(v));
    QCOMPARE(got.join(QLatin1Char(' ')), columns);
    // Without a series the result still has the full number of columns, filled with zeros.
    QCOMPARE(kyfleet::historyOf(nullptr, 100, 15, 2), std::vector<float>({0.0f, 0.0f}));
}

void TestFleetModel::cellWidth_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("expected");

    // With a gap of 2 for each cell, (100 - 4*2) / 4 = 23. A width of 101 gives 23.25, cut to 23.
    QTest::newRow("share") << qint64(100) << 4 << 40 << 23;
    QTest::newRow("share truncates") << qint64(101) << 4 << 40 << 23;
    QTest::newRow("capped") << qint64(200) << 4 << 40 << 40;
    // A single cell pays for its gap too: 30 - 2 = 28.
    QTest::newRow("one cell") << qint64(30) << 1 << 40 << 28;
    QTest::newRow("too narrow is 0") << qint64(3) << 4 << 40 << 0;
    // No cells must give 0 without dividing by them.
    QTest::newRow("no cells") << qint64(100) << 0 << 40 << 0;
    // The result has to fit an int, so it stops at 16777215 even where the cap would allow more.
    QTest::newRow("huge width, huge cap") << std::numeric_limits<qint64>::max() / 2 << 1 << INT_MAX << 16777215;
    // Multiplying the gap by this many cells would overflow an int. With one pixel per cell and a
    // gap of 2 nothing is left, so the width is 0.
    QTest::newRow("many cells, no overflow") << qint64(INT_MAX) << INT_MAX << INT_MAX << 0;
    QTest::newRow("negative cap") << qint64(100) << 1 << INT_MIN << 0;
}

void TestFleetModel::cellWidth()
{
    QFETCH(qint64, width);
    QFETCH(int, cells);
    QFETCH(int, cap);
    QFETCH(int, expected);
    QCOMPARE(kyfleet::cellWidthFor(width, cells, 2, cap), expected);
}

void TestFleetModel::transferTimeout_data()
{
    // The timeout for a transfer is 80 percent of the interval, and the one for the top query is
    // four times the interval.
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("top");
    QTest::newRow("default") << 1000 << 800 << 4000;
    QTest::newRow("rounds down") << 101 << 80 << 404;
    // 80 percent of 1 rounds down to 0, which is raised to 1.
    QTest::newRow("tiny") << 1 << 1 << 4;
    // Four times 536870912 is 2147483648, one more than an int holds, so both results need wider
    // arithmetic on the way: the first gives 429496729 and the second stays at the largest int.
    QTest::newRow("where int overflows") << 536870912 << 429496729 << std::numeric_limits<int>::max();
    QTest::newRow("INT_MAX") << std::numeric_limits<int>::max() << 1717986917 << std::numeric_limits<int>::max();
}

void TestFleetModel::transferTimeout()
{
    QFETCH(int, interval);
    QFETCH(int, expected);
    QFETCH(int, top);
    QCOMPARE(kyfleet::transferTimeoutFor(interval), expected);
    QCOMPARE(kyfleet::topTimeoutFor(interval), top);
}

QTEST_GUILESS_MAIN(TestFleetModel)
#include "tst_kyfleetmodel.moc"
