// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Each processor's temperature: which sensor speaks for which processor,
// the values' texts, and the reader on trees laid out as an Intel laptop,
// an AMD desktop, an ARM board and a virtual machine lay out sysfs.
#include <QtTest>

#include <string>
#include <vector>

#include "kyfixturemachine.h"
#include "kysystemroots.h"
#include "kytemperature_p.h"

using namespace kysys;

using Topology = std::vector<ProcessorTopology>;
using Chips = std::vector<HwmonChip>;
using Zones = std::vector<TemperatureSensor>;
using Sources = std::vector<int>;
using Millis = QList<int>; // -1: no value
// QVariant carries each test column, so these types have to be declared before addColumn and
// QFETCH can use them. Millis is left out because Qt supports QList<int> by itself. The declared
// aliases must stay distinct types: two names for one type would specialise the same template
// twice and not compile.
Q_DECLARE_METATYPE(Topology)
Q_DECLARE_METATYPE(Chips)
Q_DECLARE_METATYPE(Zones)
Q_DECLARE_METATYPE(Sources)

namespace {

// An l3 of -1 stands for "no L3 known", and at(-1, -1) gives a processor whose topology is unknown
// altogether.
ProcessorTopology at(int package, int core, int l3 = -1)
{
    ProcessorTopology t;
    t.package = package;
    t.core = core;
    t.l3Group = l3;
    return t;
}

// The order of the labels matters: a label's place in the list is what the expected sources count.
// The sensors' second string stays empty, as the mapping rows go by names and order alone.
HwmonChip chip(const char *name, const QStringList &labels)
{
    HwmonChip c;
    c.name = name;
    for (const QString &l : labels)
        c.sensors.push_back(TemperatureSensor{l.toStdString(), std::string()});
    return c;
}

// A zone's type goes into the field that holds the label of a chip's sensor.
Zones zones(const QStringList &types)
{
    Zones out;
    for (const QString &t : types)
        out.push_back(TemperatureSensor{t.toStdString(), std::string()});
    return out;
}

// The roots hold for the whole process, not for one reader, so a test that calls this relies on
// cleanup() to undo it.
void useTree(const char *tree)
{
    KySetSystemRoots(nullptr, QFile::encodeName(QStringLiteral(KY_FIXTURES_DIR "/stats/temperature/")
                                                + QLatin1String(tree) + QStringLiteral("/sys"))
                                  .constData());
}

// Folds "unknown" into -1 so that one QCOMPARE checks values and gaps together. A true reading of
// -1 would look the same, so the expected lists use it for "no value" only.
Millis millis(const std::vector<Temperature> &values)
{
    Millis out;
    for (const Temperature &t : values)
        out << (t.known ? t.milliCelsius : -1);
    return out;
}

} // namespace

// QtTest runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", once per row.
class TestKyTemperature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test and every data row, also when a QCOMPARE has left the test early, so
    // no row inherits the roots of the one before.
    void cleanup() { KySetSystemRoots(nullptr, nullptr); }
    void mapping_data();
    void mapping();
    void values_data();
    void values();
    void machines_data();
    void machines();
    void rereadsOnlyValues();
};

// A source is one running index over the sensors of all chips, in the order given, followed by the
// zones; -1 means none. With two coretemp chips of three sensors each, the second chip's "Core 0"
// is 3 + 1 = 4, and a first zone would be 6.
void TestKyTemperature::mapping_data()
{
    QTest::addColumn<Topology>("cpus");
    QTest::addColumn<Chips>("chips");
    QTest::addColumn<Zones>("zones");
    QTest::addColumn<Sources>("sources");

    // The package label takes index 0, so "Core n" sits at n + 1 here.
    const QStringList core4{"Package id 0", "Core 0", "Core 1", "Core 2", "Core 3"};
    QTest::newRow("coretemp: threads share their core")
        << Topology{at(0, 0), at(0, 1), at(0, 0), at(0, 1)} << Chips{chip("coretemp", core4)} << Zones{}
        << Sources{1, 2, 1, 2};
    // Two sockets: core ids repeat, the "Package id" picks the chip,
    // whatever order the chips come in.
    QTest::newRow("coretemp: two packages")
        << Topology{at(0, 0), at(0, 1), at(1, 0), at(1, 1)}
        << Chips{chip("coretemp", {"Package id 1", "Core 0", "Core 1"}),
                 chip("coretemp", {"Package id 0", "Core 0", "Core 1"})}
        << Zones{} << Sources{4, 5, 1, 2};
    // Hybrid parts number their cores sparsely (0, 4, 8, ...).
    QTest::newRow("coretemp: sparse core ids") << Topology{at(0, 0), at(0, 4), at(0, 8)}
                                               << Chips{chip("coretemp", {"Package id 0", "Core 8", "Core 0", "Core 4"})}
                                               << Zones{} << Sources{2, 3, 1};
    // Nehalem: no package sensor; old kernels: "Physical id".
    QTest::newRow("coretemp: no package sensor, two sockets")
        << Topology{at(0, 1), at(1, 1)}
        << Chips{chip("coretemp", {"Core 0", "Core 1"}), chip("coretemp", {"Core 0", "Core 1"})} << Zones{}
        << Sources{1, 3};
    // The first processor belongs to package 0, which is the second chip, so its "Core 0" is 2 + 1
    // = 3. The other is core 2 of package 1, whose chip has no such label, and it falls back to
    // that chip's package sensor, 0.
    QTest::newRow("coretemp: Physical id")
        << Topology{at(0, 0), at(1, 2)}
        << Chips{chip("coretemp", {"Physical id 1", "Core 0"}), chip("coretemp", {"Physical id 0", "Core 0"})}
        << Zones{} << Sources{3, 0};
    QTest::newRow("coretemp: no core sensor, the package's")
        << Topology{at(0, 0), at(0, 7)} << Chips{chip("coretemp", {"Package id 0", "Core 0"})} << Zones{}
        << Sources{1, 0};
    // Zen 3: one L3 per CCD, numbered as the sensors.
    QTest::newRow("k10temp: a CCD each")
        << Topology{at(0, 0, 0), at(0, 8, 2), at(0, 0, 0), at(0, 8, 2)}
        << Chips{chip("k10temp", {"Tctl", "Tccd1", "Tccd2"})} << Zones{} << Sources{1, 2, 1, 2};
    // Zen 2 (3900X): two L3 groups per CCD.
    QTest::newRow("k10temp: two L3 per CCD")
        << Topology{at(0, 0, 0), at(0, 4, 3), at(0, 8, 6), at(0, 12, 9)}
        << Chips{chip("k10temp", {"Tccd2", "Tctl", "Tccd1"})} << Zones{} << Sources{2, 2, 0, 0};
    // Three L3 groups cannot be shared evenly between two Tccd sensors, so all take Tctl. Four
    // groups over two sensors, as in the row above, give two each by rank: the ids 0 and 3 go to
    // Tccd1, 6 and 9 to Tccd2.
    QTest::newRow("k10temp: groups do not divide, Tctl")
        << Topology{at(0, 0, 0), at(0, 4, 3), at(0, 8, 6)} << Chips{chip("k10temp", {"Tctl", "Tccd1", "Tccd2"})}
        << Zones{} << Sources{0, 0, 0};
    QTest::newRow("k10temp: no L3 known, Tctl")
        << Topology{at(0, 0), at(0, 1)} << Chips{chip("k10temp", {"Tctl", "Tccd1"})} << Zones{} << Sources{0, 0};
    // Zen 1 Threadripper: Tctl carries a fan offset, Tdie does not.
    QTest::newRow("k10temp: Tdie before Tctl") << Topology{at(0, 0, 0)} << Chips{chip("k10temp", {"Tctl", "Tdie"})}
                                               << Zones{} << Sources{1};
    // These chips carry no package label, so the first k10temp goes to package 0 and the second to
    // package 1. The nvme chip between them is passed over but still uses up index 1.
    QTest::newRow("k10temp: two sockets in order")
        << Topology{at(0, 0, 0), at(1, 0, 1)}
        << Chips{chip("k10temp", {"Tctl"}), chip("nvme", {"Composite"}), chip("k10temp", {"Tctl"})} << Zones{}
        << Sources{0, 2};
    // The nvme sensor is 0 and acpitz is 1, which leaves 2 for cpu-thermal.
    QTest::newRow("other chips only: the zone")
        << Topology{at(0, 0), at(0, 1)} << Chips{chip("nvme", {"Composite"})}
        << zones({"acpitz", "cpu-thermal"}) << Sources{2, 2};
    // Zones of the same type are dealt out to the packages in order.
    QTest::newRow("zones by package")
        << Topology{at(0, 0), at(1, 0)} << Chips{} << zones({"acpitz", "x86_pkg_temp", "x86_pkg_temp"})
        << Sources{1, 2};
    QTest::newRow("zone names, any case") << Topology{at(0, 0)} << Chips{} << zones({"pch_cannonlake", "CPU_Thermal"})
                                          << Sources{1};
    QTest::newRow("soc zone") << Topology{at(0, 0)} << Chips{} << zones({"gpu-thermal", "soc_thermal"})
                              << Sources{1};
    QTest::newRow("acpitz is no processor") << Topology{at(0, 0)} << Chips{} << zones({"acpitz"}) << Sources{-1};
    // Five chip sensors come first, so the zone is 5. Without a known package not even the chip's
    // package sensor is used.
    QTest::newRow("unknown topology: zone only")
        << Topology{at(-1, -1)} << Chips{chip("coretemp", core4)} << zones({"cpu-thermal"}) << Sources{5};
    QTest::newRow("nothing") << Topology{at(0, 0), at(0, 1)} << Chips{} << Zones{} << Sources{-1, -1};
}

void TestKyTemperature::mapping()
{
    // The names here must match the columns' names, and the local zones hides the helper function
    // of that name.
    QFETCH(Topology, cpus);
    QFETCH(Chips, chips);
    QFETCH(Zones, zones);
    QFETCH(Sources, sources);
    QCOMPARE(mapTemperatureSensors(cpus, chips, zones), sources);
}

void TestKyTemperature::values_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("milli");
    QTest::newRow("hwmon") << QByteArray("45500\n") << true << 45500;
    QTest::newRow("below zero") << QByteArray("-5000\n") << true << -5000;
    QTest::newRow("lowest") << QByteArray("-40000") << true << -40000;
    QTest::newRow("highest") << QByteArray("150000") << true << 150000;
    QTest::newRow("sensor fault, too cold") << QByteArray("-45000\n") << false << 0;
    QTest::newRow("sensor fault, too hot") << QByteArray("170000\n") << false << 0;
    // Twenty digits exceed even an unsigned 64-bit integer, so the parser has to refuse overflow
    // rather than wrap into the valid range.
    QTest::newRow("huge") << QByteArray("99999999999999999999\n") << false << 0;
    QTest::newRow("junk") << QByteArray("45.5\n") << false << 0;
    QTest::newRow("only a sign") << QByteArray("-") << false << 0;
    // constData() of a null QByteArray still points to a terminator, so this row tests a length of
    // zero and not a null pointer.
    QTest::newRow("empty") << QByteArray() << false << 0;
}

void TestKyTemperature::values()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    // Preset to 0 because the refused rows expect 0: a failed parse must not leave a partial
    // number behind.
    int milli = 0;
    QCOMPARE(parseMilliCelsius(text.constData(), std::size_t(text.size()), &milli), ok);
    QTEST(milli, "milli");
}

void TestKyTemperature::machines_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<Millis>("expected");
    // A processor the tree has no topology for: only a machine-wide zone.
    QTest::addColumn<int>("beyond");
    QTest::newRow("Intel client, coretemp")
        << "intel-client" << Millis{49000, 51000, 48000, 50000, 49000, 51000, 48000, 50000} << 52000;
    Millis amd;
    // Processors 0-5 and 12-17 share one temperature, 6-11 and 18-23 the other: threads of a core
    // are numbered 12 apart.
    for (int cpu = 0; cpu < 24; ++cpu)
        amd << ((cpu % 12) < 6 ? 58000 : 49750);
    QTest::newRow("AMD desktop, k10temp") << "amd-desktop" << amd << -1;
    QTest::newRow("ARM board, thermal zone") << "arm-board" << Millis{45277, 45277, 45277, 45277} << 45277;
    QTest::newRow("virtual machine, none") << "vm" << Millis{-1, -1} << -1;
}

void TestKyTemperature::machines()
{
    QFETCH(QString, tree);
    QFETCH(Millis, expected);
    useTree(tree.toLatin1().constData());
    TemperatureReader reader;
    QCOMPARE(millis(reader.refresh(unsigned(expected.size()))), expected);
    // Asks the same reader for one processor more than the tree describes; last() is that extra
    // one. On the Intel tree it gets 52000, which none of the cores show.
    QTEST(millis(reader.refresh(unsigned(expected.size() + 1))).last(), "beyond");
}

// Later refreshes read the values afresh through the layout found first;
// a value that fails to read is unknown for that refresh only.
void TestKyTemperature::rereadsOnlyValues()
{
    KyFixtureMachine m;
    const QString hw = QStringLiteral("sys/class/hwmon/hwmon1/");
    m.write(hw + QStringLiteral("name"), "coretemp\n");
    m.write(hw + QStringLiteral("temp1_label"), "Package id 0\n");
    m.write(hw + QStringLiteral("temp1_input"), "50000\n");
    m.write(hw + QStringLiteral("temp2_label"), "Core 0\n");
    m.write(hw + QStringLiteral("temp2_input"), "47000\n");
    m.write(QStringLiteral("sys/devices/system/cpu/cpu0/topology/physical_package_id"), "0\n");
    m.write(QStringLiteral("sys/devices/system/cpu/cpu0/topology/core_id"), "0\n");
    m.use();
    TemperatureReader reader;
    // 47000 rather than 50000 shows that the core's sensor is preferred to the package's.
    QCOMPARE(millis(reader.refresh(1)), Millis{47000});
    m.write(hw + QStringLiteral("temp2_input"), "61000\n");
    // Had the label been read again, cpu0 would have lost its core sensor and shown the package's
    // 50000.
    m.write(hw + QStringLiteral("temp2_label"), "Core 9\n"); // not reread
    QCOMPARE(millis(reader.refresh(1)), Millis{61000});
    m.write(hw + QStringLiteral("temp2_input"), "N/A\n");
    // Neither the previous 61000 nor the package's 50000 may stand in for a failed reading.
    QCOMPARE(millis(reader.refresh(1)), Millis{-1});
    m.write(hw + QStringLiteral("temp2_input"), "62000\n");
    QCOMPARE(millis(reader.refresh(1)), Millis{62000});
    // Drops the layout, so the next refresh sees the label changed above.
    reader.reset();
    QCOMPARE(millis(reader.refresh(1)), Millis{50000}); // "Core 9" is no core of cpu0
    // Other roots: their own layout.
    useTree("arm-board");
    // There is no reset() before this: the change of roots alone must make the reader look for a
    // new layout.
    QCOMPARE(millis(reader.refresh(1)), Millis{45277});
}

QTEST_GUILESS_MAIN(TestKyTemperature)
#include "tst_kytemperature.moc"
