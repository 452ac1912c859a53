// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The busiest tasks on a processor: the arithmetic and the text as tables,
// then the walk on three looks at a fixture tree (tests/fixtures/stats/busy)
// and on hostile trees made here; tst_kyhostbusytasks runs it on the
// machine's own procfs.
#include <QtTest>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kybusytasks_p.h"
#include "kysystemroots.h"

using namespace kysys;

// Exercises the helpers that rank, round, name and join tasks, then BusyTasks itself. Qt Test runs
// a table-driven slot once for each row that its _data slot adds. The tree tests share one
// process-wide state, the roots set through KySetSystemRoots: a test sets the roots, puts files in
// place, calls sample() once per look, and only then asks busiest() for what ran between the last
// two looks. An answer thus depends on the looks before it, so the order of file changes and
// samples is part of each such test.
Q_DECLARE_METATYPE(std::string)

namespace {

// The tasks as "pid:ticks" words, for tables.
QByteArray describe(const std::vector<TaskTicks> &tasks)
{
    // The blank goes in only once something is there, so an empty list gives an empty text, which
    // is what the rows with nothing chosen expect. Tasks 2 and 3 with 50 and 20 ticks give "2:50
    // 3:20".
    QByteArray out;
    for (const TaskTicks &t : tasks)
        out += (out.isEmpty() ? "" : " ") + QByteArray::number(quint64(t.pid)) + ':'
            + QByteArray::number(quint64(t.ticks));
    return out;
}

// Makes the missing parent directories, then replaces the file's whole content. The result of
// mkpath is not looked at, because a missing directory shows up as a failed open.
bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A stat line as the kernel writes it, 52 fields.
QByteArray statLine(quint64 pid, const QByteArray &comm, quint64 ticks, quint64 start, unsigned cpu,
                    quint64 threads = 1)
{
    // All of the task's ticks go into field 14 (user time) and field 15 (system time) stays 0, so
    // the sum is the number passed in. The thread count is field 20 and the start time field 22.
    QByteArray zeros;
    // Fourteen zeros for fields 25 to 38 put the processor at field 39. One more or one less would
    // shift it, and the reader would take a neighbouring zero for the processor.
    for (int i = 25; i <= 38; ++i)
        zeros += " 0";
    return QByteArray::number(pid) + " (" + comm + ") S 1 1 1 0 -1 4194560 100 0 0 0 "
        + QByteArray::number(ticks) + " 0 0 0 20 0 " + QByteArray::number(threads) + " 0 "
        + QByteArray::number(start) + " 1000000 200" + zeros + ' ' + QByteArray::number(cpu)
        + " 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}

// Points the proc root at <dir>/proc, a link that the test re-points
// between looks: the roots stay the same, only the files change.
class LookTree
{
public:
    // Only the names are set here. Nothing exists under either of them until pointAt() makes the
    // link, so a sample has to come after that call.
    LookTree()
    {
        m_link = m_dir.path() + QStringLiteral("/proc");
        KySetSystemRoots(QFile::encodeName(m_link).constData(),
                         QFile::encodeName(m_dir.path() + QStringLiteral("/sys")).constData());
    }
    // Runs before m_dir is deleted, so the roots are back at their defaults by the time the
    // directory goes. It resets whatever roots are current: a second LookTree made before this one
    // ends would lose its own.
    ~LookTree() { KySetSystemRoots(nullptr, nullptr); }
    bool pointAt(const QString &target)
    {
        // QFile::link fails when the name is taken, so the old link has to go first. This removes
        // the link, not the tree behind it. On the first call there is nothing to remove, and the
        // result is ignored.
        QFile::remove(m_link);
        return QFile::link(target, m_link);
    }

private:
    QTemporaryDir m_dir;
    QString m_link;
};

QString busyLook(int look) { return QStringLiteral(KY_FIXTURES_DIR "/stats/busy/%1/proc").arg(look); }

// With the default interval of 100 ticks, a difference in ticks reads directly as a percentage: 60
// ticks give "60 %".
std::string lineOf(const BusyTasks &busy, unsigned cpu, std::uint64_t interval = 100)
{
    return busyTasksLine("top:", busy.busiest(cpu, interval));
}

} // namespace

class TestKyBusyTasks : public QObject
{
    Q_OBJECT

private slots:
    void taskShare_data();
    void taskShare();
    void busiestTasks_data();
    void busiestTasks();
    void sharePercent_data();
    void sharePercent();
    void taskDisplayName_data();
    void taskDisplayName();
    void busyTasksLine_data();
    void busyTasksLine();

    void looks_data();
    void looks();
    void keepsOnlyTheLastWalk();
    void rootsChangeStartsAfresh();
    void hostileTree();
    void threadReadsBounded();
    void taskReadsBounded();
};

void TestKyBusyTasks::taskShare_data()
{
    QTest::addColumn<quint64>("ticks");
    QTest::addColumn<quint64>("processor");
    QTest::addColumn<double>("share");
    QTest::newRow("a quarter") << Q_UINT64_C(25) << Q_UINT64_C(100) << 0.25;
    QTest::newRow("all of it") << Q_UINT64_C(100) << Q_UINT64_C(100) << 1.0;
    // 103 / 100 would be 1.03. The task and the processor are read at slightly different moments,
    // so the quotient can pass 1 and has to be cut.
    QTest::newRow("more than the processor (read apart): at most 1") << Q_UINT64_C(103) << Q_UINT64_C(100) << 1.0;
    QTest::newRow("no interval (offline)") << Q_UINT64_C(5) << Q_UINT64_C(0) << 0.0;
    QTest::newRow("no ticks") << Q_UINT64_C(0) << Q_UINT64_C(100) << 0.0;
    // The divisor needs all 64 bits. Cut to 32 bits it would be 4294967295, and the share some
    // four billion times too large.
    QTest::newRow("64-bit ticks") << Q_UINT64_C(1) << Q_UINT64_C(0xFFFFFFFFFFFFFFFF) << 1.0 / 18446744073709551615.0;
}

void TestKyBusyTasks::taskShare()
{
    QFETCH(quint64, ticks);
    QFETCH(quint64, processor);
    QFETCH(double, share);
    // The kysys:: prefix is needed, since inside the class the bare name finds the test slot.
    // QCOMPARE allows doubles a tiny relative difference, which is nothing at all where 0 is
    // expected: those rows must match exactly.
    QCOMPARE(kysys::taskShare(ticks, processor), share);
}

void TestKyBusyTasks::busiestTasks_data()
{
    QTest::addColumn<QByteArray>("tasks"); // pid:ticks words
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("most first") << QByteArray("1:5 2:50 3:20") << 3 << QByteArray("2:50 3:20 1:5");
    QTest::newRow("only three of five") << QByteArray("1:5 2:50 3:20 4:40 5:1") << 3
                                        << QByteArray("2:50 4:40 3:20");
    QTest::newRow("ties in pid order, whatever the input order")
        << QByteArray("9:10 3:10 7:10 5:10") << 3 << QByteArray("3:10 5:10 7:10");
    // Task 4 takes the first place, leaving two places for three tasks with 10 ticks. The lower
    // pids 2 and 6 get them and 8 drops out, so the pid has to count in the selection, not just in
    // sorting what was selected.
    QTest::newRow("a tie at the cut") << QByteArray("4:30 8:10 2:10 6:10") << 3 << QByteArray("4:30 2:10 6:10");
    QTest::newRow("idle tasks never chosen") << QByteArray("1:0 2:7 3:0") << 3 << QByteArray("2:7");
    QTest::newRow("fewer than three") << QByteArray("5:1 4:2") << 3 << QByteArray("4:2 5:1");
    QTest::newRow("none") << QByteArray() << 3 << QByteArray();
    QTest::newRow("none asked") << QByteArray("1:1") << 0 << QByteArray();
}

void TestKyBusyTasks::busiestTasks()
{
    QFETCH(QByteArray, tasks);
    QFETCH(int, count);
    QFETCH(QByteArray, chosen);
    std::vector<TaskTicks> in;
    for (const QByteArray &word : tasks.split(' ')) {
        // Splitting an empty text still gives one empty word. Without this check the row "none"
        // would reach parts[1], which does not exist.
        if (word.isEmpty())
            continue;
        const QList<QByteArray> parts = word.split(':');
        // The name is made from the pid, "n2" for task 2, so that the loop at the end can tell
        // whether sorting moved whole entries.
        in.push_back({parts[0].toULongLong(), parts[1].toULongLong(), "n" + parts[0].toStdString()});
    }
    const std::vector<TaskTicks> out = kysys::busiestTasks(in, std::size_t(count));
    QCOMPARE(describe(out), chosen);
    for (const TaskTicks &t : out) // each name stays with its task
        QCOMPARE(t.name, "n" + std::to_string(t.pid));
}

void TestKyBusyTasks::sharePercent_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("percent");
    QTest::newRow("whole") << 0.62 << 62;
    // 0.125 is exact in binary, so 12.5 is a true half and the row really tests which way halves
    // go.
    QTest::newRow("rounds half up") << 0.125 << 13;
    QTest::newRow("rounds down") << 0.1249 << 12;
    // 1/300 is 0.33 %, which rounds to 0. A task that ran at all is raised to 1, while the share
    // 0.0 below stays 0.
    QTest::newRow("one tick of three hundred: at least 1") << 1.0 / 300 << 1;
    QTest::newRow("all") << 1.0 << 100;
    QTest::newRow("just under all") << 0.9996 << 100;
    QTest::newRow("nothing") << 0.0 << 0;
    // A NaN fails every ordered comparison and has no defined conversion to int, so it must be
    // caught before rounding.
    QTest::newRow("NaN") << qQNaN() << 0;
    QTest::newRow("above 1") << 1.5 << 100;
}

void TestKyBusyTasks::sharePercent()
{
    QFETCH(double, share);
    QFETCH(int, percent);
    QCOMPARE(kysys::sharePercent(share), percent);
}

void TestKyBusyTasks::taskDisplayName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");
    // U+FFFD, the replacement character, in its three UTF-8 bytes.
    const QByteArray fffd = "\xEF\xBF\xBD";
    QTest::newRow("plain") << QByteArray("bash") << QByteArray("bash");
    QTest::newRow("blanks and parentheses") << QByteArray("a) (b c") << QByteArray("a) (b c");
    QTest::newRow("UTF-8 kept") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
                                << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    // E9 would open a three-byte sequence, but the name ends there, so the lone byte becomes one
    // replacement.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << QByteArray("caf" + fffd);
    // Only the escape byte itself is replaced. The "[31m" after it is printable and stays,
    // harmless without its introducer.
    QTest::newRow("newline, tab, escape, DEL") << QByteArray("a\nb\tc\x1B[31m\x7F")
                                               << QByteArray("a" + fffd + "b" + fffd + "c" + fffd + "[31m" + fffd);
    // The length 3 is given because a plain literal would end at the NUL.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a" + fffd + "b");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray(fffd + fffd);
    // After ED only 80 to 9F may follow, so A0 already breaks the sequence. ED, A0 and 80 are then
    // replaced one by one: three bytes, three replacements.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80x") << QByteArray(fffd + fffd + fffd + "x");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray(fffd + fffd + fffd + fffd);
    // E2 82 is a proper beginning of a three-byte sequence, so the two bytes together count as one
    // error and give one replacement, unlike the surrogate above. The x that broke it off is kept.
    QTest::newRow("cut sequence inside the name") << QByteArray("\xE2\x82x") << QByteArray(fffd + "x");
    QTest::newRow("cut sequence at the name's end") << QByteArray("ab\xE2\x82") << QByteArray("ab" + fffd);
    QTest::newRow("long: first 64 bytes") << QByteArray(100, 'w') << QByteArray(64, 'w');
    // 63 letters and C3 fill the 64 bytes, and A9 would be the 65th. As the limit did the cutting,
    // C3 goes without a replacement, whereas a sequence cut in the name itself gets one.
    QTest::newRow("long: a sequence the limit cuts is dropped")
        << QByteArray(QByteArray(63, 'w') + "\xC3\xA9tail") << QByteArray(63, 'w');
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestKyBusyTasks::taskDisplayName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    const std::string name = kysys::taskDisplayName(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(QByteArray::fromStdString(name), shown);
    // What the tooltip will hold survives a round trip through QString.
    QCOMPARE(QString::fromUtf8(name.data(), int(name.size())).toUtf8(), shown);
}

void TestKyBusyTasks::busyTasksLine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<double>>("shares");
    QTest::addColumn<QString>("line");
    QTest::newRow("three") << QStringLiteral("top:") << QList<double>{0.62, 0.2, 0.051}
                           << QStringLiteral("top: t0 62 %, t1 20 %, t2 5 %");
    // 0.004 is 0.4 % and shows as 1 %, so the line follows the same rounding as sharePercent.
    QTest::newRow("two") << QStringLiteral("top:") << QList<double>{1.0, 0.004}
                         << QStringLiteral("top: t0 100 %, t1 1 %");
    QTest::newRow("one") << QStringLiteral("top:") << QList<double>{0.5} << QStringLiteral("top: t0 50 %");
    QTest::newRow("none: no line") << QStringLiteral("top:") << QList<double>{} << QString();
    QTest::newRow("the caller's word") << QStringLiteral("oben:") << QList<double>{0.5}
                                       << QStringLiteral("oben: t0 50 %");
}

void TestKyBusyTasks::busyTasksLine()
{
    QFETCH(QString, label);
    QFETCH(QList<double>, shares);
    QFETCH(QString, line);
    std::vector<BusyTask> tasks;
    for (int i = 0; i < shares.size(); ++i)
        tasks.push_back({std::uint64_t(i), shares[i], "t" + std::to_string(i)});
    QCOMPARE(QString::fromStdString(kysys::busyTasksLine(label.toStdString(), tasks)), line);
}

void TestKyBusyTasks::looks_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<unsigned>("cpu");
    QTest::addColumn<QString>("line"); // the interval is 100 ticks

    QTest::newRow("first look: nothing to compare with") << 0 << 0u << QString();
    // Ranked by share, not by pid or name. The name "x) (y" holds the very characters that close
    // the name in a stat line, so the parser must look for the last parenthesis, not the first.
    QTest::newRow("1: most first; new task, quoted name")
        << 1 << 0u << QStringLiteral("top: make 60 %, newcomer 25 %, x) (y 5 %");
    // Its threads are not known yet: the whole process on its first thread's processor.
    QTest::newRow("1: a process taken whole; a step back and an idle task left out")
        << 1 << 1u << QStringLiteral("top: Web Content 100 %");
    QTest::newRow("1: a reused pid is a new task") << 1 << 2u << QStringLiteral("top: new 30 %");
    QTest::newRow("1: ties in pid order") << 1 << 3u << QStringLiteral("top: tie-a 10 %, tie-b 10 %, tie-c 10 %");
    QTest::newRow("1: a processor no task ran on") << 1 << 4u << QString();
    // In the rows for look 2, Web Content has 5, 25, 50 and 20 % on processors 0 to 3. That adds
    // up to 100 %: splitting a process over its threads neither loses ticks nor counts them twice.
    QTest::newRow("2: a new thread of a known process counts whole")
        << 2 << 0u << QStringLiteral("top: make 50 %, Web Content 5 %");
    QTest::newRow("2: a thread's ticks plus what the threads leave unexplained")
        << 2 << 1u << QStringLiteral("top: Web Content 25 %");
    QTest::newRow("2: threads on their own processors")
        << 2 << 2u << QStringLiteral("top: Web Content 50 %, new 30 %");
    QTest::newRow("2: the ties idle now") << 2 << 3u << QStringLiteral("top: Web Content 20 %");
}

void TestKyBusyTasks::looks()
{
    QFETCH(int, look);
    QFETCH(unsigned, cpu);
    QFETCH(QString, line);
    LookTree tree;
    BusyTasks busy;
    // Plays every look from 0 up to the wanted one, because sample() compares with the walk before
    // it. Starting at look 2 directly would leave nothing to compare with and an empty line.
    for (int i = 0; i <= look; ++i) {
        QVERIFY(tree.pointAt(busyLook(i)));
        QVERIFY(busy.sample());
    }
    QCOMPARE(QString::fromStdString(lineOf(busy, cpu)), line);
}

void TestKyBusyTasks::keepsOnlyTheLastWalk()
{
    LookTree tree;
    BusyTasks busy;
    QVERIFY(tree.pointAt(busyLook(0)));
    QVERIFY(busy.sample());
    QCOMPARE(busy.keptTasks(), std::size_t(11));
    QCOMPARE(busy.keptThreads(), std::size_t(0)); // none was busy yet
    QVERIFY(tree.pointAt(busyLook(1)));
    QVERIFY(busy.sample());
    QCOMPARE(busy.keptTasks(), std::size_t(11)); // 400 gone, 500 new
    QCOMPARE(busy.keptThreads(), std::size_t(3));

    // A thousand tasks replaced by a thousand others: the table holds the
    // last walk's and no more.
    QTemporaryDir churn;
    // The pids are 10000 to 10999 in the first round and 11000 to 11999 in the second, so none
    // carries over. A table that kept old entries would hold 2000 after the second round.
    for (int look = 0; look < 2; ++look) {
        const QString root = churn.path() + QStringLiteral("/%1").arg(look);
        for (int i = 0; i < 1000; ++i) {
            const quint64 pid = quint64(10000 + look * 1000 + i);
            QVERIFY(writeFile(root + QStringLiteral("/%1/stat").arg(pid), statLine(pid, "churn", 5, pid, 0)));
        }
        QVERIFY(tree.pointAt(root));
        QVERIFY(busy.sample());
        QCOMPARE(busy.keptTasks(), std::size_t(1000));
        QCOMPARE(busy.keptThreads(), std::size_t(0));
    }
    // All new since a walk that saw everything: each ran 5 ticks.
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)), QStringLiteral("top: churn 5 %, churn 5 %, churn 5 %"));
    // A thousand tasks tie at 5 ticks, and the lowest pid of the second round comes first: 10000 +
    // 1 * 1000 + 0.
    QCOMPARE(busy.busiest(0, 100).front().pid, std::uint64_t(11000));
}

void TestKyBusyTasks::rootsChangeStartsAfresh()
{
    // Outlives the first tree on purpose, so that it still holds look 0 when the roots change. The
    // inner block ends before the second tree is made, as the first one's destructor would
    // otherwise reset the second one's roots.
    BusyTasks busy;
    {
        LookTree tree;
        QVERIFY(tree.pointAt(busyLook(0)));
        QVERIFY(busy.sample());
    }
    LookTree other; // other roots, then the next look at the same tasks
    QVERIFY(other.pointAt(busyLook(1)));
    QVERIFY(busy.sample());
    // Had the table survived the change, this would be the difference between looks 0 and 1, with
    // make at 60 % as in the looks table.
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)), QString());
    QVERIFY(other.pointAt(busyLook(2)));
    QVERIFY(busy.sample());
    // 200's threads were first read in look 2: it is still taken whole.
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)), QStringLiteral("top: make 50 %"));

    KySetSystemRoots("/nonexistent-proc-root", nullptr);
    QVERIFY(!busy.sample());
    KySetSystemRoots(nullptr, nullptr);
}

void TestKyBusyTasks::hostileTree()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QByteArray rootName = QFile::encodeName(root);
    // Every bad entry is there in both looks; the tasks whose lines are
    // rewritten run 40 ticks between them.
    QVERIFY(writeFile(root + QStringLiteral("/3/stat"), "hello world\n"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/4")));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A walk
    // that opens it without precaution would hang the test.
    QCOMPARE(::mkfifo((rootName + "/4/stat").constData(), 0600), 0);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/5")));
    // Reaches the same FIFO through a link, so a check has to hold for what the link leads to.
    QVERIFY(QFile::link(root + QStringLiteral("/4/stat"), root + QStringLiteral("/5/stat")));
    // A directory can be opened for reading, but reading it fails, so the error comes one step
    // later than for a missing file.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/6/stat")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/7")));
    // A device that never reaches its end: a reader that goes on until end of file would not
    // return.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("/7/stat")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/8"))); // ended between the listing and the reading
    QVERIFY(writeFile(root + QStringLiteral("/12/stat"), statLine(12, "far", 0, 12, 0, 0) + "x"));
    // The directory name is 2^64, one more than 64 bits hold. Wrapped around it would be 0, so the
    // number must be rejected rather than cut.
    QVERIFY(writeFile(root + QStringLiteral("/18446744073709551616/stat"), statLine(1, "big", 0, 1, 0)));

    KySetSystemRoots(rootName.constData(), nullptr);
    BusyTasks busy;
    for (quint64 ticks : {0, 40}) {
        QVERIFY(writeFile(root + QStringLiteral("/1/stat"), statLine(1, "good", ticks, 1, 0)));
        // Longer than any stat line the kernel writes.
        QVERIFY(writeFile(root + QStringLiteral("/2/stat"), statLine(2, QByteArray(5000, 'h'), ticks, 2, 0)));
        // No processor field (before 2.2).
        QVERIFY(writeFile(root + QStringLiteral("/10/stat"), "10 (old) S 1 1 1 0 -1 1 0 0 0 0 "
                              + QByteArray::number(ticks) + " 0 0 0 20 0 1\n"));
        // Not ours to read (another user's under hidepid=1).
        ::chmod((rootName + "/9/stat").constData(), 0600);
        QVERIFY(writeFile(root + QStringLiteral("/9/stat"), statLine(9, "secret", ticks, 9, 0)));
        // Mode 0 shuts out even the owner, so it has to come after the write. In the second look
        // the chmod to 0600 above lifts it again for the rewrite. In the first look that call
        // finds no file, and its result is ignored.
        QCOMPARE(::chmod((rootName + "/9/stat").constData(), 0), 0);
        // 4000000000 fits an unsigned 32-bit number but not a signed one, and a table with a slot
        // for each processor up to it would be enormous.
        QVERIFY(writeFile(root + QStringLiteral("/12/stat"), statLine(12, "far", ticks, 12, 4000000000u)));
        QVERIFY(busy.sample());
    }
    KySetSystemRoots(nullptr, nullptr);
    // Root reads a file whatever its mode, as it reads hidden tasks.
    const bool root0 = ::geteuid() == 0;
    // The roots are already reset here, so the line has to come from what the last sample()
    // stored, not from the files.
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)),
             root0 ? QStringLiteral("top: good 40 %, secret 40 %") : QStringLiteral("top: good 40 %"));
    QCOMPARE(busy.keptTasks(), std::size_t(root0 ? 3 : 2)); // 1, 12 (and 9)
    QCOMPARE(QString::fromStdString(lineOf(busy, 4000000000u)), QStringLiteral("top: far 40 %"));
}

void TestKyBusyTasks::threadReadsBounded()
{
    // A process that says it has 3 threads but lists more than the walk's
    // budget: the walk reads no more than that and takes the rest whole.
    QTemporaryDir dir;
    const QString root = dir.path();
    KySetSystemRoots(QFile::encodeName(root).constData(), nullptr);
    BusyTasks busy;
    // Three looks are needed. The first gives the process a baseline, the second finds it busy and
    // reads its threads for the first time, and the third has thread differences to share out.
    for (quint64 look = 0; look < 3; ++look) {
        QVERIFY(writeFile(root + QStringLiteral("/7/stat"), statLine(7, "pool", 1000 * look, 7, 0, 3)));
        for (quint64 tid = 7; tid < 7 + BusyTasks::kMaxThreadReads + 50; ++tid)
            QVERIFY(writeFile(root + QStringLiteral("/7/task/%1/stat").arg(tid),
                              statLine(tid, "pool", look, 7, 1)));
        QVERIFY(busy.sample());
        QCOMPARE(busy.keptThreads(), std::size_t(look == 0 ? 0 : BusyTasks::kMaxThreadReads));
    }
    KySetSystemRoots(nullptr, nullptr);
    // The threads read count on their processor (1 tick each), the rest of
    // the process's 1000 stays on its first thread's.
    const int read = int(BusyTasks::kMaxThreadReads);
    // The process grows by 1000 ticks a look, and the interval is 1000 as well. With a budget of
    // 200, say, this would be 20 % here and 80 % on processor 0. Both expectations need a budget
    // below 1000, or nothing would be left for the process.
    QCOMPARE(QString::fromStdString(lineOf(busy, 1, 1000)),
             QStringLiteral("top: pool %1 %").arg(kysys::sharePercent(read / 1000.0)));
    QCOMPARE(QString::fromStdString(lineOf(busy, 0, 1000)),
             QStringLiteral("top: pool %1 %").arg(kysys::sharePercent((1000 - read) / 1000.0)));
}

void TestKyBusyTasks::taskReadsBounded()
{
    // Four processes a walk. A task the previous walk did not see is new,
    // all its ticks the interval's, only when that walk saw every process.
    QTemporaryDir dir;
    const QString root = dir.path();
    KySetSystemRoots(QFile::encodeName(root).constData(), nullptr);
    auto look = [&](const QList<quint64> &pids, quint64 ticks) {
        // Removes the root directory too, and writeFile makes it again. Only the pids passed in
        // exist afterwards, so all others have ended as far as the walk can tell.
        QDir(root).removeRecursively();
        for (quint64 pid : pids)
            if (!writeFile(root + QStringLiteral("/%1/stat").arg(pid),
                           statLine(pid, "t" + QByteArray::number(pid), ticks, pid, 0)))
                return false;
        return true;
    };
    BusyTasks busy(0, 4);
    QVERIFY(look({1, 2, 3, 4}, 10)); // all seen
    QVERIFY(busy.sample());
    QVERIFY(look({5, 6, 7, 8, 9, 10}, 10)); // new since a complete walk; two not read
    QVERIFY(busy.sample());
    QCOMPARE(busy.keptTasks(), std::size_t(4));
    const std::vector<BusyTask> top = busy.busiest(0, 100);
    QCOMPARE(top.size(), kBusyTaskCount);
    // Which four of the six are read depends on the order the directory lists them, so the shares
    // are checked and not the pids: 10 of 100 ticks each.
    for (const BusyTask &t : top)
        QCOMPARE(t.share, 0.1);
    // Tasks 11 and 12 may have been among those the cut walk did not reach, so their 10 ticks
    // could be old. They serve as a baseline only. This walk is complete again, as two tasks are
    // within the limit of four.
    QVERIFY(look({11, 12}, 10)); // new, but the walk before was cut: from now on
    QVERIFY(busy.sample());
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)), QString());
    QVERIFY(look({11, 12, 13}, 30)); // 13 new since a complete walk
    QVERIFY(busy.sample());
    KySetSystemRoots(nullptr, nullptr);
    // Tasks 11 and 12 went from 10 to 30 ticks, which is 20 each, in pid order. Task 13 has no
    // earlier reading and counts with all its 30.
    QCOMPARE(QString::fromStdString(lineOf(busy, 0)), QStringLiteral("top: t13 30 %, t11 20 %, t12 20 %"));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKyBusyTasks)
#include "tst_kybusytasks.moc"
