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

#include <climits>
#include <cmath>
#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfoex_p.h"
#include "kycpuusagemodel.h"
#include "kymaccpustatus.h"
#include "kysamplerinterval_p.h"
#include "kyfixturemachine.h"

typedef QList<QList<quint64>> Ticks; // per processor: user, system, idle, nice
Q_DECLARE_METATYPE(KyFixtureMachine::Cpu)

class TestKyCpuInfoEx : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void usage_data();
    void usage();
    void offlineProcessors_data();
    void offlineProcessors();
    void samplerKeepsLastInterval();
    void withoutCountDividesByRecords();
    void countCachedAcrossObjects();
    void countBelowOneAsksAgain_data();
    void countBelowOneAsksAgain();
    void rootsChangedUnderLiveMeter();
    void failingCountQuery();
};

void TestKyCpuInfoEx::init()
{
    CKyCpuInfoEx::m_nCpuNumber = 0;
}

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
    QTest::newRow("queue holds values") << quarterAndThreeQuarters << QList<float>{0.5f, 1.0f}
                                        << QList<float>{0.5f, 1.0f, 0.25f, 0.75f} << 50.0f;
    QTest::newRow("one processor idle") << Ticks{{110, 110, 1060, 0}, {100, 100, 1080, 0}}
                                        << QList<float>() << QList<float>{0.25f, 0.0f} << 12.5f;
    // No tick at all, not even idle ones: that processor was offline. It
    // still gets its fraction of 0, but the total is the other one's.
    QTest::newRow("one processor without ticks") << Ticks{{110, 110, 1060, 0}, kStart[1]} << QList<float>()
                                                 << QList<float>{0.25f, 0.0f} << 25.0f;
    QTest::newRow("nothing moved") << kStart << QList<float>{0.5f} << QList<float>{0.5f, 0.0f, 0.0f} << 0.0f;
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

void TestKyCpuInfoEx::offlineProcessors_data()
{
    QTest::addColumn<QByteArray>("present");
    QTest::addColumn<int>("cachedCount"); // 0: whatever the machine says
    QTest::addColumn<QList<KyFixtureMachine::Cpu>>("first");
    QTest::addColumn<QList<KyFixtureMachine::Cpu>>("second");
    QTest::addColumn<QList<float>>("fractions");
    QTest::addColumn<float>("total");

    typedef KyFixtureMachine::Cpu Cpu;
    // SMT off: four threads present, only 0 and 2 online (and listed).
    const QList<Cpu> smtOff = {Cpu{0, 100, 0, 100, 1000, 0, 0, 0, 0}, Cpu{2, 100, 0, 100, 1000, 0, 0, 0, 0}};
    QTest::newRow("SMT off, both online threads busy")
        << QByteArray("0-3") << 0 << smtOff
        << QList<Cpu>{Cpu{0, 200, 0, 100, 1000, 0, 0, 0, 0}, Cpu{2, 150, 0, 150, 1000, 0, 0, 0, 0}}
        << QList<float>{1.0f, 0.0f, 1.0f, 0.0f} << 100.0f;
    QTest::newRow("SMT off, one busy, one idle")
        << QByteArray("0-3") << 0 << smtOff
        << QList<Cpu>{Cpu{0, 200, 0, 100, 1000, 0, 0, 0, 0}, Cpu{2, 100, 0, 100, 1100, 0, 0, 0, 0}}
        << QList<float>{1.0f, 0.0f, 0.0f, 0.0f} << 50.0f;
    // A count cached earlier that is smaller than the machine: the total
    // stays a mean, never above 100 %.
    const QList<Cpu> four = KyFixtureMachine::simpleCpus({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    QTest::newRow("more records than the cached count")
        << QByteArray("0-3") << 2 << four
        << KyFixtureMachine::simpleCpus({{10, 0, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 10}, {5, 5, 0, 5}})
        << QList<float>{1.0f, 1.0f, 1.0f, 1.0f} << 100.0f;
    QTest::newRow("every processor offline") << QByteArray("0-3") << 0 << four << four
                                             << QList<float>{0.0f, 0.0f, 0.0f, 0.0f} << 0.0f;
}

void TestKyCpuInfoEx::offlineProcessors()
{
    QFETCH(QByteArray, present);
    QFETCH(int, cachedCount);
    QFETCH(QList<KyFixtureMachine::Cpu>, first);
    QFETCH(QList<KyFixtureMachine::Cpu>, second);
    QFETCH(QList<float>, fractions);
    QFETCH(float, total);

    KyFixtureMachine machine;
    machine.setStat(first);
    machine.setPresent(present);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = cachedCount;
    CKyCpuInfoEx info;
    machine.setStat(second);

    QQueue<float> queue;
    QCOMPARE(info.GetCpuUsage(queue), total);
    QCOMPARE(QList<float>(queue), fractions);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, cachedCount ? cachedCount : 4);
}


// The splits beside the records: shares of all four states, whether the
// processor ran, kept by the sampler.
void TestKyCpuInfoEx::samplerKeepsLastInterval()
{
    KyFixtureMachine machine;
    machine.setStat(KyFixtureMachine::simpleCpus({{100, 100, 1000, 0}, {100, 100, 1000, 0}, {0, 0, 0, 0}}));
    machine.setPresent("0-2");
    machine.use();

    std::vector<kyusage::Split> splits;
    std::unique_ptr<KyMacCpuStatus> owned(new KyMacCpuStatus);
    KyMacCpuStatus *const sampler = owned.get();
    QVERIFY(!kysampler::lastInterval(sampler, splits));

    // user, system, idle, nice: 30 10 50 10 on cpu0, idle only on cpu1,
    // nothing at all on cpu2.
    machine.setStat(KyFixtureMachine::simpleCpus({{130, 110, 1050, 10}, {100, 100, 1100, 0}, {0, 0, 0, 0}}));
    std::vector<CpuStatusOfAllProcs> loads;
    sampler->currentLoad(loads, false);
    QCOMPARE(loads.size(), std::size_t(3));
    QVERIFY(kysampler::lastInterval(sampler, splits));
    QCOMPARE(splits.size(), std::size_t(3));
    QCOMPARE(splits[0].user, 0.3);
    QCOMPARE(splits[0].system, 0.1);
    QCOMPARE(splits[0].nice, 0.1);
    QCOMPARE(splits[0].idle, 0.5);
    QVERIFY(splits[0].ran);
    QCOMPARE(splits[1].idle, 1.0);
    QVERIFY(splits[1].ran);
    QVERIFY(!splits[2].ran);
    QCOMPARE(splits[2].idle + splits[2].user, 0.0);

    // A failed reading keeps the last successful interval.
    machine.write(QStringLiteral("proc/stat"), QByteArray());
    sampler->currentLoad(loads, false);
    QVERIFY(kysampler::lastInterval(sampler, splits));
    QCOMPARE(splits.size(), std::size_t(3));

    owned.reset();

    // The aggregator answers for its own sampler.
    machine.setStat(KyFixtureMachine::simpleCpus({{200, 200, 2000, 0}, {200, 200, 2000, 0}, {0, 0, 0, 0}}));
    std::unique_ptr<CKyCpuInfoEx> aggregator(new CKyCpuInfoEx);
    QVERIFY(!kymodel::lastSplits(aggregator.get()));
    QQueue<float> queue;
    aggregator->GetCpuUsage(queue);
    QVERIFY(kymodel::lastSplits(aggregator.get()));
    QCOMPARE(kymodel::lastSplits(aggregator.get())->size(), std::size_t(3));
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
    CKyCpuInfoEx second;
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 3);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 3);

    // Other roots are another machine: its count is taken afresh.
    machine.use();
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 8);
}

void TestKyCpuInfoEx::countBelowOneAsksAgain_data()
{
    QTest::addColumn<int>("written");
    QTest::newRow("-1") << -1;
    QTest::newRow("-3") << -3;
    QTest::newRow("INT_MIN") << INT_MIN;
}

// A host may write any number into the cache; one below 1 counts nothing
// and is asked again, by the aggregator and by everything sized from it.
void TestKyCpuInfoEx::countBelowOneAsksAgain()
{
    QFETCH(int, written);
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.use();

    CKyCpuInfoEx::m_nCpuNumber = written;
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 3);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 3);

    CKyCpuInfoEx::m_nCpuNumber = written;
    KyCpuUsageModel model;
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 3);
}

// A live meter keeps its cells when the roots change, and its totals stay
// within 0..100 % (before, one processor's cached count over four busy
// ones gave 400 %, and two machines' counters gave any number at all).
void TestKyCpuInfoEx::rootsChangedUnderLiveMeter()
{
    KyFixtureMachine one, four;
    one.makeMachine(1);
    one.use();
    CKyCpuInfoEx live;
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 1);

    four.makeMachine(4);
    four.setStat(KyFixtureMachine::simpleCpus({{900, 0, 100, 0}, {900, 0, 100, 0}, {900, 0, 100, 0}, {900, 0, 100, 0}}));
    four.use();
    QQueue<float> queue;
    QCOMPARE(live.GetCpuUsage(queue), 0.0f);
    QCOMPARE(QList<float>(queue), (QList<float>{0, 0, 0, 0}));
    four.setStat(KyFixtureMachine::simpleCpus({{1000, 0, 100, 0}, {1000, 0, 100, 0}, {1000, 0, 100, 0}, {1000, 0, 100, 0}}));
    queue.clear();
    QCOMPARE(live.GetCpuUsage(queue), 100.0f);

    CKyCpuInfoEx made;
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 4);
    queue.clear();
    QCOMPARE(live.GetCpuUsage(queue), 0.0f);
}

void TestKyCpuInfoEx::failingCountQuery()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString logPath = tmp.path() + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".1.log");

    KyFixtureMachine machine; // no present file, and a stat that says nothing
    machine.write(QStringLiteral("proc/stat"), "intr 0\nctxt 0\n");
    machine.use();

    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 1);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 0);
    machine.write(QStringLiteral("proc/stat"), QByteArray());
    QCOMPARE(CKyCpuInfoEx::GetCpuNumber(), 1);
    QCOMPARE(CKyCpuInfoEx::m_nCpuNumber, 0);
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);

    if (hadTmpDir)
        qputenv("TMPDIR", savedTmpDir);
    else
        qunsetenv("TMPDIR");

    QFile log(logPath);
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logPath));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // four lines and what follows the last "\n"
    QVERIFY(lines.last().isEmpty());

    const QRegularExpression first(QStringLiteral(
        "^kycpuinfoex\\.cpp\\(96\\) : (\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d) 00000000$"));
    for (int i = 0; i < 4; i += 2) {
        const QRegularExpressionMatch m = first.match(QString::fromLocal8Bit(lines[i]));
        QVERIFY2(m.hasMatch(), lines[i].constData());
        const QDateTime when = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        QVERIFY(when >= start && when <= end);
        QVERIFY(lines[i + 1].isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestKyCpuInfoEx)
#include "tst_kycpuinfoex.moc"
