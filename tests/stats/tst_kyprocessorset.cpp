// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The layer's one model of the machine's processors, fed reading sequences:
// the count each reading gets and when the present list is read again. And
// layers as objects of their own, each on its own machine.
#include <QtTest>

#include <algorithm>
#include <vector>

#include "kyfixturemachine.h"
#include "kysyslayer_p.h"

using namespace kysys;

namespace {

// One reading: the present list as it would read (-1: unusable), the
// processors /proc/stat lists, and what must follow.
struct Step {
    int presentHighest;
    QList<unsigned> listed;
    bool rereads;
    unsigned count;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class TestKyProcessorSet : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void layersOfTheirOwn();
};

void TestKyProcessorSet::sequences_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::newRow("steady: the list is read once")
        << QList<Step>{{3, {0, 1, 2, 3}, true, 4}, {3, {0, 1, 2, 3}, false, 4}, {3, {0, 1, 2, 3}, false, 4}};
    QTest::newRow("one processor, several readings")
        << QList<Step>{{0, {0}, true, 1}, {0, {0}, false, 1}, {0, {0}, false, 1}};
    QTest::newRow("offline and back: read on each change")
        << QList<Step>{{3, {0, 1, 2, 3}, true, 4}, {3, {0, 1, 3}, true, 4}, {3, {0, 1, 3}, false, 4},
                       {3, {0, 1, 2, 3}, true, 4}};
    QTest::newRow("a list that grows shows at the next change")
        << QList<Step>{{1, {0, 1}, true, 2}, {3, {0, 1}, false, 2}, {3, {0, 1, 2}, true, 4}};
    QTest::newRow("gaps keep their places") << QList<Step>{{5, {0, 1, 4, 5}, true, 6}};
    QTest::newRow("no list: the highest listed + 1, never shrinking")
        << QList<Step>{{-1, {0, 1}, true, 2}, {-1, {0}, true, 2}, {-1, {0, 1, 2}, true, 3}};
    QTest::newRow("a list that appears is taken")
        << QList<Step>{{-1, {0}, true, 1}, {3, {0}, true, 4}, {3, {0}, false, 4}};
    QTest::newRow("a list that breaks falls back")
        << QList<Step>{{2, {0, 1, 2}, true, 3}, {-1, {0}, true, 3}, {-1, {0}, true, 3}};
    QTest::newRow("a processor just past the list") << QList<Step>{{0, {0, 1}, true, 1}};
}

// Drives the set the way a reading does: the present list if it is
// wanted, then the count, then the reading taken.
void TestKyProcessorSet::sequences()
{
    QFETCH(QList<Step>, steps);
    ProcessorSet set;
    int i = 0;
    for (const Step &step : steps) {
        std::vector<unsigned> listing(step.listed.begin(), step.listed.end());
        const unsigned highest = *std::max_element(listing.begin(), listing.end());
        const bool wants = set.wantsPresent(listing);
        QVERIFY2(wants == step.rereads, qPrintable(QStringLiteral("reading %1").arg(i)));
        if (wants)
            set.presentRead(step.presentHighest >= 0, unsigned(step.presentHighest));
        QVERIFY2(set.count(highest) == step.count,
                 qPrintable(QStringLiteral("reading %1: count %2").arg(i).arg(set.count(highest))));
        set.textSeen(highest);
        set.readingTaken(listing);
        ++i;
    }
}

// Two layers, two machines: each reads its own, and neither disturbs the
// process-wide one.
void TestKyProcessorSet::layersOfTheirOwn()
{
    KyFixtureMachine one, three;
    one.makeMachine(1);
    three.makeMachine(3);
    SystemLayer a(QFile::encodeName(one.procRoot()).constData(), QFile::encodeName(one.sysRoot()).constData());
    SystemLayer b(QFile::encodeName(three.procRoot()).constData(), QFile::encodeName(three.sysRoot()).constData());
    for (int round = 0; round < 2; ++round) {
        for (SystemLayer *layer : {&a, &b}) {
            natural_t count = 0;
            processor_info_array_t info = nullptr;
            mach_msg_type_number_t elements = 0;
            QCOMPARE(layer->readTicks(&count, &info, &elements), KERN_SUCCESS);
            QCOMPARE(count, natural_t(layer == &a ? 1 : 3));
            QCOMPARE(elements, count * 4);
            QCOMPARE(reinterpret_cast<natural_t *>(info)[0], natural_t(100));
            QCOMPARE(layer->releaseTicks(reinterpret_cast<natural_t *>(info)), KERN_SUCCESS);
        }
    }
    unsigned n = 0;
    QVERIFY(b.processorCount(&n));
    QCOMPARE(n, 3u);
    QCOMPARE(QByteArray(KyProcRoot()), QByteArray("/proc"));
}

QTEST_GUILESS_MAIN(TestKyProcessorSet)
#include "tst_kyprocessorset.moc"
