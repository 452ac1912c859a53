// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Linux system-query layer on fixture trees (tests/fixtures/stats, see
// the README there); tst_kyhostfiles runs it on the machine's own files.
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "kyfixturemachine.h"
#include "kylocalehelper.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

// Counting global operator new: a warm sample allocates nothing beyond the
// array it hands out (malloc, as the kernel would).
namespace {
// Gate for the count below. It is opened only around the measured loop in
// warmSampleAllocatesNothing(), because QtTest, Qt and the fixture code allocate freely at other
// times.
std::atomic<bool> g_countNew{false};
std::atomic<long> g_newCalls{0};
} // namespace

// Replaces the global allocator for the whole test program, so an allocation through new is seen
// without the caller's help. Plain malloc calls do not pass through here and are not counted. The
// count is taken before the allocation, so a failed attempt counts too.
void *operator new(std::size_t size)
{
    if (g_countNew.load(std::memory_order_relaxed))
        g_newCalls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a usable pointer for size 0. Asking for one byte settles both.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted exactly once.
void *operator new[](std::size_t size) { return operator new(size); }
// Memory from the replaced new comes from malloc and must go back through free. The array and
// sized forms are replaced along with this one so that no delete reaches the standard library's
// own version; the size is not needed.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

typedef QList<quint32> Ticks; // user system idle nice, per processor, flattened

namespace {

QString fixture(const QString &tree) { return QStringLiteral(KY_FIXTURES_DIR "/stats/") + tree; }

// Points the layer at one read-only fixture tree. The encoded paths are temporaries that live
// until the end of the statement, so their pointers are good only during the call. Calling it
// again with the same tree is meaningful: setting the roots makes the layer start over, which
// countsAgree() relies on.
void useTree(const QString &tree)
{
    const QString dir = fixture(tree);
    KySetSystemRoots(QFile::encodeName(dir + QStringLiteral("/proc")).constData(),
                     QFile::encodeName(dir + QStringLiteral("/sys")).constData());
}

// Ends the whole program if the file cannot be opened. Returning an empty array instead would let
// a lost fixture pass for an empty input file, which some tests use on purpose.
QByteArray readFixture(const QString &relative)
{
    QFile f(fixture(relative));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return f.readAll();
}

// A sample copied out of the layer's array, so tests can keep and compare several without owning
// memory. The defaults describe a failure: no processors and no ticks, so comparing only the ticks
// with a non-empty list also catches a refused reading.
struct Reading {
    kern_return_t status = KERN_FAILURE;
    natural_t count = 0;
    mach_msg_type_number_t elements = 0;
    Ticks ticks;
};

// Takes one sample through the public call, copies it and gives the array back at once. A status
// of -1 is the helper's own: the call failed but touched an output. Tests that expect KERN_FAILURE
// therefore check the untouched outputs as well, without further code.
Reading readTicks()
{
    Reading r;
    // Marker values a real result would not have, so a write to an output during a failed call
    // shows up in the check below.
    natural_t count = 0xdead;
    processor_info_array_t array = nullptr;
    mach_msg_type_number_t elements = 0xbeef;
    r.status = kysys::host_processor_info(kysys::mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements);
    if (r.status != KERN_SUCCESS) {
        // Failure leaves the outputs alone.
        if (count != 0xdead || array != nullptr || elements != 0xbeef)
            r.status = -1;
        return r;
    }
    r.count = count;
    r.elements = elements;
    // Read as unsigned, since the counters use all 32 bits: 4294967290 in the wrapping sequence
    // would otherwise appear as -6.
    const natural_t *ticks = reinterpret_cast<const natural_t *>(array);
    for (mach_msg_type_number_t i = 0; i < elements; ++i)
        r.ticks << ticks[i];
    // The size is in bytes, not elements: 60 elements are 240 bytes. The array must not be touched
    // after this, hence the copy first.
    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(array),
                         elements * sizeof(natural_t));
    return r;
}

// Asks HW_NCPU and folds the outcome into one number: the count, -1 if the call failed, or -2 if
// it succeeded but reported a length other than that of an int. The odd starting value makes a
// success that wrote nothing fail the caller's comparison.
int ncpu(int *err = nullptr)
{
    int mib[2] = {CTL_HW, HW_NCPU};
    int value = -12345;
    std::size_t len = sizeof value;
    errno = 0;
    const int rc = kysys::sysctl(mib, 2, &value, &len, nullptr, 0);
    if (err)
        *err = errno;
    if (rc != 0)
        return -1;
    return len == sizeof value ? value : -2;
}

// The test's own reading of one /proc/stat line into the four states.
Ticks oracle(const QByteArray &statLine)
{
    // simplified() folds runs of blanks, so the split yields no empty parts. Part 0 is the "cpuN"
    // label and the counters start at part 1.
    const QList<QByteArray> parts = statLine.simplified().split(' ');
    // Starts at zero, so a line from an older kernel with only four or five counters gives zeros
    // for the missing ones.
    quint64 f[8] = {};
    // Stops after the eighth counter. The ninth and tenth are guest times, which the kernel has
    // already included in user and nice, so adding them would count them twice.
    for (int i = 1; i < parts.size() && i <= 8; ++i)
        f[i - 1] = parts.at(i).toULongLong();
    // The file's order is user, nice, system, idle, iowait, irq, softirq, steal. System takes in
    // irq, softirq and steal, idle takes in iowait, and nice moves to the end. For "1 2 3 4 5 6 7
    // 8" that gives 1, 3+6+7+8 = 24, 4+5 = 9 and 2. Sums are made in 64 bits and then cut to the
    // low 32.
    return Ticks{quint32(f[0]), quint32(f[2] + f[5] + f[6] + f[7]), quint32(f[3] + f[4]), quint32(f[1])};
}

// Processor 14 has entries 56 to 59. Past the end mid() returns a shorter list, so a missing
// processor fails the comparison instead of reading out of bounds.
Ticks cpuTicks(const Reading &r, int cpu) { return r.ticks.mid(cpu * 4, 4); }

} // namespace

// One step of a sampling run against a changing present list: the list to
// write (empty: left as it is), the processors /proc/stat lists, what
// happens before the reading, and the count it must give (0: refused).
struct PresentStep {
    // Each kind ends with a reading. AskNcpu asks HW_NCPU just before it, and Repoint sets the
    // same roots again before it; Read does neither.
    enum Then { Read, AskNcpu, Repoint };
    QByteArray present;
    QList<int> cpus;
    Then then;
    // For an AskNcpu step the same number is expected from HW_NCPU and from the reading that
    // follows.
    int count;
};
// QtTest stores data columns by meta type, so a QList of this struct can serve as a column only
// once the type is declared.
Q_DECLARE_METATYPE(PresentStep)

class TestKySysQuery : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, also when a check ended the
    // test early. The roots are process-wide, so without it a failing test would leave its tree,
    // and the counters kept for it, to the next one.
    void cleanup() { KySetSystemRoots(nullptr, nullptr); }

    void roots();
    void handles();
    void capturedRealStat();
    void tickMapping_data();
    void tickMapping();
    void oldKernel();
    void gapsInNumbering();
    void presentFallback_data();
    void presentFallback();
    void presentTakenOnChange_data();
    void presentTakenOnChange();
    void countsAgree_data();
    void countsAgree();
    void sequences_data();
    void sequences();
    void above32Bits();
    void cpu1024();
    void noTrailingNewline();
    void malformedStat_data();
    void malformedStat();
    void missingAndEmptyStat_data();
    void missingAndEmptyStat();
    void statReplacedAndRemoved();
    void statGrowsBeyondBuffer();
    void linesBeyondPresentIgnored_data();
    void linesBeyondPresentIgnored();
    void argumentErrors();
    void arrayRelease();
    void warmSampleAllocatesNothing();
    void frequency_data();
    void frequency();
    void sysctlArguments();
    void tasks_data();
    void tasks();
    void tasksFromTaskDirectories_data();
    void tasksFromTaskDirectories();
    void tasksRecountedWhenTasksMove();
    void loadAverage_data();
    void loadAverage();
    void loadAverageCounts();
    void loadAverageUnderGermanLocale();
};

void TestKySysQuery::roots()
{
    // QtTest runs the slots in the order they are declared, so this test comes first and sees the
    // roots before the tests have set them.
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/sys"));
    KySetSystemRoots("/host/proc", "/host/sys");
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/host/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/host/sys"));
    // An empty string counts as "not given", just as null does, and each root falls back on its
    // own: proc returns to its default while sys takes the new value.
    KySetSystemRoots("", "/x/sys");
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/x/sys"));
    KySetSystemRoots(nullptr, nullptr);
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/proc"));
    QCOMPARE(QByteArray(KySysRoot()), QByteArray("/sys"));
}

void TestKySysQuery::handles()
{
    const host_t host = kysys::mach_host_self();
    QVERIFY(host != 0);
    // The handle is a stable value, not a fresh one for each call, so callers may keep it and
    // compare it.
    QCOMPARE(kysys::mach_host_self(), host);
    QVERIFY(kysys::mach_task_self() != 0);
    processor_set_name_t set = 0;
    QCOMPARE(kysys::processor_set_default(host, &set), KERN_SUCCESS);
    QVERIFY(set != 0);
    // A marker again: a refused call must leave the output as it was, which the check after the
    // call confirms.
    processor_set_name_t other = 77;
    QCOMPARE(kysys::processor_set_default(host + 1, &other), KERN_INVALID_ARGUMENT);
    QCOMPARE(other, processor_set_name_t(77));
    QCOMPARE(kysys::processor_set_default(host, nullptr), KERN_INVALID_ARGUMENT);
}

void TestKySysQuery::capturedRealStat()
{
    useTree(QStringLiteral("real"));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(15));
    // Four states for each of the 15 processors: 15 * 4 = 60.
    QCOMPARE(r.elements, mach_msg_type_number_t(60));
    // cpu0 455 0 281 79979 6 0 197 1 0 0
    QCOMPARE(cpuTicks(r, 0), (Ticks{455, 281 + 197 + 1, 79979 + 6, 0}));
    // cpu14 4237 0 1858 74057 505 0 74 2 0 0
    QCOMPARE(cpuTicks(r, 14), (Ticks{4237, 1858 + 74 + 2, 74057 + 505, 0}));
    // The first line of the file is the machine's total, so processor n stands on line n + 1. The
    // two processors checked by hand above guard against the oracle and the layer sharing a
    // mistake.
    const QList<QByteArray> lines = readFixture(QStringLiteral("real/proc/stat")).split('\n');
    for (int cpu = 0; cpu < 15; ++cpu)
        QCOMPARE(cpuTicks(r, cpu), oracle(lines.at(cpu + 1)));
}

void TestKySysQuery::tickMapping_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<Ticks>("ticks"); // user system idle nice

    QTest::newRow("ten fields") << QByteArray("1 2 3 4 5 6 7 8 9 10") << Ticks{1, 3 + 6 + 7 + 8, 4 + 5, 2};
    // Guest time 80 is already inside user 100, and guest nice 40 inside nice 50, so user stays
    // 100 and nice stays 50.
    QTest::newRow("guest not counted twice") << QByteArray("100 50 10 1000 0 0 0 0 80 40") << Ticks{100, 10, 1000, 50};
    QTest::newRow("four fields (2.4)") << QByteArray("10 1 20 300") << Ticks{10, 20, 300, 1};
    QTest::newRow("five fields (iowait)") << QByteArray("10 1 20 300 7") << Ticks{10, 20, 307, 1};
    // Without a steal column system is 3 + 6 + 7 = 16 instead of 24; idle is still 4 + 5 = 9.
    QTest::newRow("seven fields (2.6.0)") << QByteArray("1 2 3 4 5 6 7") << Ticks{1, 3 + 6 + 7, 9, 2};
    QTest::newRow("eight fields (steal)") << QByteArray("1 2 3 4 5 6 7 8") << Ticks{1, 24, 9, 2};
    QTest::newRow("nine fields (guest)") << QByteArray("1 2 3 4 5 6 7 8 9") << Ticks{1, 24, 9, 2};
    // Columns past the tenth are accepted and ignored, so a kernel that adds one does not make the
    // line malformed.
    QTest::newRow("eleven fields (newer kernel)") << QByteArray("1 2 3 4 5 6 7 8 9 10 11") << Ticks{1, 24, 9, 2};
    QTest::newRow("blanks and tabs") << QByteArray("1\t2  3 4 5 6 7 8 9 10 ") << Ticks{1, 24, 9, 2};
    QTest::newRow("zeros") << QByteArray("0 0 0 0 0 0 0 0 0 0") << Ticks{0, 0, 0, 0};
    QTest::newRow("steal only") << QByteArray("0 0 0 0 0 0 0 99 0 0") << Ticks{0, 99, 0, 0};
}

void TestKySysQuery::tickMapping()
{
    QFETCH(QByteArray, fields);
    QFETCH(Ticks, ticks);
    KyFixtureMachine machine;
    // The total line carries the same numbers as cpu0, so the count of 1 checked in this test
    // shows that it is not taken for a processor. The "intr" line shows that the lines after the
    // processors do no harm.
    machine.write(QStringLiteral("proc/stat"), "cpu  " + fields + "\ncpu0 " + fields + "\nintr 0\n");
    machine.setPresent("0");
    machine.use();
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(1));
    QCOMPARE(r.ticks, ticks);
}

void TestKySysQuery::oldKernel()
{
    useTree(QStringLiteral("old-kernel"));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(2));
    QCOMPARE(r.ticks, (Ticks{10, 20, 300, 1, 20, 40, 600, 2}));
}

void TestKySysQuery::gapsInNumbering()
{
    // present "0-1,4-5": six entries, index = kernel CPU number; 2 and 3
    // (never listed) read as zeros.
    useTree(QStringLiteral("gaps"));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(6));
    QCOMPARE(r.elements, mach_msg_type_number_t(24));
    // The third state gathers system, irq, softirq and steal (20 + 5 + 6 + 7 = 38), the next idle
    // and iowait (304).
    QCOMPARE(cpuTicks(r, 0), (Ticks{10, 20 + 5 + 6 + 7, 300 + 4, 1}));
    QCOMPARE(cpuTicks(r, 1), (Ticks{11, 21 + 6 + 7 + 8, 301 + 5, 2}));
    QCOMPARE(cpuTicks(r, 2), (Ticks{0, 0, 0, 0}));
    QCOMPARE(cpuTicks(r, 3), (Ticks{0, 0, 0, 0}));
    QCOMPARE(cpuTicks(r, 4), (Ticks{14, 24 + 7 + 8 + 9, 304 + 6, 3}));
    QCOMPARE(cpuTicks(r, 5), (Ticks{15, 25 + 8 + 9 + 10, 305 + 7, 4}));
    // The count is the highest present number plus one, 5 + 1 = 6, not the four processors that
    // exist. This keeps the index into the array equal to the kernel's processor number.
    QCOMPARE(ncpu(), 6);
    // The same again: stable order and values.
    QCOMPARE(readTicks().ticks, r.ticks);
}

void TestKySysQuery::presentFallback_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("count");
    QTest::addColumn<Ticks>("ticks");
    // Without a usable list the count is the highest processor in /proc/stat plus one. Here cpu3
    // is the highest, giving 4, and cpu2 has no line and reads as zeros.
    QTest::newRow("no present file") << QStringLiteral("nopresent") << 4
                                     << Ticks{1, 3, 4, 2, 5, 7, 8, 6, 0, 0, 0, 0, 9, 11, 12, 10};
    QTest::newRow("empty present file") << QStringLiteral("present-empty") << 2 << Ticks{1, 3, 4, 2, 5, 7, 8, 6};
    QTest::newRow("malformed present file") << QStringLiteral("present-malformed") << 2
                                            << Ticks{1, 3, 4, 2, 5, 7, 8, 6};
}

void TestKySysQuery::presentFallback()
{
    QFETCH(QString, tree);
    QFETCH(int, count);
    QFETCH(Ticks, ticks);
    useTree(tree);
    // Asked before any reading under these roots, so HW_NCPU has to get the fallback count itself
    // and cannot borrow it from an earlier sample.
    QCOMPARE(ncpu(), count);
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(int(r.count), count);
    QCOMPARE(r.ticks, ticks);
}

void TestKySysQuery::presentTakenOnChange_data()
{
    typedef PresentStep S;
    QTest::addColumn<QList<PresentStep>>("steps");
    // A list that changes on its own is taken up once the listed
    // processors change, HW_NCPU is asked, or the roots are set again.
    QTest::newRow("grows alone, then a processor comes online")
        << QList<S>{{"0-1", {0, 1}, S::Read, 2}, {"0-3", {0, 1}, S::Read, 2}, {"", {0, 1, 2}, S::Read, 4}};
    // The listed processors stay 0 and 1 throughout, so only the question changes the answer:
    // HW_NCPU reads the list again, and the reading after it must follow with 4.
    QTest::newRow("grows alone, then HW_NCPU is asked")
        << QList<S>{{"0-1", {0, 1}, S::Read, 2}, {"0-3", {0, 1}, S::Read, 2}, {"", {0, 1}, S::AskNcpu, 4}};
    QTest::newRow("grows alone, then the roots are set again")
        << QList<S>{{"0-1", {0, 1}, S::Read, 2}, {"0-3", {0, 1}, S::Read, 2}, {"", {0, 1}, S::Repoint, 4}};
    // The processors are compared as a set. cpu1 before cpu0 is no change, so the reading stays at
    // 2 although the list on disk already says 0-3.
    QTest::newRow("grows alone, lines reordered: the same processors")
        << QList<S>{{"0-1", {0, 1}, S::Read, 2}, {"0-3", {1, 0}, S::Read, 2}, {"", {1, 0}, S::Read, 2}};
    // While both processors stay listed the old count of 4 is kept. cpu1's disappearance makes the
    // layer read the list again, and the result is 2, not 1, because the list 0-1 still holds the
    // offline processor.
    QTest::newRow("shrinks alone, then a processor goes offline")
        << QList<S>{{"0-3", {0, 1}, S::Read, 4}, {"0-1", {0, 1}, S::Read, 4}, {"", {0}, S::Read, 2}};
    // Nothing is kept from a failed read of the list (here the fallback
    // gives 3), so the next reading takes it again.
    QTest::newRow("a failed read of the list is retried")
        << QList<S>{{"0-1", {0, 1}, S::Read, 2}, {"x", {0, 1, 2}, S::Read, 3}, {"0-3", {0, 1, 2}, S::Read, 4}};
    // The refused reading's processors are not what the next one is
    // compared with: cpu3 still differs from the last good reading's.
    QTest::newRow("a refused reading is no baseline")
        << QList<S>{{"0", {0}, S::Read, 1}, {"", {3}, S::Read, 0}, {"0-3", {3}, S::Read, 4}};
}

void TestKySysQuery::presentTakenOnChange()
{
    QFETCH(QList<PresentStep>, steps);
    KyFixtureMachine machine;
    for (int i = 0; i < steps.size(); ++i) {
        const PresentStep &step = steps.at(i);
        // An empty entry means the file stays as the earlier step left it; it does not mean
        // writing an empty list.
        if (!step.present.isEmpty())
            machine.setPresent(step.present);
        QList<KyFixtureMachine::Cpu> cpus;
        // User and idle rise by one with each step, so the counters never run backwards and the
        // steps differ only in which processors are present or listed.
        for (int cpu : step.cpus)
            cpus.append(KyFixtureMachine::Cpu{cpu, quint64(10 + i), 0, 5, quint64(100 + i), 0, 0, 0, 0});
        machine.setStat(cpus);
        // Only the first step and Repoint set the roots. Doing it in each step would drop what the
        // layer keeps and hide the very thing under test.
        if (i == 0 || step.then == PresentStep::Repoint)
            machine.use();
        // Must come before the reading below, since the question is what makes the layer take up
        // the changed list.
        if (step.then == PresentStep::AskNcpu)
            QCOMPARE(ncpu(), step.count);
        const Reading r = readTicks();
        // A refused step: the only line in /proc/stat is for a processor past the present list, so
        // there is nothing to show. The next step then runs against whatever state this failure
        // left.
        if (step.count == 0) {
            QCOMPARE(r.status, KERN_FAILURE);
            continue;
        }
        QCOMPARE(r.status, KERN_SUCCESS);
        QCOMPARE(int(r.count), step.count);
        QCOMPARE(int(r.elements), step.count * 4);
    }
    // Whatever the readings took, HW_NCPU and the next reading agree.
    const int n = ncpu();
    // HW_NCPU is asked first, in a statement of its own, because it refreshes the list. After the
    // reordered-lines row the readings still say 2, HW_NCPU then says 4, and this reading has to
    // say 4 too.
    QCOMPARE(int(readTicks().count), n);
}

void TestKySysQuery::countsAgree_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("count");
    QTest::newRow("real") << QStringLiteral("real") << 15;
    QTest::newRow("gaps") << QStringLiteral("gaps") << 6;
    QTest::newRow("nopresent") << QStringLiteral("nopresent") << 4;
    QTest::newRow("present-empty") << QStringLiteral("present-empty") << 2;
    QTest::newRow("present-malformed") << QStringLiteral("present-malformed") << 2;
    QTest::newRow("old-kernel") << QStringLiteral("old-kernel") << 2;
    QTest::newRow("above32") << QStringLiteral("above32") << 2;
    QTest::newRow("cpu1024") << QStringLiteral("cpu1024") << 1024;
    QTest::newRow("nonewline") << QStringLiteral("nonewline") << 2;
    QTest::newRow("tasks") << QStringLiteral("tasks") << 1;
}

void TestKySysQuery::countsAgree()
{
    QFETCH(QString, tree);
    QFETCH(int, count);
    useTree(tree);
    // Either order of first use.
    QCOMPARE(ncpu(), count);
    QCOMPARE(int(readTicks().count), count);
    // Setting the same roots again drops what was kept, so this time the reading is the first use
    // and HW_NCPU the second.
    useTree(tree);
    QCOMPARE(int(readTicks().count), count);
    QCOMPARE(ncpu(), count);
}

void TestKySysQuery::sequences_data()
{
    QTest::addColumn<QString>("tree");
    // Element n of the list is the expected reading after stat.n has been put in place, four
    // values per processor.
    QTest::addColumn<QList<Ticks>>("readings");

    // cpu1 goes offline (missing from stat.1: keeps its counters), comes
    // back with reset counters (stat.2: no step back, adds 0), then counts
    // on normally (stat.3).
    QTest::newRow("offline and back online")
        << QStringLiteral("seq-offline-online")
        << QList<Ticks>{{100, 100, 1000, 0, 500, 210, 5050, 10},
                        {110, 110, 1080, 0, 500, 210, 5050, 10},
                        {120, 120, 1160, 0, 500, 210, 5050, 10},
                        {130, 130, 1240, 0, 510, 215, 5130, 10}};
    // idle 1000 -> 998 and iowait 50 -> 45 step back: idle adds 0 that
    // interval, then counts from the new values (+100, +10).
    QTest::newRow("idle and iowait step back")
        << QStringLiteral("seq-stepback")
        << QList<Ticks>{{100, 100, 1050, 0}, {110, 105, 1050, 0}, {120, 110, 1160, 0}};
    // cpu1 first appears in stat.1 with counters since boot: it starts
    // from 0 and counts from the next reading (+10 +5 +80 +1).
    QTest::newRow("newcomer starts from zero")
        << QStringLiteral("seq-newcomer")
        << QList<Ticks>{{100, 100, 1000, 0, 0, 0, 0, 0},
                        {110, 110, 1080, 0, 0, 0, 0, 0},
                        {120, 120, 1160, 0, 10, 5, 80, 1}};
    // user 2^32-6 -> 2^32+6 -> 2^32+106: the low 32 bits wrap, so the
    // sampler's modulo-2^32 differences are 12 and 100.
    QTest::newRow("low 32 bits wrap")
        << QStringLiteral("seq-wrap")
        << QList<Ticks>{{4294967290u, 0, 0, 0}, {6, 0, 0, 0}, {106, 0, 0, 0}};
}

void TestKySysQuery::sequences()
{
    QFETCH(QString, tree);
    QFETCH(QList<Ticks>, readings);
    KyFixtureMachine machine;
    // The present list is written once and stays the same through the sequence; only proc/stat
    // changes between the steps.
    machine.write(QStringLiteral("sys/devices/system/cpu/present"),
                  readFixture(tree + QStringLiteral("/sys/devices/system/cpu/present")));
    machine.use();
    Ticks previous;
    for (int step = 0; step < readings.size(); ++step) {
        // Each step overwrites the same proc/stat under unchanged roots, so the layer carries its
        // counters from one reading to the next. Setting the roots again in the loop would make
        // each reading a first one.
        machine.write(QStringLiteral("proc/stat"), readFixture(tree + QStringLiteral("/stat.%1").arg(step)));
        const Reading r = readTicks();
        QCOMPARE(r.status, KERN_SUCCESS);
        QCOMPARE(r.ticks, readings.at(step));
        // The subtraction is unsigned on purpose. In the wrapping sequence 6 - 4294967290 gives
        // 12, while a counter that went back by one would give 4294967295 and fail.
        if (step > 0) {
            // Never a step of about 2^32: modulo-2^32 differences are small.
            for (int i = 0; i < r.ticks.size(); ++i)
                QVERIFY(quint32(r.ticks.at(i) - previous.at(i)) < 1000u);
        }
        previous = r.ticks;
    }
}

void TestKySysQuery::above32Bits()
{
    useTree(QStringLiteral("above32"));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    // cpu0: user 2^32+5, nice 2*2^32+6, system 2^32+7 (+2+3+4), idle 3*2^32+8 (+1)
    QCOMPARE(cpuTicks(r, 0), (Ticks{5, 16, 9, 6}));
    // cpu1: user 2^64-1
    QCOMPARE(cpuTicks(r, 1), (Ticks{0xffffffffu, 0, 0, 0}));

    // Counting on above 2^32 from there: differences stay exact.
    KyFixtureMachine machine;
    machine.setPresent("0");
    machine.use();
    // A multiple of 2^32, so its low 32 bits are zero and the counters built on it differ, after
    // the cut to 32 bits, only by the small numbers added.
    const quint64 base = Q_UINT64_C(5) << 32;
    machine.setStat({KyFixtureMachine::Cpu{0, base + 1, 0, base + 2, base * 3, 0, 0, 0, 0}});
    const Reading a = readTicks();
    machine.setStat({KyFixtureMachine::Cpu{0, base + 31, 0, base + 12, base * 3 + 50, 0, 0, 0, 0}});
    const Reading b = readTicks();
    QCOMPARE(a.status, KERN_SUCCESS);
    QCOMPARE(b.status, KERN_SUCCESS);
    // Only differences are checked, as a sampler would use them: base + 31 less base + 1 is 30.
    // The cast keeps the subtraction modulo 2^32.
    QCOMPARE(quint32(b.ticks[0] - a.ticks[0]), 30u);
    QCOMPARE(quint32(b.ticks[1] - a.ticks[1]), 10u);
    QCOMPARE(quint32(b.ticks[2] - a.ticks[2]), 50u);
}

void TestKySysQuery::cpu1024()
{
    // Makes sure the fixture is larger than 32 KiB, so the test really exercises a long file and
    // not one that a small read would cover.
    QVERIFY(readFixture(QStringLiteral("cpu1024/proc/stat")).size() > 8 * 4096);
    useTree(QStringLiteral("cpu1024"));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(1024));
    QCOMPARE(r.elements, mach_msg_type_number_t(4096));
    for (quint32 n = 0; n < 1024; ++n) {
        // The fixture's counters follow a formula in the processor number, so a line that is lost,
        // doubled or cut shows up at its own index. For n = 5: user 1000005, system 200015 + 2 +
        // 505 + 0 = 200522, idle 90000055 + 5 = 90000060, nice 5.
        const Ticks expected{1000000 + n, 200000 + 3 * n + n % 3 + 500 + n + n % 5, 90000000 + 11 * n + n % 13, n % 7};
        // A plain comparison with QFAIL, because the message can then name the processor; a bare
        // list mismatch would not say which of the 1024 it was.
        if (cpuTicks(r, int(n)) != expected)
            QFAIL(qPrintable(QStringLiteral("cpu%1 wrong").arg(n)));
    }
    QCOMPARE(ncpu(), 1024);
}

void TestKySysQuery::noTrailingNewline()
{
    useTree(QStringLiteral("nonewline"));
    // Checks the fixture itself: if something added a final newline to it, the test would pass
    // without testing its case.
    QVERIFY(!readFixture(QStringLiteral("nonewline/proc/stat")).endsWith('\n'));
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.ticks, (Ticks{1, 3 + 6 + 7 + 8, 4 + 5, 2, 10, 30 + 60 + 70 + 80, 40 + 50, 20}));
    QCOMPARE(ncpu(), 2);
}

void TestKySysQuery::malformedStat_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(fixture(QStringLiteral("bad-stat")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // The rows come from whatever the directory holds, so a moved or emptied directory would
    // quietly leave little or nothing to run. The lower bound turns that into a failure.
    QVERIFY(files.size() >= 10);
    // A new malformed case needs only a new file in that directory; its name becomes the row's
    // name.
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f;
}

void TestKySysQuery::malformedStat()
{
    // A good reading, a malformed file (failure, outputs untouched, no
    // state changed), then good again: the counters go on from the first.
    QFETCH(QString, file);
    KyFixtureMachine machine;
    machine.setPresent("0-1");
    machine.use();
    machine.setStat({KyFixtureMachine::Cpu{0, 10, 0, 10, 100, 0, 0, 0, 0}, KyFixtureMachine::Cpu{1, 20, 0, 20, 200, 0, 0, 0, 0}});
    // Compares only the ticks: a failed reading has an empty list and would not match either.
    QCOMPARE(readTicks().ticks, (Ticks{10, 10, 100, 0, 20, 20, 200, 0}));

    machine.write(QStringLiteral("proc/stat"), readFixture(QStringLiteral("bad-stat/") + file));
    // The helper would report -1 instead if the failed call had touched an output, so this one
    // check covers both.
    QCOMPARE(readTicks().status, KERN_FAILURE);

    machine.setStat({KyFixtureMachine::Cpu{0, 11, 0, 11, 101, 0, 0, 0, 0}, KyFixtureMachine::Cpu{1, 21, 0, 21, 201, 0, 0, 0, 0}});
    // Each counter has gone up by exactly 1 since the first good reading. Had the malformed text
    // been taken in part, as a step back or a lost baseline, the sums would differ.
    QCOMPARE(readTicks().ticks, (Ticks{11, 11, 101, 0, 21, 21, 201, 0}));
}

void TestKySysQuery::missingAndEmptyStat_data()
{
    QTest::addColumn<QString>("tree");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("no such root") << QStringLiteral("no-such-tree");
}

void TestKySysQuery::missingAndEmptyStat()
{
    QFETCH(QString, tree);
    useTree(tree);
    QCOMPARE(readTicks().status, KERN_FAILURE);
    // Asked twice because the first failure must not leave anything behind that makes the second
    // call succeed.
    QCOMPARE(readTicks().status, KERN_FAILURE);
}

void TestKySysQuery::statReplacedAndRemoved()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.use();
    // A good reading first, so that the following cases meet a layer that already has the file
    // open and counters in hand.
    QCOMPARE(readTicks().status, KERN_SUCCESS);

    // Removed while the layer holds it open: a failure, not stale text.
    machine.remove(QStringLiteral("proc/stat"));
    QCOMPARE(readTicks().status, KERN_FAILURE);

    // A directory where the file should be.
    QVERIFY(QDir().mkpath(machine.procRoot() + QStringLiteral("/stat")));
    QCOMPARE(readTicks().status, KERN_FAILURE);
    // The directory has to go before the next step can create a regular file of the same name.
    QVERIFY(QDir().rmdir(machine.procRoot() + QStringLiteral("/stat")));

    // Back, as a new file: read afresh.
    machine.setStat({KyFixtureMachine::Cpu{0, 200, 0, 100, 1000, 0, 0, 0, 0}, KyFixtureMachine::Cpu{1, 300, 0, 100, 1000, 0, 0, 0, 0}});
    // The failures in between have not lost the connection: the new file is found under the same
    // roots, without setting them again.
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.ticks, (Ticks{200, 100, 1000, 0, 300, 100, 1000, 0}));

    // Replaced by rename (a new inode): the new text is read.
    const QString tmp = machine.procRoot() + QStringLiteral("/stat.new");
    {
        // The block closes the file before the rename below. QFile buffers what is written, so
        // without the close the new name could show an empty or partial text.
        QFile f(tmp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(KyFixtureMachine::statText({KyFixtureMachine::Cpu{0, 201, 0, 100, 1000, 0, 0, 0, 0},
                                            KyFixtureMachine::Cpu{1, 301, 0, 100, 1000, 0, 0, 0, 0}}));
    }
    // rename puts the finished file in place in one step. A descriptor still open on the old file
    // goes on showing the old text, so the layer has to notice that the path now leads to another
    // file.
    QVERIFY(::rename(QFile::encodeName(tmp).constData(),
                     QFile::encodeName(machine.procRoot() + QStringLiteral("/stat")).constData()) == 0);
    QCOMPARE(readTicks().ticks, (Ticks{201, 100, 1000, 0, 301, 100, 1000, 0}));
}

void TestKySysQuery::statGrowsBeyondBuffer()
{
    // The same kept file grows from tiny to ~50 KiB and shrinks back.
    KyFixtureMachine machine;
    machine.setPresent("0-1023");
    machine.use();
    // One line for a machine of 1024 processors. The count comes from the present list, and the
    // 1023 processors without a line read as zeros.
    machine.setStat({KyFixtureMachine::Cpu{0, 1, 0, 1, 1, 0, 0, 0, 0}});
    Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(1024));
    QCOMPARE(cpuTicks(r, 1023), (Ticks{0, 0, 0, 0}));

    // The text is now far larger than the one read a moment ago, so space that was enough for the
    // first reading does not hold it.
    machine.write(QStringLiteral("proc/stat"), readFixture(QStringLiteral("cpu1024/proc/stat")));
    r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    // cpu0 counts on; cpu1..1023 came online after the first reading, so
    // they start from 0.
    QCOMPARE(cpuTicks(r, 0), (Ticks{1000000, 200000 + 500, 90000000, 0}));
    QCOMPARE(cpuTicks(r, 1023), (Ticks{0, 0, 0, 0}));

    machine.setStat({KyFixtureMachine::Cpu{0, 1, 0, 1, 1, 0, 0, 0, 0}});
    r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    // cpu0 stepped back in every field: adds nothing; cpu1023 is offline
    // now and keeps its counters.
    QCOMPARE(cpuTicks(r, 0), (Ticks{1000000, 200000 + 500, 90000000, 0}));
    QCOMPARE(cpuTicks(r, 1023), (Ticks{0, 0, 0, 0}));

    // The big file once more: cpu0 counts from its stepped-back value,
    // cpu1023 from where it left.
    machine.write(QStringLiteral("proc/stat"), readFixture(QStringLiteral("cpu1024/proc/stat")));
    r = readTicks();
    // The step back left cpu0's baseline at 1, so the big file adds 1000000 - 1 = 999999 to user,
    // 200500 - 1 = 200499 to system and 90000000 - 1 = 89999999 to idle. nice is 0 in both files.
    QCOMPARE(cpuTicks(r, 0), (Ticks{1000000 + 999999, 200000 + 500 + 199999 + 500, 90000000 + 89999999, 0}));
    // It was first seen in the big file, which set its start at 0, and it comes back with the same
    // counters, so the difference is 0 again.
    QCOMPARE(cpuTicks(r, 1023), (Ticks{0, 0, 0, 0}));
}

void TestKySysQuery::linesBeyondPresentIgnored_data()
{
    QTest::addColumn<int>("beyond");
    QTest::newRow("just past the list") << 1;
    QTest::newRow("further out") << 3;
}

void TestKySysQuery::linesBeyondPresentIgnored()
{
    // present says one CPU; a line for a processor past it (a moment of
    // disagreement) is not shown and does not change the count.
    QFETCH(int, beyond);
    KyFixtureMachine machine;
    machine.setPresent("0");
    // The second line has values that would show at once, 9 in each state, if it were taken for
    // cpu0 or added to it.
    machine.setStat({KyFixtureMachine::Cpu{0, 1, 0, 2, 3, 0, 0, 0, 0}, KyFixtureMachine::Cpu{beyond, 9, 9, 9, 9, 0, 0, 0, 0}});
    machine.use();
    const Reading r = readTicks();
    QCOMPARE(r.status, KERN_SUCCESS);
    QCOMPARE(r.count, natural_t(1));
    QCOMPARE(r.ticks, (Ticks{1, 2, 3, 0}));
    QCOMPARE(ncpu(), 1);

    // Only lines beyond the present count: nothing to show, a failure.
    machine.setStat({KyFixtureMachine::Cpu{beyond, 9, 9, 9, 9, 0, 0, 0, 0}});
    QCOMPARE(readTicks().status, KERN_FAILURE);

    // A present list beyond any kernel's limit is malformed: fallback to
    // the highest processor listed since the roots were set + 1.
    machine.setPresent("0-70000");
    machine.setStat({KyFixtureMachine::Cpu{0, 1, 0, 2, 3, 0, 0, 0, 0}});
    // With /proc/stat now listing only cpu0, a count taken from the current text would be 1. The
    // extra processor seen earlier still counts: for 1 the answer is 2, for 3 it is 4.
    QCOMPARE(ncpu(), beyond + 1);
    QCOMPARE(int(readTicks().count), beyond + 1);
    // Setting the roots forgets the highest processor seen, so the same two files now give 1.
    KySetSystemRoots(nullptr, nullptr);
    machine.use();
    QCOMPARE(ncpu(), 1);
}

void TestKySysQuery::argumentErrors()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.use();
    natural_t count = 5;
    processor_info_array_t array = nullptr;
    mach_msg_type_number_t elements = 7;
    const host_t host = kysys::mach_host_self();
    // Each of the calls below differs from a valid one in a single argument, so a wrong result
    // points to the check for that argument. The outputs are compared once, after the last of
    // them.
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO + 1, &count, &array, &elements),
             KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::host_processor_info(host + 1, PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements),
             KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, nullptr, &array, &elements),
             KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, nullptr, &elements),
             KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &array, nullptr),
             KERN_INVALID_ARGUMENT);
    QCOMPARE(count, natural_t(5));
    QVERIFY(array == nullptr);
    QCOMPARE(elements, mach_msg_type_number_t(7));

    processor_set_name_t set = 0;
    QCOMPARE(kysys::processor_set_default(host, &set), KERN_SUCCESS);
    // Four different values, so a field written by one of the refused calls can be told from an
    // untouched one.
    processor_set_load_info info = {1, 2, 3, 4};
    mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
    processor_set_info_t out = reinterpret_cast<processor_set_info_t>(&info);
    QCOMPARE(kysys::processor_set_statistics(set + 1, PROCESSOR_SET_LOAD_INFO, out, &n), KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO + 1, out, &n), KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO, nullptr, &n), KERN_INVALID_ARGUMENT);
    QCOMPARE(kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO, out, nullptr), KERN_INVALID_ARGUMENT);
    // The count is in ints, and three is one short of the four in the structure. The call refuses
    // instead of filling part of it, and leaves the count at 3.
    n = 3;
    QCOMPARE(kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO, out, &n), KERN_INVALID_ARGUMENT);
    QCOMPARE(n, mach_msg_type_number_t(3));
    QCOMPARE(info.task_count, 1);
    QCOMPARE(info.mach_factor, 4);
}

void TestKySysQuery::arrayRelease()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.use();
    const host_t host = kysys::mach_host_self();
    const vm_map_t task = kysys::mach_task_self();
    natural_t count = 0;
    mach_msg_type_number_t elements = 0;
    processor_info_array_t a = nullptr, b = nullptr, c = nullptr;

    // Address 0 with size 0 is accepted, so a caller may release an array it never received
    // without a special case.
    QCOMPARE(kysys::vm_deallocate(task, 0, 0), KERN_SUCCESS);

    // Take and release, then take again.
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &a, &elements), KERN_SUCCESS);
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(a), elements * 4), KERN_SUCCESS);
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &b, &elements), KERN_SUCCESS);

    // Two held at once: distinct arrays with the same contents, each
    // released once.
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &c, &elements), KERN_SUCCESS);
    // A later sample must not reuse an array that is still held, or it would change under its
    // owner. Equal contents at different addresses show that each call hands out its own.
    QVERIFY(c != b);
    QCOMPARE(std::memcmp(b, c, elements * 4), 0);
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(b), elements * 4), KERN_SUCCESS);
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(c), elements * 4), KERN_SUCCESS);

    // Released twice, or never ours: refused, nothing freed.
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(b), elements * 4), KERN_INVALID_ADDRESS);
    // The failed release of the other array must not have disturbed the record of what is handed
    // out, so this one is refused in the same way.
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(c), elements * 4), KERN_INVALID_ADDRESS);
    // An address on the stack, which could never come from the allocator: freeing it without
    // looking it up first would corrupt the heap.
    int local = 0;
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(&local), 4), KERN_INVALID_ADDRESS);
    // The array was released long ago, so the address alone would give KERN_INVALID_ADDRESS. The
    // other code shows that the task handle is checked first.
    QCOMPARE(kysys::vm_deallocate(task + 1, reinterpret_cast<vm_address_t>(a), 4), KERN_INVALID_ARGUMENT);

    // Arrays survive a change of roots.
    QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &a, &elements), KERN_SUCCESS);
    // The array belongs to the caller from the moment it is handed out. Dropping the layer's state
    // must neither free it nor forget that it can still be released.
    KySetSystemRoots(nullptr, nullptr);
    QCOMPARE(a[0], natural_t(100));
    QCOMPARE(kysys::vm_deallocate(task, reinterpret_cast<vm_address_t>(a), elements * 4), KERN_SUCCESS);
}

void TestKySysQuery::warmSampleAllocatesNothing()
{
    KyFixtureMachine machine;
    machine.makeMachine(8);
    machine.use();
    const host_t host = kysys::mach_host_self();
    natural_t count = 0;
    mach_msg_type_number_t elements = 0;
    // Warm up.
    for (int i = 0; i < 3; ++i) {
        // The first samples may open files and grow buffers; only what happens after them is
        // measured.
        processor_info_array_t a = nullptr;
        QCOMPARE(kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &a, &elements), KERN_SUCCESS);
        kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(a), elements * 4);
    }
    // Cleared before the gate opens, so nothing from an earlier moment is left in the number.
    g_newCalls = 0;
    g_countNew = true;
    kern_return_t worst = KERN_SUCCESS;
    for (int i = 0; i < 100; ++i) {
        processor_info_array_t a = nullptr;
        // No QtTest macro inside the measured loop: a check may allocate and would be counted
        // against the layer. The result is remembered in a plain variable and compared after the
        // gate is closed. Releasing the array is part of what is measured.
        const kern_return_t kr = kysys::host_processor_info(host, PROCESSOR_CPU_LOAD_INFO, &count, &a, &elements);
        if (kr != KERN_SUCCESS)
            worst = kr;
        kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<vm_address_t>(a), elements * 4);
    }
    // Has to come before the comparisons below, which are free to allocate.
    g_countNew = false;
    QCOMPARE(worst, KERN_SUCCESS);
    QCOMPARE(g_newCalls.load(), 0L);
}

void TestKySysQuery::frequency_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("hz");

    // The sysfs files give kHz, so the expected value is the file's number times 1000. The rows
    // follow the order in which the sources are tried, and a source that is missing or unusable
    // passes the question on to the next.
    QTest::newRow("base_frequency first") << QStringLiteral("freq-base") << true << Q_UINT64_C(3000000000);
    QTest::newRow("then cpuinfo_max_freq") << QStringLiteral("freq-max") << true << Q_UINT64_C(1800000000);
    // /proc/cpuinfo gives MHz with a fraction, and the fraction has to survive: 2400.5 MHz is
    // 2400500000 Hz.
    QTest::newRow("then /proc/cpuinfo") << QStringLiteral("freq-cpuinfo") << true << Q_UINT64_C(2400500000);
    QTest::newRow("malformed base passes on") << QStringLiteral("freq-base-bad") << true << Q_UINT64_C(1500000000);
    QTest::newRow("zero base passes on") << QStringLiteral("freq-base-zero") << true << Q_UINT64_C(1500000000);
    QTest::newRow("empty base passes on") << QStringLiteral("freq-base-empty") << true << Q_UINT64_C(2400500000);
    QTest::newRow("overflowing kHz passes on") << QStringLiteral("freq-max-overflow") << true
                                               << Q_UINT64_C(2400500000);
    QTest::newRow("below 1 GHz") << QStringLiteral("freq-small") << true << Q_UINT64_C(999999000);
    // 2147483 kHz is 2147483000 Hz, just within INT32_MAX (2147483647). The next row is 1 kHz
    // more, 2147484000 Hz, and no longer fits. The pair marks where the answer changes from 4 to 8
    // bytes.
    QTest::newRow("just under 2^31") << QStringLiteral("freq-int32max") << true << Q_UINT64_C(2147483000);
    QTest::newRow("just over 2^31") << QStringLiteral("freq-above-int32") << true << Q_UINT64_C(2147484000);
    QTest::newRow("s390 cpuinfo") << QStringLiteral("freq-s390") << true << Q_UINT64_C(5200000000);
    QTest::newRow("captured cpuinfo") << QStringLiteral("real") << true << Q_UINT64_C(2445414000);
    QTest::newRow("cpuinfo without MHz") << QStringLiteral("freq-cpuinfo-no-mhz") << false << Q_UINT64_C(0);
    QTest::newRow("first cpu MHz malformed") << QStringLiteral("freq-cpuinfo-bad") << false << Q_UINT64_C(0);
    QTest::newRow("no source") << QStringLiteral("freq-none") << false << Q_UINT64_C(0);
}

void TestKySysQuery::frequency()
{
    QFETCH(QString, tree);
    QFETCH(bool, ok);
    QFETCH(quint64, hz);
    useTree(tree);
    int mib[2] = {CTL_HW, HW_CPU_FREQ};
    // Decides the size of the natural answer: 4 bytes while the value fits a signed 32-bit int,
    // otherwise 8.
    const bool fits = hz <= quint64(INT32_MAX);

    // Size query.
    std::size_t len = 1234;
    // errno is cleared before each call whose error is checked, since a successful call does not
    // reset it and an old value could pass for a new one.
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 2, nullptr, &len, nullptr, 0), ok ? 0 : -1);
    if (!ok) {
        QCOMPARE(errno, ENOENT);
        QCOMPARE(len, std::size_t(1234));
    } else {
        QCOMPARE(len, fits ? std::size_t(4) : std::size_t(8));
    }

    // An 8-byte buffer always gets the full value.
    std::uint64_t wide = 77;
    // The length is both input and output, so it has to be set again before each call; after the
    // size query it holds the answer, not the size of this buffer.
    len = sizeof wide;
    QCOMPARE(kysys::sysctl(mib, 2, &wide, &len, nullptr, 0), ok ? 0 : -1);
    // On failure the marker 77 must still be there.
    QCOMPARE(quint64(wide), ok ? hz : Q_UINT64_C(77));
    if (ok)
        QCOMPARE(len, std::size_t(8));

    // A 4-byte int gets it when it fits, else ENOMEM and the size needed,
    // the int untouched.
    std::int32_t narrow = 77;
    len = sizeof narrow;
    errno = 0;
    const int rc = kysys::sysctl(mib, 2, &narrow, &len, nullptr, 0);
    if (ok && fits) {
        QCOMPARE(rc, 0);
        QCOMPARE(qint64(narrow), qint64(hz));
        QCOMPARE(len, std::size_t(4));
    } else if (ok) {
        QCOMPARE(rc, -1);
        QCOMPARE(errno, ENOMEM);
        QCOMPARE(len, std::size_t(8));
        QCOMPARE(narrow, 77);
    } else {
        QCOMPARE(rc, -1);
        QCOMPARE(narrow, 77);
    }

    // Too small for anything.
    std::int16_t tiny = 5;
    // Two bytes hold neither form. The call refuses instead of cutting the value, and reports the
    // size needed so that a caller can try again with the right buffer.
    len = sizeof tiny;
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 2, &tiny, &len, nullptr, 0), -1);
    QCOMPARE(tiny, std::int16_t(5));
    if (ok) {
        QCOMPARE(errno, ENOMEM);
        QCOMPARE(len, fits ? std::size_t(4) : std::size_t(8));
    }
}

void TestKySysQuery::sysctlArguments()
{
    useTree(QStringLiteral("real"));
    int value = 99;
    std::size_t len = sizeof value;
    // The third element exists only so that the call with a length of 3 below has valid memory
    // behind it.
    int mib[3] = {CTL_HW, HW_NCPU, 0};

    errno = 0;
    QCOMPARE(kysys::sysctl(nullptr, 2, &value, &len, nullptr, 0), -1);
    QCOMPARE(errno, EINVAL);
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 1, &value, &len, nullptr, 0), -1);
    QCOMPARE(errno, EINVAL);
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 3, &value, &len, nullptr, 0), -1);
    QCOMPARE(errno, EINVAL);
    // The first number selects the group. A group or an item the layer does not serve gives
    // ENOTSUP, while a name of the wrong shape gives EINVAL.
    int kern[2] = {1, HW_NCPU};
    errno = 0;
    QCOMPARE(kysys::sysctl(kern, 2, &value, &len, nullptr, 0), -1);
    QCOMPARE(errno, ENOTSUP);
    int unknown[2] = {CTL_HW, 99};
    errno = 0;
    QCOMPARE(kysys::sysctl(unknown, 2, &value, &len, nullptr, 0), -1);
    QCOMPARE(errno, ENOTSUP);
    // The values are read-only: passing a new value is refused with EPERM, and the old value is
    // not delivered either.
    int newValue = 4;
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 2, &value, &len, &newValue, sizeof newValue), -1);
    QCOMPARE(errno, EPERM);
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 2, &value, nullptr, nullptr, 0), -1);
    QCOMPARE(errno, EINVAL);
    // One check for the whole series: none of the refused calls has written to the buffer.
    QCOMPARE(value, 99);

    // Size query, short buffer, long buffer.
    len = 0;
    QCOMPARE(kysys::sysctl(mib, 2, nullptr, &len, nullptr, 0), 0);
    QCOMPARE(len, sizeof(int));
    std::int16_t tiny = 3;
    len = sizeof tiny;
    errno = 0;
    QCOMPARE(kysys::sysctl(mib, 2, &tiny, &len, nullptr, 0), -1);
    QCOMPARE(errno, ENOMEM);
    QCOMPARE(len, sizeof(int));
    QCOMPARE(tiny, std::int16_t(3));
    // A buffer longer than needed is accepted, but only an int is written and the length says so.
    // The starting -1 fills the other half with ones, so the variable as a whole is not the count.
    std::int64_t wide = -1;
    len = sizeof wide;
    QCOMPARE(kysys::sysctl(mib, 2, &wide, &len, nullptr, 0), 0);
    QCOMPARE(len, sizeof(int));
    int lowHalf = 0;
    // Copies the first four bytes in memory instead of converting the number, which gives the
    // written int on little-endian and big-endian machines alike.
    std::memcpy(&lowHalf, &wide, sizeof lowHalf);
    QCOMPARE(lowHalf, 15);

    // No source at all.
    useTree(QStringLiteral("no-such-tree"));
    len = sizeof value;
    value = 99;
    QCOMPARE(kysys::sysctl(mib, 2, &value, &len, nullptr, 0), -1);
    QCOMPARE(value, 99);
    QCOMPARE(ncpu(), -1);
    // present alone suffices for the count.
    useTree(QStringLiteral("missing"));
    // In this tree a reading of the ticks fails, as missingAndEmptyStat() shows, yet the count is
    // available. The two calls do not fail together.
    QCOMPARE(ncpu(), 2);
}

void TestKySysQuery::tasks_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("threads");
    // 1, 42, 43, 44, 45, 46 count; 47 (empty stat) and 48 (no stat) went
    // away; "self" is not a process number.
    QTest::newRow("tricky command names") << QStringLiteral("tasks") << true << 6 << 1 + 7 + 3 + 25 + 2 + 1;
    // The total is kept at INT_MAX instead of wrapping to a negative number, since thread_count is
    // a signed int.
    QTest::newRow("counts clamp to INT_MAX") << QStringLiteral("tasks-huge") << true << 2 << INT_MAX;
    QTest::newRow("malformed stat") << QStringLiteral("tasks-bad") << false << 0 << 0;
    QTest::newRow("no processes") << QStringLiteral("tasks-none") << false << 0 << 0;
    QTest::newRow("no procfs") << QStringLiteral("no-such-tree") << false << 0 << 0;
}

void TestKySysQuery::tasks()
{
    QFETCH(QString, tree);
    QFETCH(bool, ok);
    QFETCH(int, tasks);
    QFETCH(int, threads);
    useTree(tree);
    processor_set_name_t set = 0;
    QCOMPARE(kysys::processor_set_default(kysys::mach_host_self(), &set), KERN_SUCCESS);
    // -1 marks the fields as unwritten, a value that neither counts nor the zeroed load fields can
    // take.
    processor_set_load_info info = {-1, -1, -1, -1};
    // More room than the structure needs. Success brings the number down to what was filled in,
    // and failure leaves it at 10.
    mach_msg_type_number_t n = 10;
    const kern_return_t kr = kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO,
                                                            reinterpret_cast<processor_set_info_t>(&info), &n);
    if (!ok) {
        QCOMPARE(kr, KERN_FAILURE);
        QCOMPARE(info.task_count, -1);
        QCOMPARE(n, mach_msg_type_number_t(10));
        return;
    }
    QCOMPARE(kr, KERN_SUCCESS);
    QCOMPARE(n, mach_msg_type_number_t(PROCESSOR_SET_LOAD_INFO_COUNT));
    QCOMPARE(info.task_count, tasks);
    QCOMPARE(info.thread_count, threads);
    // The layer does not supply load figures through this call and sets both fields to 0; the load
    // comes from getloadavg().
    QCOMPARE(info.load_average, 0);
    QCOMPARE(info.mach_factor, 0);
}

// One process of a fixture procfs.
struct Process {
    int pid;
    QByteArray name;
    int ppid;
    int threads;
};
// The typedef gives the list a name without template brackets, which the meta type declaration
// below and the data columns use.
typedef QList<Process> Processes;
Q_DECLARE_METATYPE(Processes)

// What each fixture process has at <pid>/task: nothing, one entry per
// thread (as procfs), or an empty directory.
enum TaskDirectories { NoTaskDirectory, PerThread, EmptyTaskDirectory };
Q_DECLARE_METATYPE(TaskDirectories)

void TestKySysQuery::tasksFromTaskDirectories_data()
{
    QTest::addColumn<Processes>("processes");
    QTest::addColumn<QByteArray>("loadavg"); // null: no such file
    QTest::addColumn<TaskDirectories>("taskDirectories");
    // True where the layer is expected to answer from the kernel's totals. The test uses it only
    // to decide whether the task directories may be taken away before the second question.
    QTest::addColumn<bool>("wholeMachine");
    // On the host, procfs shows kthreadd (pid 2, parent 0) and the kernel's
    // threads, and /proc/loadavg's thread total is the processes' sum.
    // Inside a PID namespace procfs shows only the container's processes,
    // while loadavg still counts the host's threads. Both answer what the
    // stat files of the processes shown say.
    const Processes host = {{1, "systemd", 0, 3}, {2, "kthreadd", 0, 1}, {300, "kworker/0:1", 2, 1},
                            {400, "app", 1, 5}};
    // Two processes with 2 + 1 = 3 threads. The 1234 in loadavg belongs to the machine outside,
    // and an answer built on it would be far off.
    const Processes container = {{1, "init", 0, 2}, {7, "app", 1, 1}};
    // The name and pid match the kernel's thread parent, but its parent is 1, not 0. The name
    // alone must not make the layer trust the machine-wide total.
    const Processes lookalike = {{1, "init", 0, 2}, {2, "kthreadd", 1, 1}};
    QTest::newRow("host") << host << QByteArray("0.10 0.20 0.30 2/10 400\n") << PerThread << true;
    // Without the kernel's total the host's threads are summed as anywhere.
    QTest::newRow("host without loadavg") << host << QByteArray() << PerThread << false;
    // The separator is wrong, so no thread total can be read. The question is still answered, from
    // the processes themselves, instead of failing.
    QTest::newRow("host with a malformed loadavg") << host << QByteArray("0.10 0.20 0.30 2-10 400\n") << PerThread
                                                   << false;
    QTest::newRow("PID namespace") << container << QByteArray("0.10 0.20 0.30 5/1234 99\n") << PerThread << false;
    QTest::newRow("a kthreadd with a parent is a process")
        << lookalike << QByteArray("0.10 0.20 0.30 5/1234 99\n") << PerThread << false;
    QTest::newRow("no task directories") << container << QByteArray("0.10 0.20 0.30 5/1234 99\n") << NoTaskDirectory
                                         << false;
    // A link count of 2 (or 1, as btrfs gives every directory) tells nothing.
    QTest::newRow("task directories whose link count says nothing")
        << container << QByteArray("0.10 0.20 0.30 5/1234 99\n") << EmptyTaskDirectory << false;
}

// The counts come from each process's task directory (its link count is
// 2 + threads on procfs) instead of its stat file, or, with the whole
// machine in view, from the count of processes and the kernel's thread
// total; they must agree with what the stat files say.
void TestKySysQuery::tasksFromTaskDirectories()
{
    QFETCH(Processes, processes);
    QFETCH(QByteArray, loadavg);
    QFETCH(TaskDirectories, taskDirectories);
    QFETCH(bool, wholeMachine);
    KyFixtureMachine machine;
    machine.makeMachine(1);
    // Tests for null, not empty, because null is the column's sign for "no such file".
    // makeMachine() has already written one, so it has to be removed.
    if (loadavg.isNull())
        machine.remove(QStringLiteral("proc/loadavg"));
    else
        machine.write(QStringLiteral("proc/loadavg"), loadavg);
    int sum = 0;
    for (const Process &p : processes) {
        const QString dir = QStringLiteral("proc/") + QString::number(p.pid);
        // A stat line as procfs writes it: the parent is the fourth field and the thread count the
        // twentieth, after priority 20 and nice 0. The name stands in brackets, so the fields are
        // to be counted from the closing one.
        machine.write(dir + QStringLiteral("/stat"),
                      QByteArray::number(p.pid) + " (" + p.name + ") S " + QByteArray::number(p.ppid)
                          + " 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 " + QByteArray::number(p.threads) + " 0 1 0 0\n");
        if (taskDirectories == EmptyTaskDirectory)
            QVERIFY(QDir().mkpath(machine.root() + QLatin1Char('/') + dir + QStringLiteral("/task")));
        // Threads get the ids pid, pid + 1 and so on: process 400 with five threads gets 400 to
        // 404. On a file system that counts subdirectories as links its task directory then has 2
        // + 5 = 7 links.
        for (int t = 0; taskDirectories == PerThread && t < p.threads; ++t)
            QVERIFY(QDir().mkpath(machine.root() + QLatin1Char('/') + dir + QStringLiteral("/task/")
                                  + QString::number(p.pid + t)));
        sum += p.threads;
    }
    machine.use();
    processor_set_name_t set = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &set);
    // Fills the structure with -1 before each question, so the second answer cannot be the first
    // one left in place. The count is in and out and is set anew for the same reason.
    const auto ask = [&set](processor_set_load_info *info) {
        mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
        *info = {-1, -1, -1, -1};
        return kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO,
                                               reinterpret_cast<processor_set_info_t>(info), &n);
    };
    processor_set_load_info info;
    QCOMPARE(ask(&info), KERN_SUCCESS);
    QCOMPARE(info.task_count, int(processes.size()));
    QCOMPARE(info.thread_count, sum);

    // With task directories the stat files are not read; with the whole
    // machine in view not even the task directories are (kthreadd's stat
    // is what tells).
    if (taskDirectories == PerThread) {
        for (const Process &p : processes) {
            // kthreadd's stat file stays, since its name and parent are how the layer recognises
            // the whole machine.
            if (p.pid != 2)
                machine.remove(QStringLiteral("proc/%1/stat").arg(p.pid));
            if (wholeMachine)
                QDir(machine.root() + QStringLiteral("/proc/%1/task").arg(p.pid)).removeRecursively();
        }
        // The answer must be unchanged with the files gone. Had the layer read a removed stat
        // file, it would take that process for one that went away and count fewer.
        QCOMPARE(ask(&info), KERN_SUCCESS);
        QCOMPARE(info.task_count, int(processes.size()));
        QCOMPARE(info.thread_count, sum);
    }
}

// With the whole machine in view the processes are counted again only
// when the machine's forks since boot (/proc/stat) or its thread total
// (/proc/loadavg) move: every task the kernel starts adds a fork and every
// one that ends lowers the total. Between such moves the count kept is the
// answer, without a walk of procfs.
void TestKySysQuery::tasksRecountedWhenTasksMove()
{
    KyFixtureMachine machine;
    machine.makeMachine(1);
    // Writes a process with a stat file only, no task directory. Writing the same pid again
    // replaces it, which is how a thread is made to end further down.
    const auto process = [&machine](int pid, const QByteArray &name, int ppid, int threads) {
        machine.write(QStringLiteral("proc/%1/stat").arg(pid),
                      QByteArray::number(pid) + " (" + name + ") S " + QByteArray::number(ppid)
                          + " 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 " + QByteArray::number(threads) + " 0 1 0 0\n");
    };
    process(1, "systemd", 0, 3);
    process(2, "kthreadd", 0, 1);
    machine.write(QStringLiteral("proc/loadavg"), "0.10 0.20 0.30 1/4 2\n");
    machine.use();
    processor_set_name_t set = 0;
    kysys::processor_set_default(kysys::mach_host_self(), &set);
    const auto ask = [&set]() {
        processor_set_load_info info = {-1, -1, -1, -1};
        // Set for each question because the call writes to it.
        mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
        if (kysys::processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO,
                                            reinterpret_cast<processor_set_info_t>(&info), &n)
            != KERN_SUCCESS)
            return QPair<int, int>(-1, -1);
        return qMakePair(int(info.task_count), int(info.thread_count));
    };
    QCOMPARE(ask(), qMakePair(2, 4));

    // Only the running count moved: the same tasks.
    machine.write(QStringLiteral("proc/loadavg"), "0.10 0.20 0.30 3/4 2\n");
    // Of the pair "3/4" the first number is the tasks running at the moment, which changes
    // constantly and says nothing about how many exist.
    QCOMPARE(ask(), qMakePair(2, 4));

    // A new process took pid 9.
    process(9, "app", 1, 2);
    machine.write(QStringLiteral("proc/loadavg"), "0.10 0.20 0.30 1/6 9\n");
    // Process 9 brings two threads, so the total goes from 4 to 6, and that difference sets off
    // the new count.
    QCOMPARE(ask(), qMakePair(3, 6));

    // It ended: no new pid, but the total fell.
    machine.remove(QStringLiteral("proc/9/stat"));
    // The whole directory goes, as it does in procfs when a process ends; a directory left without
    // a stat file would be a different case.
    QVERIFY(QDir(machine.root() + QStringLiteral("/proc/9")).removeRecursively());
    machine.write(QStringLiteral("proc/loadavg"), "0.10 0.20 0.30 1/4 9\n");
    QCOMPARE(ask(), qMakePair(2, 4));

    // One of systemd's threads ended while process 12 started, and the pid
    // counter came round: loadavg reads as before, letter for letter, and
    // only the forks tell.
    process(1, "systemd", 0, 2);
    // systemd now has 2 threads, kthreadd 1 and the new process 1, which is 4 as before, but
    // spread over three processes instead of two.
    process(12, "app", 1, 1);
    QFile stat(machine.procRoot() + QStringLiteral("/stat"));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    stat.close();
    // replace() does nothing when the text is not found, so this makes sure the line is there
    // before the test relies on changing it.
    QVERIFY(text.contains("\nprocesses 1\n"));
    // Two forks more, for the new process and for one other start, while loadavg stays as it is.
    // This is the only thing that differs from the last question.
    machine.write(QStringLiteral("proc/stat"), QByteArray(text).replace("\nprocesses 1\n", "\nprocesses 3\n"));
    QCOMPARE(ask(), qMakePair(3, 4));

    // New roots keep nothing of the old count.
    KyFixtureMachine other;
    other.makeMachine(1);
    other.write(QStringLiteral("proc/1/stat"), "1 (init) S 0 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 2 0 1 0 0\n");
    other.write(QStringLiteral("proc/2/stat"), "2 (kthreadd) S 0 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1 0 0\n");
    other.write(QStringLiteral("proc/5/stat"), "5 (app) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1 0 0\n");
    other.write(QStringLiteral("proc/loadavg"), "0.10 0.20 0.30 1/4 9\n");
    other.use();
    QCOMPARE(ask(), qMakePair(3, 4));
}

void TestKySysQuery::loadAverage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("one");
    QTest::addColumn<double>("five");
    QTest::addColumn<double>("fifteen");
    QTest::newRow("typical") << QStringLiteral("typical") << 3 << 0.5 << 1.25 << 2.0;
    QTest::newRow("no newline") << QStringLiteral("no-newline") << 3 << 0.5 << 1.25 << 2.0;
    QTest::newRow("only three") << QStringLiteral("only-three") << 3 << 3.14 << 2.72 << 1.41;
    QTest::newRow("large") << QStringLiteral("large") << 3 << 123456.78 << 0.01 << 99.99;
    QTest::newRow("decimal comma") << QStringLiteral("bad-comma") << -1 << 0.0 << 0.0 << 0.0;
    QTest::newRow("two values") << QStringLiteral("bad-short") << -1 << 0.0 << 0.0 << 0.0;
    QTest::newRow("words") << QStringLiteral("bad-letters") << -1 << 0.0 << 0.0 << 0.0;
    QTest::newRow("glued") << QStringLiteral("bad-glued") << -1 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative") << QStringLiteral("bad-negative") << -1 << 0.0 << 0.0 << 0.0;
    QTest::newRow("empty") << QStringLiteral("bad-empty") << -1 << 0.0 << 0.0 << 0.0;
    // An empty name means that no loadavg file is written at all, in contrast to the row before
    // it, where the file exists but is empty.
    QTest::newRow("missing") << QString() << -1 << 0.0 << 0.0 << 0.0;
}

void TestKySysQuery::loadAverage()
{
    QFETCH(QString, file);
    QFETCH(int, result);
    KyFixtureMachine machine;
    if (!file.isEmpty())
        machine.write(QStringLiteral("proc/loadavg"), readFixture(QStringLiteral("loadavg/") + file));
    machine.use();
    // -9 cannot be a load, so it marks the entries a call has not written.
    double loads[3] = {-9, -9, -9};
    QCOMPARE(kysys::getloadavg(loads, 3), result);
    if (result < 0) {
        // The values are handed over only when the three have been read. In a file with two good
        // values, say, the first one must not appear in the output.
        QCOMPARE(loads[0], -9.0);
        QCOMPARE(loads[2], -9.0);
        return;
    }
    QFETCH(double, one);
    QFETCH(double, five);
    QFETCH(double, fifteen);
    // QCOMPARE allows doubles a tiny relative difference, so a value such as 3.14 need not match
    // to the last bit.
    QCOMPARE(loads[0], one);
    QCOMPARE(loads[1], five);
    QCOMPARE(loads[2], fifteen);
}

void TestKySysQuery::loadAverageCounts()
{
    KyFixtureMachine machine;
    machine.makeMachine(1);
    machine.use();
    double loads[5] = {-9, -9, -9, -9, -9};
    // As glibc: nothing asked gives 0 (when the file is readable).
    QCOMPARE(kysys::getloadavg(loads, 0), 0);
    // A negative number is treated like zero: a result of 0, and nothing is written.
    QCOMPARE(kysys::getloadavg(loads, -1), 0);
    QCOMPARE(loads[0], -9.0);
    QCOMPARE(kysys::getloadavg(loads, 1), 1);
    QCOMPARE(loads[0], 0.5);
    QCOMPARE(loads[1], -9.0);
    // The file has three averages, so three is the most that can be given. The return value tells
    // how many entries are filled, and the fourth must keep its marker.
    QCOMPARE(kysys::getloadavg(loads, 5), 3);
    QCOMPARE(loads[2], 2.0);
    QCOMPARE(loads[3], -9.0);
    QCOMPARE(kysys::getloadavg(nullptr, 3), -1);
    machine.remove(QStringLiteral("proc/loadavg"));
    // Even with nothing asked the file is opened, so a missing one is reported. The 0 above
    // therefore means "readable", not "not looked at".
    QCOMPARE(kysys::getloadavg(loads, 0), -1);
}

void TestKySysQuery::loadAverageUnderGermanLocale()
{
    KyFixtureMachine machine;
    machine.makeMachine(1);
    machine.use();
    KyGermanNumericLocale german;
    // Without the locale the test would run under the normal decimal point and prove nothing, so
    // it is reported as skipped and not as passed.
    if (!german.active())
        QSKIP("no German locale could be made (localedef and the locales package are needed)");
    // With a decimal comma in force strtod stops at the point and returns 0. A parser built on it
    // would read 0.50 as 0, so the values below can come out right only if the layer's reading
    // does not depend on the locale.
    QCOMPARE(std::strtod("0.50", nullptr), 0.0); // the locale really is in force
    double loads[3] = {};
    QCOMPARE(kysys::getloadavg(loads, 3), 3);
    QCOMPARE(loads[0], 0.5);
    QCOMPARE(loads[1], 1.25);
    QCOMPARE(loads[2], 2.0);
}

// Needs only a core application, so the tests run without a display. The slots share one process,
// and with it the roots and the layer's kept state.
QTEST_GUILESS_MAIN(TestKySysQuery)
#include "tst_kysysquery.moc"
