// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The aggregator fed through fixture machines: the first reading is taken
// when the object is built, the second when GetCpuUsage runs.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "kycpuinfoex.h"
#include "kyfixturemachine.h"

// This order is not that of /proc/stat, where nice comes second; KyFixtureMachine::simpleCpus
// rearranges the fields when it builds the records.
typedef QList<QList<quint64>> Ticks; // per processor: user, system, idle, nice

// The cases share the static processor count, so each one states what the cache holds before it
// builds an object or queries the count.
class TestKyCpuInfoEx : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void usage_data();
    void usage();
    void divisorIsCachedCount();
    void withoutCountDividesByRecords();
    void countCachedAcrossObjects();
    void failingCountQuery();
};

// Qt Test runs this before every test function and every row of usage, so a count cached by one
// machine does not become the divisor on the next.
void TestKyCpuInfoEx::init()
{
    CKyCpuInfoEx::m_nCpuNumber = 0;
}

// Counters start above zero, so a result computed from absolute values instead of differences
// would not match: cpu0 would read 220 of 1280 rather than 20 of 80.
static const Ticks kStart = {{100, 100, 1000, 0}, {100, 100, 1000, 0}};

void TestKyCpuInfoEx::usage_data()
{
    QTest::addColumn<Ticks>("next");
    QTest::addColumn<QList<float>>("before");
    QTest::addColumn<QList<float>>("after");
    QTest::addColumn<float>("total");

    // cpu0: 20 busy of 80 ticks; cpu1: 60 busy of 80, spread over user,
    // system and nice so each part of the sum counts.
    const Ticks quarterAndThreeQuarters = {{110, 110, 1060, 0}, {130, 120, 1020, 10}};
    QTest::newRow("0.25 and 0.75") << quarterAndThreeQuarters << QList<float>()
                                   << QList<float>{0.25f, 0.75f} << 50.0f;
    // New shares go behind what the queue already holds, and the old entries do not enter the
    // total: it is still (0.25 + 0.75) * 100 / 2 = 50.
    QTest::newRow("queue holds values") << quarterAndThreeQuarters << QList<float>{0.5f, 1.0f}
                                        << QList<float>{0.5f, 1.0f, 0.25f, 0.75f} << 50.0f;
    // A processor without new ticks has a zero interval; it yields 0 and still counts in the
    // divisor, hence 25 / 2 = 12.5.
    QTest::newRow("one processor still") << Ticks{{110, 110, 1060, 0}, kStart[1]} << QList<float>()
                                         << QList<float>{0.25f, 0.0f} << 12.5f;
    QTest::newRow("nothing moved") << kStart << QList<float>{0.5f} << QList<float>{0.5f, 0.0f, 0.0f} << 0.0f;
    // The empty list makes usage() empty proc/stat; the queue must then stay as it was, without
    // zeros added.
    QTest::newRow("reading fails") << Ticks() << QList<float>{0.5f} << QList<float>{0.5f} << 0.0f;
}

void TestKyCpuInfoEx::usage()
{
    QFETCH(Ticks, next);
    QFETCH(QList<float>, before);
    QFETCH(QList<float>, after);
    QFETCH(float, total);

    KyFixtureMachine machine;
    machine.setStat(KyFixtureMachine::simpleCpus(kStart));
    machine.setPresent("0-1");
    machine.use();

    CKyCpuInfoEx info;
    // init() left 0 here, so the 2 shows that building the object fills the cache.
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 2);
    if (next.isEmpty())
        machine.write(QStringLiteral("proc/stat"), QByteArray());
    else
        machine.setStat(KyFixtureMachine::simpleCpus(next));

    QQueue<float> queue;
    for (float f : before)
        queue.enqueue(f);
    const float result = info.GetCpuUsage(queue);
    QCOMPARE(QList<float>(queue), after);
    QCOMPARE(result, total);
}

void TestKyCpuInfoEx::divisorIsCachedCount()
{
    KyFixtureMachine machine;
    machine.setStat(KyFixtureMachine::simpleCpus({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    machine.setPresent("0-3");
    machine.use();

    // Set before the object is built, so that the constructor finds a count and keeps it although
    // the machine lists four processors.
    CKyCpuInfoEx::m_nCpuNumber = 2;
    CKyCpuInfoEx info;
    machine.setStat(KyFixtureMachine::simpleCpus({{10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 10}, {5, 5, 0, 5}}));

    QQueue<float> queue;
    // All four processors are fully busy, one through nice ticks alone: 4 * 100 / 2 = 200, so the
    // total is not capped at 100.
    QCOMPARE(info.GetCpuUsage(queue), 200.0f);
    QCOMPARE(QList<float>(queue), (QList<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 2);
}

void TestKyCpuInfoEx::withoutCountDividesByRecords()
{
    KyFixtureMachine machine;
    machine.setStat(KyFixtureMachine::simpleCpus(kStart));
    machine.setPresent("0-1");
    machine.use();
    CKyCpuInfoEx info;

    // As after a failed count query: the cache is empty.
    CKyCpuInfoEx::m_nCpuNumber = 0;
    machine.setStat(KyFixtureMachine::simpleCpus({{110, 110, 1060, 0}, {130, 120, 1020, 10}}));
    QQueue<float> queue;
    QCOMPARE(info.GetCpuUsage(queue), 50.0f);

    // No records and no count: 0, not NaN.
    machine.write(QStringLiteral("proc/stat"), "garbage\n");
    queue.clear();
    const float none = info.GetCpuUsage(queue);
    QVERIFY(std::isfinite(none));
    QCOMPARE(none, 0.0f);
    QVERIFY(queue.isEmpty());
}

void TestKyCpuInfoEx::countCachedAcrossObjects()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.use();

    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 3);
    {
        CKyCpuInfoEx first;
    }
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 3);

    // The machine now claims more processors; nobody asks it again.
    machine.makeMachine(8);
    // Pointing the library at the tree again drops what it remembered of the files, but the static
    // count outlives that as well as the first object.
    machine.use();
    CKyCpuInfoEx second;
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 3);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 3);
}

void TestKyCpuInfoEx::failingCountQuery()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    // qgetenv returns an empty array both for an unset and for an empty variable, so the flag
    // decides how to restore it.
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString logPath = tmp.path() + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".1.log");

    KyFixtureMachine machine; // no present file, and a stat that says nothing
    machine.write(QStringLiteral("proc/stat"), "intr 0\nctxt 0\n");
    machine.use();

    // The log stamps whole seconds: an entry made at 10:00:05.7 reads 10:00:05, earlier than the
    // real start, so the window is widened by a second at each end.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    // A failed query answers 1 but leaves the cache at 0, so the second call asks again and logs
    // again.
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 1);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 0);
    machine.write(QStringLiteral("proc/stat"), QByteArray());
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 1);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 0);
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);

    // Restored before the log is checked, because a failing check returns from the function at
    // once.
    if (hadTmpDir)
        qputenv("TMPDIR", savedTmpDir);
    else
        qunsetenv("TMPDIR");

    QFile log(logPath);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logPath));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // four lines and what follows the last "\n"
    QVERIFY(lines.last().isEmpty());

    // Everything but the time is matched literally, so a change to the logged text, the 96
    // included, has to be made here too.
    const QRegularExpression first(QStringLiteral(
        "^kycpuinfoex\\.cpp\\(96\\) : (\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d) 00000000$"));
    // Each failure writes an entry and a blank line: entries are at 0 and 2, blanks at 1 and 3.
    for (int i = 0; i < 4; i += 2) {
        const QRegularExpressionMatch m = first.match(QString::fromLocal8Bit(lines[i]));
        QVERIFY2(m.hasMatch(), lines[i].constData());
        const QDateTime when = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        QVERIFY(when >= start && when <= end);
        QVERIFY(lines[i + 1].isEmpty());
    }
}

// No window is needed, but failingCountQuery needs the application object for
// applicationFilePath().
QTEST_GUILESS_MAIN(TestKyCpuInfoEx)
#include "tst_kycpuinfoex.moc"
