// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processor model name, per-processor clock and core type: the parsers
// on inline text, the readers and KyCpuModelName on fixture trees.
#include <QtTest>

#include <cstring>
#include <memory>
#include <string>

#include "kycpumodel_p.h"
#include "kycpumodelname.h"
#include "kyfixturemachine.h"
#include "kysystemroots.h"

using kycpu::CoreType;

// Runs the processor-model parsers and readers over tables of inputs and expected answers. Each
// _data slot fills a table, and the slot named like it without that suffix runs once per row,
// fetching the columns by name. Parser rows go in as bare heap buffers with a length; reader tests
// first point the system roots at a stored tree or at files written on the spot. cleanup() puts
// the roots back afterwards, so a row does not inherit the tree of the one before. Registering
// CoreType as a metatype lets it be a table column.
Q_DECLARE_METATYPE(CoreType)

namespace {

// KY_FIXTURES_DIR has to be a string literal, because it is joined to "/stats/" at compile time.
QString fixture(const char *tree) { return QStringLiteral(KY_FIXTURES_DIR "/stats/") + QLatin1String(tree); }

void useTree(const char *tree)
{
    // The encoded paths are temporaries that die at the end of this statement, so the roots cannot
    // be kept as bare pointers to them.
    KySetSystemRoots(QFile::encodeName(fixture(tree) + QStringLiteral("/proc")).constData(),
                     QFile::encodeName(fixture(tree) + QStringLiteral("/sys")).constData());
}

// An exact-size heap copy, so that a read past the end is caught by the
// sanitizers.
std::unique_ptr<char[]> exactCopy(const QByteArray &text)
{
    // No terminating zero is copied, so a parser has to go by the length it is given. Empty text
    // still gets one byte, left unset, so that a valid pointer goes with length 0.
    std::unique_ptr<char[]> copy(new char[text.size() ? std::size_t(text.size()) : 1]);
    if (!text.isEmpty())
        std::memcpy(copy.get(), text.constData(), std::size_t(text.size()));
    return copy;
}

} // namespace

class TestKyCpuModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, failed ones included. Null
    // stands for the default roots, /proc and /sys.
    void cleanup() { KySetSystemRoots(nullptr, nullptr); }

    void modelName_data();
    void modelName();
    void cpuMHzOf_data();
    void cpuMHzOf();
    void cpuList_data();
    void cpuList();
    void fixtureTrees_data();
    void fixtureTrees();
    void nothingToSayIsUnknown();
    void hybridNeedsBothLists();
    void clockSources_data();
    void clockSources();
};

void TestKyCpuModel::modelName_data()
{
    QTest::addColumn<QByteArray>("text");
    // A plain string literal streamed into a row is stored as a QString, so it fits this column;
    // the text column needs an explicit QByteArray.
    QTest::addColumn<QString>("name");

    QTest::newRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X "
                                       "8-Core Processor\ncpu MHz\t\t: 3800.000\n")
                         << "AMD Ryzen 7 5800X 8-Core Processor";
    QTest::newRow("blank runs and tabs collapse")
        << QByteArray("model name\t:       Intel(R) Xeon(R) CPU   E5-2670 0 @ 2.60GHz  \n")
        << "Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz";
    // The escape byte turns into one blank while the printable "[2J" after it stays. The carriage
    // return becomes a blank too and is then trimmed from the end.
    QTest::newRow("control bytes become blanks") << QByteArray("model name : Evil\x1b[2JName\r\n") << "Evil [2JName";
    // An empty value does not end the search; the next line with the same key is tried.
    QTest::newRow("first non-empty model name") << QByteArray("model name\t:\nmodel name\t: Second\n") << "Second";
    QTest::newRow("no newline at the end") << QByteArray("model name : Last") << "Last";
    QTest::newRow("several model names: the first")
        << QByteArray("processor : 0\nmodel name : First Core\nprocessor : 1\nmodel name : Second Core\n")
        << "First Core";
    // Names are bounded to kMaxModelNameBytes and cut where a character starts.
    const QByteArray a255(255, 'a');
    // 255 + 1 = 256 bytes, which still fits whole. The next row has 257 and loses its last byte.
    QTest::newRow("exactly the bound") << "model name : " + a255 + "b\n" << QString::fromLatin1(a255 + 'b');
    QTest::newRow("longer: cut at the bound") << "model name : " + a255 + "bc\n" << QString::fromLatin1(a255 + 'b');
    // The two-byte character takes bytes 256 and 257. Cutting at 256 would leave half of it, so
    // the cut moves back to 255.
    QTest::newRow("cut inside a two-byte character")
        << "model name : " + a255 + "\xc3\xa9x\n" << QString::fromLatin1(a255);
    // Here the character takes bytes 255 to 257, so the cut has to move back two bytes, to 254.
    QTest::newRow("cut inside a three-byte character")
        << "model name : " + a255.left(254) + "\xe2\x82\xac\n" << QString::fromLatin1(a255.left(254));
    // The three blanks collapse to one, which lands on byte 256 with "b" as byte 257. After the
    // cut that blank is last, so it is dropped and 255 bytes remain.
    QTest::newRow("no blank left at the cut") << "model name : " + a255 + "   b\n" << QString::fromLatin1(a255);
    QTest::newRow("long board name") << "Hardware : " + QByteArray(600, 'h') + '\n'
                                     << QString::fromLatin1(QByteArray(256, 'h'));
    // Keys are case-sensitive: "Processor" holds a name, "processor" an index. The name line wins
    // over both the part numbers and the Hardware line.
    QTest::newRow("old arm: Processor line") << QByteArray("Processor\t: ARMv7 Processor rev 5 (v7l)\nprocessor\t: 0\n"
                                                           "CPU implementer\t: 0x41\nCPU part\t: 0xc07\n"
                                                           "Hardware\t: Allwinner sun8i Family\n")
                                             << "ARMv7 Processor rev 5 (v7l)";
    // Two processors with the same part give the name once, and a known part is preferred to the
    // board name.
    QTest::newRow("arm parts") << QByteArray("processor\t: 0\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n\n"
                                             "processor\t: 1\nCPU implementer\t: 0x41\nCPU part\t: 0xd08\n"
                                             "Hardware\t: BCM2835\n")
                               << "ARM Cortex-A72";
    QTest::newRow("big.LITTLE, in order of appearance")
        << QByteArray("processor : 0\nCPU implementer : 0x41\nCPU part : 0xd03\nprocessor : 1\nCPU implementer : 0x41\n"
                      "CPU part : 0xd03\nprocessor : 4\nCPU implementer : 0x41\nCPU part : 0xd08\n")
        << "ARM Cortex-A53 + ARM Cortex-A72";
    // One part that cannot be named discards the whole list, so the answer is not a partial "ARM
    // Cortex-A53".
    QTest::newRow("an unknown part: the board name")
        << QByteArray("processor : 0\nCPU implementer : 0x41\nCPU part : 0xd03\nprocessor : 1\nCPU implementer : 0x99\n"
                      "CPU part : 0x001\nHardware : Some SoC\n")
        << "Some SoC";
    QTest::newRow("malformed part: the board name")
        << QByteArray("CPU implementer : 0x41\nCPU part : 0xd0z\nHardware : Board\n") << "Board";
    // A part number means nothing without its implementer. The parser then returns an empty
    // string; turning that into "Unknown" is left to KyCpuModelName.
    QTest::newRow("part without implementer") << QByteArray("CPU part : 0xd08\n") << "";
    QTest::newRow("keys match whole") << QByteArray("model names : No\nmodel : 154\nHardware revision : 3\n") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestKyCpuModel::modelName()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    const std::unique_ptr<char[]> copy = exactCopy(text);
    QCOMPARE(QString::fromStdString(kycpu::parseModelName(copy.get(), std::size_t(text.size()))), name);
    // Every cut of the text parses without reading past its end.
    for (int cut = 0; cut < text.size(); ++cut) {
        // Each prefix gets an allocation of its own, so the heap block ends exactly at the cut.
        // The results are ignored: what counts is where the parser reads.
        const std::unique_ptr<char[]> part = exactCopy(text.left(cut));
        kycpu::parseModelName(part.get(), std::size_t(cut));
    }
}

void TestKyCpuModel::cpuMHzOf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("cpu");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("khz");

    // 2450.1236 MHz is 2450123.6 kHz, which rounds to 2450124; truncating would give 2450123 and
    // fail the second row.
    const QByteArray two("processor\t: 0\ncpu MHz\t\t: 800.000\n\nprocessor\t: 1\ncpu MHz\t\t: 2450.1236\n");
    QTest::newRow("first block") << two << 0u << true << Q_UINT64_C(800000);
    QTest::newRow("second block, rounded") << two << 1u << true << Q_UINT64_C(2450124);
    QTest::newRow("no such processor") << two << 2u << false << Q_UINT64_C(0);
    // The search stops at the next processor line, so processor 0 does not borrow the 1000 MHz of
    // processor 1.
    QTest::newRow("block without the line")
        << QByteArray("processor : 0\nmodel name : X\nprocessor : 1\ncpu MHz : 1000\n") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("other key") << QByteArray("processor : 0\ncpu MHz dynamic : 1000\n") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("zero") << QByteArray("processor : 0\ncpu MHz : 0.000\n") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("negative") << QByteArray("processor : 0\ncpu MHz : -5\n") << 0u << false << Q_UINT64_C(0);
    // A general floating-point parser would take this as 1000, and would accept "nan" in the next
    // row; here only plain decimals count.
    QTest::newRow("exponent") << QByteArray("processor : 0\ncpu MHz : 1e3\n") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("nan") << QByteArray("processor : 0\ncpu MHz : nan\n") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("absurd") << QByteArray("processor : 0\ncpu MHz : 99999999999999999999\n") << 0u << false
                            << Q_UINT64_C(0);
    // The limit is inclusive. 10^7 MHz is 10^10 kHz, which no longer fits in 32 bits, hence the
    // 64-bit results.
    QTest::newRow("10^7 MHz is the most") << QByteArray("processor : 0\ncpu MHz : 10000000\n") << 0u << true
                                          << Q_UINT64_C(10000000000);
    QTest::newRow("just above 10^7 MHz") << QByteArray("processor : 0\ncpu MHz : 10000000.001\n") << 0u << false
                                         << Q_UINT64_C(0);
}

void TestKyCpuModel::cpuMHzOf()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, cpu);
    QFETCH(bool, ok);
    QFETCH(quint64, khz);
    const std::unique_ptr<char[]> copy = exactCopy(text);
    // 7 is a marker: a failed parse must leave the output untouched, which the last comparison
    // checks.
    std::uint64_t got = 7;
    QCOMPARE(kycpu::parseCpuMHzOf(copy.get(), std::size_t(text.size()), cpu, &got), ok);
    QCOMPARE(quint64(got), ok ? khz : Q_UINT64_C(7));
}

void TestKyCpuModel::cpuList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("cpu");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("contains");

    QTest::newRow("in a range") << QByteArray("0-3,8-11\n") << 9u << true << true;
    // A well-formed list without the processor is a success with the answer false, unlike the
    // malformed lists below, which fail.
    QTest::newRow("in the gap") << QByteArray("0-3,8-11\n") << 5u << true << false;
    QTest::newRow("range ends") << QByteArray("0-3,8-11") << 11u << true << true;
    QTest::newRow("single") << QByteArray("16\n") << 16u << true << true;
    QTest::newRow("empty") << QByteArray("\n") << 0u << false << false;
    QTest::newRow("descending range") << QByteArray("3-1\n") << 2u << false << false;
    // Processor 2 is in both ranges, yet the list is refused. In this row and the two after it,
    // finding the processor early must not hide an error later in the text.
    QTest::newRow("overlap") << QByteArray("0-3,2-5\n") << 2u << false << false;
    QTest::newRow("trailing comma") << QByteArray("0-3,\n") << 2u << false << false;
    QTest::newRow("junk") << QByteArray("0-3x\n") << 2u << false << false;
}

void TestKyCpuModel::cpuList()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, cpu);
    QFETCH(bool, ok);
    QFETCH(bool, contains);
    const std::unique_ptr<char[]> copy = exactCopy(text);
    bool got = false;
    QCOMPARE(kycpu::cpuListContains(copy.get(), std::size_t(text.size()), cpu, &got), ok);
    // After a failure the value of got is left unchecked, so callers have to test the return value
    // first.
    if (ok)
        QCOMPARE(got, contains);
}

void TestKyCpuModel::fixtureTrees_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<uint>("cpu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("khz"); // 0: unknown
    QTest::addColumn<CoreType>("type");

    QTest::newRow("x86 cpu0: cpufreq first") << QByteArray("model-x86") << 0u
                                             << "12th Gen Intel(R) Core(TM) i5-1235U" << Q_UINT64_C(2450000)
                                             << CoreType::Performance;
    QTest::newRow("x86 cpu5: its own cpu MHz") << QByteArray("model-x86") << 5u
                                               << "12th Gen Intel(R) Core(TM) i5-1235U" << Q_UINT64_C(1300000)
                                               << CoreType::Efficiency;
    // The name belongs to the whole machine, so it is still given for a processor that has neither
    // clock nor core type.
    QTest::newRow("x86 cpu40: not listed") << QByteArray("model-x86") << 40u
                                           << "12th Gen Intel(R) Core(TM) i5-1235U" << Q_UINT64_C(0)
                                           << CoreType::Unknown;
    QTest::newRow("arm cpu2: cpufreq") << QByteArray("model-arm") << 2u << "ARM Cortex-A72" << Q_UINT64_C(1500000)
                                       << CoreType::Unknown;
    QTest::newRow("arm cpu0: no clock") << QByteArray("model-arm") << 0u << "ARM Cortex-A72" << Q_UINT64_C(0)
                                        << CoreType::Unknown;
}

void TestKyCpuModel::fixtureTrees()
{
    QFETCH(QByteArray, tree);
    QFETCH(uint, cpu);
    QFETCH(QString, name);
    QFETCH(quint64, khz);
    QFETCH(CoreType, type);
    useTree(tree.constData());
    QCOMPARE(QString::fromStdString(KyCpuModelName()), name);
    std::uint64_t got = 0;
    // An expected 0 also means that the call must return false, and the next line then checks that
    // got kept its initial 0.
    QCOMPARE(kycpu::readCurrentClockKHz(cpu, &got), khz != 0);
    QCOMPARE(quint64(got), khz);
    QCOMPARE(kycpu::readCoreType(cpu), type);
}

void TestKyCpuModel::nothingToSayIsUnknown()
{
    KyFixtureMachine machine;
    machine.use();
    QCOMPARE(KyCpuModelName(), std::string("Unknown")); // no cpuinfo at all
    machine.write(QStringLiteral("proc/cpuinfo"), "processor\t: 0\nBogoMIPS\t: 50.00\n");
    QCOMPARE(KyCpuModelName(), std::string("Unknown"));
    // A directory where the file should be is refused, not read.
    machine.remove(QStringLiteral("proc/cpuinfo"));
    // The path now exists but is no regular file, and the answer must be the same as for a missing
    // one.
    QDir(machine.procRoot()).mkpath(QStringLiteral("cpuinfo"));
    QCOMPARE(KyCpuModelName(), std::string("Unknown"));
}

void TestKyCpuModel::hybridNeedsBothLists()
{
    KyFixtureMachine machine;
    machine.use();
    machine.write(QStringLiteral("sys/devices/cpu_core/cpus"), "0-3\n");
    QCOMPARE(kycpu::readCoreType(0), CoreType::Unknown); // no atom list: not a hybrid machine
    // A list that does not parse counts like a missing one, so processor 0 stays Unknown although
    // the core list names it.
    machine.write(QStringLiteral("sys/devices/cpu_atom/cpus"), "junk\n");
    QCOMPARE(kycpu::readCoreType(0), CoreType::Unknown);
    // The roots are not set again between these steps: the lists are read afresh on each call, so
    // the new file takes effect at once.
    machine.write(QStringLiteral("sys/devices/cpu_atom/cpus"), "4-7\n");
    QCOMPARE(kycpu::readCoreType(0), CoreType::Performance);
    QCOMPARE(kycpu::readCoreType(7), CoreType::Efficiency);
}

void TestKyCpuModel::clockSources_data()
{
    // The expected clock tells which source was used: 3000500 can come only from the cpu MHz line.
    QTest::addColumn<QByteArray>("curFreq"); // empty: no such file
    QTest::addColumn<quint64>("khz");
    QTest::newRow("cpufreq first") << QByteArray("2450000\n") << Q_UINT64_C(2450000);
    QTest::newRow("10^7 MHz is the most") << QByteArray("10000000000\n") << Q_UINT64_C(10000000000);
    // Values cpufreq cannot mean pass to the cpu MHz line.
    QTest::newRow("zero") << QByteArray("0\n") << Q_UINT64_C(3000500);
    QTest::newRow("malformed") << QByteArray("fast\n") << Q_UINT64_C(3000500);
    QTest::newRow("just above 10^7 MHz") << QByteArray("10000000001\n") << Q_UINT64_C(3000500);
    // This is the largest 64-bit value, so it parses without overflow and has to be turned down by
    // the 10^10 kHz limit instead.
    QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615\n") << Q_UINT64_C(3000500);
    QTest::newRow("no cpufreq") << QByteArray() << Q_UINT64_C(3000500);
}

void TestKyCpuModel::clockSources()
{
    QFETCH(QByteArray, curFreq);
    QFETCH(quint64, khz);
    KyFixtureMachine machine;
    machine.use();
    if (!curFreq.isEmpty())
        machine.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq"), curFreq);
    // Processor 0 is a decoy: taking its line would give 1000 kHz, while 3000.5 MHz for processor
    // 1 gives 3000500.
    machine.write(QStringLiteral("proc/cpuinfo"), "processor : 0\ncpu MHz : 1\nprocessor : 1\ncpu MHz : 3000.5\n");
    std::uint64_t got = 0;
    // A bad cpufreq value must not fail the reading, so success is required in all rows.
    QVERIFY(kycpu::readCurrentClockKHz(1, &got));
    QCOMPARE(quint64(got), khz);
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestKyCpuModel)
#include "tst_kycpumodel.moc"
