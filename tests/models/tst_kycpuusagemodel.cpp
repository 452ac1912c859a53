// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The item model against the panel on the same fixture machine: the same
// fractions, splits, offline rule and total text after every refresh; and
// its timer, which a stopped model leaves alone.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "kycellreading_p.h"
#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycpuusagemodel.h"
#include "kyfixturemachine.h"

namespace {

using Cpu = KyFixtureMachine::Cpu;

// Advances every processor by "user/system/idle/nice" ticks; processors are
// separated by blanks, e.g. "30/10/60/0 0/0/0/0". A "-" leaves that
// processor and all after it out of /proc/stat. A first word
// "present=<list>" writes sysfs' present list first. Returns the lines to
// write.
QList<Cpu> advance(const KyFixtureMachine &machine, QList<Cpu> &cpus, const QString &step)
{
    QStringList parts = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().startsWith(QLatin1String("present=")))
        machine.setPresent(parts.takeFirst().mid(8).toLatin1());
    for (int i = 0; i < cpus.size() && i < parts.size(); ++i) {
        if (parts.at(i) == QLatin1String("-"))
            return cpus.mid(0, i);
        const QStringList t = parts.at(i).split(QLatin1Char('/'));
        cpus[i].user += t.value(0).toULongLong();
        cpus[i].system += t.value(1).toULongLong();
        cpus[i].idle += t.value(2).toULongLong();
        cpus[i].nice += t.value(3).toULongLong();
    }
    return cpus;
}

} // namespace

class TestKyCpuUsageModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsPanel_data();
    void sameAsPanel();
    void clockText();
    void history_data();
    void history();
    void timer();
};

void TestKyCpuUsageModel::sameAsPanel_data()
{
    QTest::addColumn<int>("cpuCount");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("lastTotal");
    QTest::addColumn<int>("fed"); // rows the last refresh fed

    QTest::newRow("splits") << 3 << QStringList{QStringLiteral("30/10/60/0 80/0/20/0 0/0/100/0")}
                            << QStringLiteral("CPU:40.00%") << 3;
    QTest::newRow("nice and two refreshes")
        << 2 << QStringList{QStringLiteral("10/10/70/10 50/0/50/0"), QStringLiteral("25/25/25/25 1/2/3/4")}
        << QStringLiteral("CPU:72.50%") << 2;
    QTest::newRow("one offline: grey, left out of the total")
        << 3 << QStringList{QStringLiteral("50/0/50/0 0/0/0/0 100/0/0/0")} << QStringLiteral("CPU:75.00%") << 3;
    // Nobody ran: the interval was too short to tell, each row keeps its
    // online state and the total reads 0.
    QTest::newRow("none ran keeps what was known")
        << 2 << QStringList{QStringLiteral("50/0/50/0 0/0/0/0"), QStringLiteral("0/0/0/0 0/0/0/0")}
        << QStringLiteral("CPU: 0.00%") << 2;
    // Processors still present but missing from /proc/stat gain no ticks.
    QTest::newRow("missing from /proc/stat") << 3 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0 10/0/90/0"),
                                                                  QStringLiteral("30/0/70/0 -")}
                                             << QStringLiteral("CPU:30.00%") << 3;
    // Fewer processors present than rows (two unplugged): the rows left
    // unfed read offline with nothing busy, as the panel's cells do.
    QTest::newRow("unfed rows") << 3 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0 10/0/90/0"),
                                                     QStringLiteral("present=0 30/0/70/0 -")}
                                << QStringLiteral("CPU:30.00%") << 1;
    QTest::newRow("all busy") << 2 << QStringList{QStringLiteral("60/40/0/0 0/100/0/0")}
                              << QStringLiteral("CPU:100.00%") << 2;
}

void TestKyCpuUsageModel::sameAsPanel()
{
    QFETCH(int, cpuCount);
    QFETCH(QStringList, steps);
    QFETCH(QString, lastTotal);

    KyFixtureMachine machine;
    machine.makeMachine(cpuCount);
    QList<Cpu> cpus;
    for (int i = 0; i < cpuCount; ++i)
        cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    machine.use();

    KyCpuInfoWnd panel;
    KyCpuUsageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRunning(false);
    QCOMPARE(model.rowCount(), cpuCount);
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), cpuCount);

    QSignalSpy panelTotals(&panel, &KyCpuInfoWnd::totleCpuUsage);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy refreshed(&model, &KyCpuUsageModel::refreshed);
    for (const QString &step : steps) {
        machine.setStat(advance(machine, cpus, step));
        panel.showCpuUsage();
        model.refresh();

        QCOMPARE(model.total(), panelTotals.last().at(0).toString());
        for (int i = 0; i < cpuCount; ++i) {
            const kymeter::CellReading *r = kymeter::cellReading(cells.at(i));
            QVERIFY(r);
            const QModelIndex row = model.index(i);
            QCOMPARE(row.data(KyCpuUsageModel::CpuRole).toInt(), r->cpu);
            QCOMPARE(row.data(KyCpuUsageModel::BusyRole).toFloat(), r->busy);
            QCOMPARE(row.data(KyCpuUsageModel::UserRole).toDouble(), r->user);
            QCOMPARE(row.data(KyCpuUsageModel::SystemRole).toDouble(), r->system);
            QCOMPARE(row.data(KyCpuUsageModel::NiceRole).toDouble(), r->nice);
            QCOMPARE(row.data(KyCpuUsageModel::OnlineRole).toBool(), r->online);
            // An unfed cell keeps its frozen graph in its last colours.
            if (i < model.fedRows()) {
                QCOMPARE(row.data(KyCpuUsageModel::OnlineRole).toBool(), cells.at(i)->isActive());
            } else {
                QVERIFY(!row.data(KyCpuUsageModel::OnlineRole).toBool());
                QCOMPARE(row.data(KyCpuUsageModel::BusyRole).toDouble(), 0.0);
            }
        }
    }
    QCOMPARE(model.total(), lastTotal);
    QTEST(model.fedRows(), "fed");
    QCOMPARE(refreshed.size(), steps.size());
    // One change for all rows per refresh, not one per row.
    QCOMPARE(changed.size(), steps.size());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.last().at(1).toModelIndex().row(), cpuCount - 1);
}

void TestKyCpuUsageModel::clockText()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"), "2450000\n");
    machine.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq"), "800000\n");
    machine.use();
    KyCpuUsageModel model;
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.value(KyCpuUsageModel::ClockRole), QByteArray("clockText"));
    QCOMPARE(names.value(KyCpuUsageModel::BusyRole), QByteArray("busy"));
    model.setRunning(false);
    // data() reads no file: the first question gets no text, and the next
    // refresh reads every online row's clock.
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QString());
    machine.write(QStringLiteral("proc/cpuinfo"), "processor : 2\n");
    auto tick = [&](quint64 t) {
        machine.setStat({{0, 100 + t, 0, 100, 1000 + t, 0, 0, 0, 0}, {1, 100 + t, 0, 100, 1000 + t, 0, 0, 0, 0},
                         {2, 100 + t, 0, 100, 1000 + t, 0, 0, 0, 0}});
    };
    tick(50);
    model.refresh();
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("2.45 GHz"));
    QCOMPARE(model.index(1).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("800 MHz"));
    // Nothing to read for the third: no text rather than a made-up figure.
    QCOMPARE(model.index(2).data(KyCpuUsageModel::ClockRole).toString(), QString());

    // The clock moves: the text is the last refresh's, not the file's now.
    machine.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"), "3100000\n");
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("2.45 GHz"));
    tick(100);
    model.refresh();
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("3.10 GHz"));

    // A refresh after nobody asked reads no clock and keeps no old text.
    tick(150);
    model.refresh();
    tick(200);
    model.refresh();
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QString());
    tick(250);
    model.refresh();
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("3.10 GHz"));

    // The second goes offline (no ticks in the interval): no clock, as its
    // cell's hover text has none, though the kernel still gives a figure.
    machine.setStat({{0, 400, 0, 100, 1300, 0, 0, 0, 0}, {1, 350, 0, 100, 1250, 0, 0, 0, 0},
                     {2, 400, 0, 100, 1300, 0, 0, 0, 0}});
    model.refresh();
    QVERIFY(!model.index(1).data(KyCpuUsageModel::OnlineRole).toBool());
    QCOMPARE(model.index(1).data(KyCpuUsageModel::ClockRole).toString(), QString());
    QCOMPARE(model.index(0).data(KyCpuUsageModel::ClockRole).toString(), QStringLiteral("3.10 GHz"));
}

void TestKyCpuUsageModel::history_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<float>>("first");  // row 0's history after the steps
    QTest::addColumn<QList<float>>("second"); // row 1's

    QTest::newRow("oldest first") << 64 << QStringList{QStringLiteral("50/0/50/0 10/0/90/0"), QStringLiteral("100/0/0/0 0/0/100/0")}
                                  << QList<float>{0.5f, 1.0f} << QList<float>{0.1f, 0.0f};
    QTest::newRow("the oldest go")
        << 2
        << QStringList{QStringLiteral("10/0/90/0 0/0/100/0"), QStringLiteral("20/0/80/0 0/0/100/0"),
                       QStringLiteral("30/0/70/0 0/0/100/0")}
        << QList<float>{0.2f, 0.3f} << QList<float>{0.0f, 0.0f};
    // A processor without ticks is fed its 0, as its cell is.
    QTest::newRow("offline appends 0") << 64 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0"), QStringLiteral("50/0/50/0 0/0/0/0")}
                                       << QList<float>{0.5f, 0.5f} << QList<float>{0.2f, 0.0f};
    // A row the kernel stops reporting is fed nothing and keeps its past.
    QTest::newRow("unfed appends nothing")
        << 64 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0"), QStringLiteral("present=0 30/0/70/0 -")}
        << QList<float>{0.5f, 0.3f} << QList<float>{0.2f};
    QTest::newRow("failed sample appends nothing")
        << 64 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0"), QStringLiteral("fail")}
        << QList<float>{0.5f} << QList<float>{0.2f};
    QTest::newRow("none kept") << 0 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0")} << QList<float>{}
                               << QList<float>{};
}

void TestKyCpuUsageModel::history()
{
    QFETCH(int, length);
    QFETCH(QStringList, steps);

    KyFixtureMachine machine;
    machine.makeMachine(2);
    QList<Cpu> cpus{Cpu{0, 100, 0, 100, 1000, 0, 0, 0, 0}, Cpu{1, 100, 0, 100, 1000, 0, 0, 0, 0}};
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    QCOMPARE(model.historyLength(), 64);
    QSignalSpy lengthChanged(&model, &KyCpuUsageModel::historyLengthChanged);
    model.setHistoryLength(length);
    QCOMPARE(lengthChanged.size(), length == 64 ? 0 : 1);
    for (const QString &step : steps) {
        if (step == QLatin1String("fail"))
            machine.write(QStringLiteral("proc/stat"), QByteArray());
        else
            machine.setStat(advance(machine, cpus, step));
        model.refresh();
    }
    QTEST(model.history(0), "first");
    QTEST(model.history(1), "second");
    QVERIFY(model.history(2).isEmpty());
    QVERIFY(model.history(-1).isEmpty());

    // QML sees the same list under "history".
    QCOMPARE(model.roleNames().value(KyCpuUsageModel::HistoryRole), QByteArray("history"));
    const QVariantList shown = model.index(0).data(KyCpuUsageModel::HistoryRole).toList();
    QCOMPARE(shown.size(), model.history(0).size());
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(shown.at(i).toFloat(), model.history(0).at(i));

    // Lowering the length drops the oldest at once.
    const QList<float> before = model.history(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setHistoryLength(1);
    QCOMPARE(model.history(0), before.mid(qMax(0, int(before.size()) - 1)));
    QCOMPARE(changed.size(), length == 1 ? 0 : 1);
    model.setHistoryLength(-5);
    QCOMPARE(model.historyLength(), 0);
    QVERIFY(model.history(0).isEmpty());
}

void TestKyCpuUsageModel::timer()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.use();
    KyCpuUsageModel model;
    QVERIFY(model.isRunning());
    QCOMPARE(model.interval(), 1000);
    QCOMPARE(model.total(), QString());

    QSignalSpy refreshed(&model, &KyCpuUsageModel::refreshed);
    QSignalSpy intervalChanged(&model, &KyCpuUsageModel::intervalChanged);
    QSignalSpy runningChanged(&model, &KyCpuUsageModel::runningChanged);
    model.setInterval(20);
    QCOMPARE(intervalChanged.size(), 1);
    QVERIFY(refreshed.wait(2000));
    QVERIFY(!model.total().isEmpty());

    // Stopped, it takes no samples and no timer event wakes it.
    model.setRunning(false);
    QCOMPARE(runningChanged.size(), 1);
    const int before = int(refreshed.size());
    QTest::qWait(100);
    QCOMPARE(int(refreshed.size()), before);
    model.setRunning(false);
    QCOMPARE(runningChanged.size(), 1);
    model.setRunning(true);
    QVERIFY(refreshed.wait(2000));
    QCOMPARE(runningChanged.size(), 2);

    model.setInterval(0);
    QCOMPARE(model.interval(), 1);
}

QTEST_MAIN(TestKyCpuUsageModel)
#include "tst_kycpuusagemodel.moc"
