// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The refresh rules, through the item model on fixture machines: the busy
// fractions and splits, the offline rule, unfed rows, the total and its
// text, the clock text, the history and the mode shares; and the model's
// timer, which a stopped model leaves alone.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>

#include <clocale>
#include <cstdio>
#include <memory>

#include "kybusytasks_p.h"
#include "kycpuinfoex.h"
#include "kycpuusagemodel.h"
#include "kycpuusagemodel_p.h"
#include "kyfixturemachine.h"
#include "kylocalehelper.h"
#include "kyrealcgroup.h"
#include "kyusagerefresh_p.h"
#include "kyusagetexts_p.h"

using Cpu = KyFixtureMachine::Cpu;

class TestKyCpuUsageModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void rules_data();
    void rules();
    void totalText_data();
    void totalText();
    void clockText();
    void history_data();
    void history();
    void modes_data();
    void modes();
    void modesOnlyWhenAsked();
    void modesHistory();
    void busiestTasksAndHeat();
    void timer();
    void scope_data();
    void scope();
    void scopeFollowsAffinity();
    void quotaTexts_data();
    void quotaTexts();
    void quotaLookDue_data();
    void quotaLookDue();
    void quota_data();
    void quota();
    void realCgroup();

private:
    QLocale m_defaultLocale;
};

void TestKyCpuUsageModel::cleanup()
{
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(m_defaultLocale);
}

void TestKyCpuUsageModel::rules_data()
{
    QTest::addColumn<int>("cpuCount");   // processors present, cpu0..
    QTest::addColumn<QList<int>>("hidden"); // never in /proc/stat (SMT off)
    QTest::addColumn<int>("cachedCount"); // rows, as a count cached earlier says; 0: counted
    QTest::addColumn<QStringList>("steps"); // one refresh each; "empty", "malformed": a failed sample
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("fed");          // rows the last refresh fed
    QTest::addColumn<QString>("online");   // per row after the last refresh: 1 online, 0 not
    QTest::addColumn<QList<float>>("busy");
    QTest::addColumn<QList<double>>("user");

    const QList<int> none;
    // Every first refresh measures from the model's construction.
    QTest::newRow("splits") << 3 << none << 0 << QStringList{QStringLiteral("30/10/60/0 80/0/20/0 0/0/100/0")}
                            << QStringLiteral("CPU:40.00%") << 3 << "111" << QList<float>{0.4f, 0.8f, 0.0f}
                            << QList<double>{0.3, 0.8, 0.0};
    QTest::newRow("nice and two refreshes")
        << 2 << none << 0 << QStringList{QStringLiteral("10/10/70/10 50/0/50/0"), QStringLiteral("25/25/25/25 1/2/3/4")}
        << QStringLiteral("CPU:72.50%") << 2 << "11" << QList<float>{0.75f, 0.7f} << QList<double>{0.25, 0.1};
    QTest::newRow("all busy") << 2 << none << 0 << QStringList{QStringLiteral("60/40/0/0 0/100/0/0")}
                              << QStringLiteral("CPU:100.00%") << 2 << "11" << QList<float>{1.0f, 1.0f}
                              << QList<double>{0.6, 0.0};
    // A processor that gained no ticks is offline: 0, left out of the total.
    QTest::newRow("one offline") << 3 << none << 0 << QStringList{QStringLiteral("50/0/50/0 0/0/0/0 100/0/0/0")}
                                 << QStringLiteral("CPU:75.00%") << 3 << "101" << QList<float>{0.5f, 0.0f, 1.0f}
                                 << QList<double>{0.5, 0.0, 1.0};
    // Gone from /proc/stat and back, measured from its return.
    QTest::newRow("gone and back")
        << 4 << none << 0
        << QStringList{QStringLiteral("100/0/0/0 0/0/100/0 0/0/100/0 0/0/100/0"),
                       QStringLiteral("100/0/0/0 x 0/0/100/0 0/0/100/0")}
        << QStringLiteral("CPU:33.33%") << 4 << "1011" << QList<float>{1, 0, 0, 0} << QList<double>{1, 0, 0, 0};
    QTest::newRow("back") << 4 << none << 0
                          << QStringList{QStringLiteral("100/0/0/0 0/0/100/0 0/0/100/0 0/0/100/0"),
                                         QStringLiteral("100/0/0/0 x 0/0/100/0 0/0/100/0"),
                                         QStringLiteral("100/0/0/0 x 0/0/100/0 0/0/100/0"),
                                         QStringLiteral("100/0/0/0 0/0/100/0 0/0/100/0 0/0/100/0")}
                          << QStringLiteral("CPU:25.00%") << 4 << "1111" << QList<float>{1, 0, 0, 0}
                          << QList<double>{1, 0, 0, 0};
    // SMT off: threads 1 and 3 present but never listed. Both online
    // threads busy is 100 %, as every other tool says.
    QTest::newRow("SMT off") << 4 << QList<int>{1, 3} << 0 << QStringList{QStringLiteral("100/0/0/0 x 100/0/0/0 x")}
                             << QStringLiteral("CPU:100.00%") << 4 << "1010" << QList<float>{1, 0, 1, 0}
                             << QList<double>{1, 0, 1, 0};
    // No processor ran at all: too short to tell, each row keeps its
    // online state and the total reads 0.
    QTest::newRow("none ran keeps what was known")
        << 3 << none << 0
        << QStringList{QStringLiteral("0/0/100/0 0/0/0/0 100/0/0/0"), QStringLiteral("0/0/0/0 0/0/0/0 0/0/0/0"),
                       QStringLiteral("0/0/0/0 0/0/0/0 0/0/0/0")}
        << QStringLiteral("CPU: 0.00%") << 3 << "101" << QList<float>{0, 0, 0} << QList<double>{0, 0, 0};
    // Still present but missing from /proc/stat: no ticks, offline.
    QTest::newRow("missing from /proc/stat")
        << 3 << none << 0
        << QStringList{QStringLiteral("50/0/50/0 20/0/80/0 10/0/90/0"), QStringLiteral("30/0/70/0 -")}
        << QStringLiteral("CPU:30.00%") << 3 << "100" << QList<float>{0.3f, 0, 0} << QList<double>{0.3, 0, 0};
    // Fewer processors present than rows (two unplugged): the rows left
    // unfed read offline with nothing busy.
    QTest::newRow("unfed rows")
        << 3 << none << 0
        << QStringList{QStringLiteral("50/0/50/0 20/0/80/0 10/0/90/0"), QStringLiteral("present=0 30/0/70/0 -")}
        << QStringLiteral("CPU:30.00%") << 1 << "100" << QList<float>{0.3f, 0, 0} << QList<double>{0.3, 0, 0};
    // A failed sample feeds no row; the next good one measures from the
    // last good one.
    QTest::newRow("empty /proc/stat") << 2 << none << 0 << QStringList{QStringLiteral("50/0/50/0 50/0/50/0"), QStringLiteral("empty")}
                                      << QStringLiteral("CPU: 0.00%") << 0 << "00" << QList<float>{0, 0}
                                      << QList<double>{0, 0};
    QTest::newRow("malformed /proc/stat") << 2 << none << 0 << QStringList{QStringLiteral("malformed")}
                                          << QStringLiteral("CPU: 0.00%") << 0 << "00" << QList<float>{0, 0}
                                          << QList<double>{0, 0};
    QTest::newRow("reads again") << 2 << none << 0
                                 << QStringList{QStringLiteral("empty"), QStringLiteral("100/0/0/0 100/0/0/0")}
                                 << QStringLiteral("CPU:100.00%") << 2 << "11" << QList<float>{1, 1}
                                 << QList<double>{1, 1};
    // A count cached earlier that no longer matches: the total is the mean
    // over the processors that ran either way, never above 100 %.
    QTest::newRow("more rows than processors")
        << 4 << none << 6 << QStringList{QStringLiteral("100/0/0/0 100/0/0/0 100/0/0/0 100/0/0/0")}
        << QStringLiteral("CPU:100.00%") << 4 << "111100" << QList<float>{1, 1, 1, 1, 0, 0}
        << QList<double>{1, 1, 1, 1, 0, 0};
    QTest::newRow("fewer rows than processors")
        << 4 << none << 2 << QStringList{QStringLiteral("100/0/0/0 100/0/0/0 100/0/0/0 100/0/0/0")}
        << QStringLiteral("CPU:100.00%") << 2 << "11" << QList<float>{1, 1} << QList<double>{1, 1};
}

void TestKyCpuUsageModel::rules()
{
    QFETCH(int, cpuCount);
    QFETCH(QList<int>, hidden);
    QFETCH(int, cachedCount);
    QFETCH(QStringList, steps);
    QFETCH(QString, online);
    QFETCH(QList<float>, busy);
    QFETCH(QList<double>, user);

    KyFixtureMachine machine;
    machine.makeMachine(cpuCount);
    QList<Cpu> cpus, listed;
    for (int i = 0; i < cpuCount; ++i) {
        cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        if (!hidden.contains(i))
            listed.append(cpus.last());
    }
    machine.setStat(listed);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = cachedCount;

    KyCpuUsageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRunning(false);
    const int rows = cachedCount ? cachedCount : cpuCount;
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.count(), rows);
    QCOMPARE(model.total(), QString());
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(model.index(i).data(KyCpuUsageModel::OnlineRole).toBool(), true);
        QCOMPARE(model.index(i).data(KyCpuUsageModel::BusyRole).toDouble(), 0.0);
    }

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy refreshed(&model, &KyCpuUsageModel::refreshed);
    for (const QString &step : steps) {
        if (step == QLatin1String("empty"))
            machine.write(QStringLiteral("proc/stat"), QByteArray());
        else if (step == QLatin1String("malformed"))
            machine.write(QStringLiteral("proc/stat"), "cpu0 this is not a stat file\n");
        else
            machine.setStat(machine.advance(cpus, step));
        model.refresh();
    }
    QTEST(model.total(), "total");
    QTEST(model.fedRows(), "fed");
    QVERIFY(qAbs(model.totalPercent() - model.total().mid(4).chopped(1).toDouble()) <= 0.005);
    QCOMPARE(online.size(), rows);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex row = model.index(i);
        QCOMPARE(row.data(KyCpuUsageModel::CpuRole).toInt(), i);
        QCOMPARE(row.data(KyCpuUsageModel::OnlineRole).toBool(), online.at(i) == QLatin1Char('1'));
        QCOMPARE(row.data(KyCpuUsageModel::BusyRole).toFloat(), busy.at(i));
        QCOMPARE(row.data(Qt::DisplayRole).toFloat(), busy.at(i));
        QCOMPARE(row.data(KyCpuUsageModel::UserRole).toDouble(), user.at(i));
        const double rest = row.data(KyCpuUsageModel::SystemRole).toDouble()
                            + row.data(KyCpuUsageModel::NiceRole).toDouble();
        QVERIFY2(qAbs(rest - (double(busy.at(i)) - user.at(i))) < 1e-6, qPrintable(QString::number(i)));
    }
    QCOMPARE(refreshed.size(), steps.size());
    // One change for all rows per refresh, not one per row.
    QCOMPARE(changed.size(), steps.size());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.last().at(1).toModelIndex().row(), rows - 1);
}

void TestKyCpuUsageModel::totalText_data()
{
    QTest::addColumn<quint64>("busy");
    QTest::addColumn<quint64>("idle");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << quint64(0) << quint64(1000) << false << "CPU: 0.00%";
    QTest::newRow("7.5") << quint64(75) << quint64(925) << false << "CPU: 7.50%";
    QTest::newRow("45.678") << quint64(45678) << quint64(54322) << false << "CPU:45.68%";
    QTest::newRow("100") << quint64(1000) << quint64(0) << false << "CPU:100.00%";
    QTest::newRow("7.5 decimal comma") << quint64(75) << quint64(925) << true << "CPU: 7.50%";
    QTest::newRow("45.678 decimal comma") << quint64(45678) << quint64(54322) << true << "CPU:45.68%";
}

// The total as text: two decimals in a field of at least five, a full
// stop in every locale.
void TestKyCpuUsageModel::totalText()
{
    QFETCH(quint64, busy);
    QFETCH(quint64, idle);
    QFETCH(bool, decimalComma);

    std::unique_ptr<KyGermanNumericLocale> german;
    if (decimalComma) {
        german.reset(new KyGermanNumericLocale);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        if (!german->active() || qstrcmp(probe, "0,5") != 0)
            QSKIP("no de_DE.UTF-8 locale here and none could be generated with localedef");
        QLocale::setDefault(QLocale(QLocale::German));
    }

    KyFixtureMachine machine;
    machine.makeMachine(4);
    QList<Cpu> cpus;
    for (int i = 0; i < 4; ++i)
        cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    for (Cpu &cpu : cpus) {
        cpu.user += busy;
        cpu.idle += idle;
    }
    machine.setStat(cpus);
    model.refresh();
    QTEST(model.total(), "text");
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
            machine.setStat(machine.advance(cpus, step));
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

void TestKyCpuUsageModel::modes_data()
{
    QTest::addColumn<QString>("kernel"); // a committed one-processor sequence
    QTest::addColumn<QList<double>>("shares");
    // Each interval: user +30, nice +10, system +20, idle +100, iowait +20,
    // irq +10, softirq +10, steal +50, as far as the kernel prints them.
    QTest::newRow("eight columns") << "seq-modes-2.6.11" << QList<double>{0.12, 0.04, 0.08, 0.08, 0.04, 0.04, 0.2};
    QTest::newRow("guest inside user") << "seq-modes-guest" << QList<double>{0.12, 0.04, 0.08, 0.08, 0.04, 0.04, 0.2};
    QTest::newRow("no steal") << "seq-modes-2.6.0" << QList<double>{0.15, 0.05, 0.1, 0.1, 0.05, 0.05};
    QTest::newRow("a 2.4 kernel") << "seq-modes-2.4" << QList<double>{0.1875, 0.0625, 0.125};
}

// The "modes" role: the kernel's modes without idle, in the order a
// stacked cell draws them, over the interval of the row's busy fraction.
void TestKyCpuUsageModel::modes()
{
    QFETCH(QString, kernel);
    QFETCH(QList<double>, shares);

    KyFixtureMachine machine;
    machine.makeMachine(1);
    machine.writeFixture(QStringLiteral("stats/%1/stat.0").arg(kernel), QStringLiteral("proc/stat"));
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    QCOMPARE(model.roleNames().value(KyCpuUsageModel::ModesRole), QByteArray("modes"));
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(KyCpuUsageModel::ModesRole).toList(), QVariantList());
    machine.writeFixture(QStringLiteral("stats/%1/stat.1").arg(kernel), QStringLiteral("proc/stat"));
    model.refresh();

    const QVariantList shown = row.data(KyCpuUsageModel::ModesRole).toList();
    QCOMPARE(shown.size(), shares.size());
    double sum = 0.0;
    for (int m = 0; m < shown.size(); ++m) {
        QVERIFY2(qAbs(shown.at(m).toDouble() - shares.at(m)) < 1e-9, qPrintable(QString::number(m)));
        sum += shown.at(m).toDouble();
    }
    // The busy fraction is their sum less iowait, which it counts as idle.
    const double iowait = shares.size() > 3 ? shares.at(3) : 0.0;
    QVERIFY(qAbs(sum - iowait - row.data(KyCpuUsageModel::BusyRole).toDouble()) < 1e-6);
}

// The shares are read once a refresh and only when a view asked since the
// refresh before, like the clock; rows the refresh did not feed have none,
// an offline one has zeros.
void TestKyCpuUsageModel::modesOnlyWhenAsked()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    QList<Cpu> cpus = KyFixtureMachine::plainCpus(3);
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    const auto modes = [&](int row) {
        QList<double> out;
        for (const QVariant &v : model.index(row).data(KyCpuUsageModel::ModesRole).toList())
            out.append(v.toDouble());
        return out;
    };
    // cpu0 runs user and waits on I/O, cpu1 stands still (offline), cpu2
    // runs system and has time stolen.
    const auto tick = [&]() {
        cpus[0].user += 30;
        cpus[0].iowait += 20;
        cpus[0].idle += 50;
        cpus[2].system += 10;
        cpus[2].steal += 40;
        cpus[2].idle += 50;
        machine.setStat(cpus);
    };

    // Nobody asked yet: nothing read.
    tick();
    model.refresh();
    QCOMPARE(modes(0), QList<double>());
    tick();
    model.refresh();
    QCOMPARE(modes(0), (QList<double>{0.3, 0, 0, 0.2, 0, 0, 0}));
    QCOMPARE(modes(1), (QList<double>{0, 0, 0, 0, 0, 0, 0}));
    QVERIFY(!model.index(1).data(KyCpuUsageModel::OnlineRole).toBool());
    QCOMPARE(modes(2), (QList<double>{0, 0, 0.1, 0, 0, 0, 0.4}));

    // A refresh after nobody asked reads none and keeps none.
    tick();
    model.refresh();
    tick();
    model.refresh();
    QVERIFY(KyCpuUsageModelPrivate::get(&model)->modes.empty());
    QCOMPARE(modes(0), QList<double>());
    tick();
    model.refresh();
    QCOMPARE(modes(0), (QList<double>{0.3, 0, 0, 0.2, 0, 0, 0}));

    // Two processors unplugged: their rows are not fed and have none.
    machine.setPresent("0");
    cpus[0].user += 10;
    cpus[0].idle += 90;
    machine.setStat({cpus[0]});
    model.refresh();
    QCOMPARE(model.fedRows(), 1);
    QCOMPARE(modes(0), (QList<double>{0.1, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(modes(1), QList<double>());
    QCOMPARE(modes(2), QList<double>());

    // A failed sample feeds no row.
    machine.write(QStringLiteral("proc/stat"), QByteArray());
    model.refresh();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(modes(i), QList<double>());
}

// Each row's mode shares beside its history: kept only while asked,
// aligned with the history's newest samples, trimmed with it, and left
// alone by a refresh that feeds no row (or not that row).
void TestKyCpuUsageModel::modesHistory()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    QList<Cpu> cpus = KyFixtureMachine::plainCpus(2);
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    model.setHistoryLength(3);
    // cpu0 runs user and waits on I/O, cpu1 runs system and has time
    // stolen; `user` ticks of cpu0's 100 are its user share.
    const auto refresh = [&](quint64 user = 30) {
        cpus[0].user += user;
        cpus[0].iowait += 20;
        cpus[0].idle += 80 - user;
        cpus[1].system += 10;
        cpus[1].steal += 40;
        cpus[1].idle += 50;
        machine.setStat(cpus);
        model.refresh();
    };
    using Shares = QList<QList<float>>;
    const auto cpu0 = [](float user) { return QList<float>{user, 0, 0, 0.2f, 0, 0, 0}; };
    const QList<float> cpu1{0, 0, 0.1f, 0, 0, 0, 0.4f};
    const KyCpuUsageModelPrivate *d = KyCpuUsageModelPrivate::get(&model);
    const auto kept = [&] {
        for (const Shares &h : d->modeHistories)
            if (!h.isEmpty())
                return true;
        return false;
    };

    // Nobody asked: no mode read, none kept.
    refresh();
    refresh();
    QVERIFY(d->modes.empty());
    QVERIFY(!kept());
    QCOMPARE(model.modesHistory(0), Shares());
    // Asked: the next refresh keeps them, for the newest sample only.
    refresh(10);
    QCOMPARE(model.history(0).size(), 3);
    QCOMPARE(model.modesHistory(0), Shares{cpu0(0.1f)});
    QCOMPARE(model.modesHistory(1), Shares{cpu1});
    QCOMPARE(model.modesHistory(2), Shares());
    // Trimmed to the history's length.
    for (float user : {0.2f, 0.3f, 0.4f}) {
        refresh(quint64(user * 100 + 0.5f));
        model.modesHistory(0);
    }
    QCOMPARE(model.modesHistory(0), (Shares{cpu0(0.2f), cpu0(0.3f), cpu0(0.4f)}));
    model.setHistoryLength(2);
    QCOMPARE(model.modesHistory(0), (Shares{cpu0(0.3f), cpu0(0.4f)}));

    // An unplugged processor's row is not fed and keeps its mode history
    // with its history; a failed sample feeds no row and keeps the
    // question for the next refresh.
    machine.setPresent("0");
    cpus[0].user += 50;
    cpus[0].idle += 50;
    machine.setStat({cpus[0]});
    model.refresh();
    QCOMPARE(model.modesHistory(0), (Shares{cpu0(0.4f), QList<float>{0.5f, 0, 0, 0, 0, 0, 0}}));
    QCOMPARE(model.modesHistory(1), (Shares{cpu1, cpu1}));
    machine.write(QStringLiteral("proc/stat"), QByteArray());
    model.refresh();
    QCOMPARE(model.fedRows(), 0);
    machine.setPresent("0-1");
    refresh(10);
    QCOMPARE(model.modesHistory(0).size(), 2);
    QCOMPARE(model.modesHistory(0).last(), cpu0(0.1f));

    // The refresh after the last question keeps them still; the one
    // after it, which nobody asked for, drops them all.
    refresh();
    QVERIFY(kept());
    refresh();
    QVERIFY(!kept());
    QCOMPARE(model.history(0).size(), 2);
}

// A fixture machine with tasks and a coretemp chip. Nobody asks: no walk.
// The first question makes the next refresh look once (the temperature, no
// tasks yet), the next the second look, which names the three busiest on
// each processor with their share of its ticks. data() itself never walks,
// a refresh nobody asked before walks not and keeps nothing, and the watch
// goes once its idle time passed without a look. The hover text built from
// the same look is the tooltip's.
void TestKyCpuUsageModel::busiestTasksAndHeat()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.writeCoretemp({52000, 61500, 40000});
    machine.writeBusyTasks(1000, 500, 10);
    QList<Cpu> cpus = KyFixtureMachine::plainCpus(3);
    // cpu0 and cpu1 count 100 ticks an interval, cpu2 stands still (offline).
    const auto tick = [&]() { machine.tickBusyTasksCpus(cpus); };
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.value(KyCpuUsageModel::BusiestTasksRole), QByteArray("busiestTasks"));
    QCOMPARE(names.value(KyCpuUsageModel::TemperatureRole), QByteArray("temperature"));
    const auto top = [&](int row) {
        QStringList out;
        for (const QVariant &v : model.index(row).data(KyCpuUsageModel::BusiestTasksRole).toList()) {
            const QVariantMap task = v.toMap();
            out << task.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                       + QString::number(task.value(QStringLiteral("share")).toDouble());
        }
        return out;
    };
    const auto heat = [&](int row) { return model.index(row).data(KyCpuUsageModel::TemperatureRole); };

    // Views asking for the other roles cost no walk.
    const std::uint64_t walks = kysys::busyTaskWalks();
    for (int i = 0; i < 3; ++i) {
        for (int role : {int(KyCpuUsageModel::BusyRole), int(KyCpuUsageModel::ClockRole),
                         int(KyCpuUsageModel::ModesRole), int(KyCpuUsageModel::HistoryRole)})
            model.index(1).data(role);
        tick();
        model.refresh();
    }
    QCOMPARE(kysys::busyTaskWalks(), walks);
    QVERIFY(!KyCpuUsageModelPrivate::get(&model)->watch);

    // The first question: nothing yet, and no walk from data().
    QVERIFY(!heat(1).isValid());
    QCOMPARE(top(1), QStringList());
    QCOMPARE(kysys::busyTaskWalks(), walks);
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 1);
    QCOMPARE(heat(0).toDouble(), 52.0);
    QCOMPARE(heat(1).toDouble(), 61.5);
    QCOMPARE(top(1), QStringList());
    // Offline: no temperature, as its cell's text has none.
    QVERIFY(!heat(2).isValid());

    // Over the next interval cpu1 counts 100 ticks; make, cc1plus and sshd
    // use 50, 25 and 5 of them, and a task that started since, 15.
    machine.writeBusyTasks(1050, 525, 15);
    machine.writeTask(600, "new one", 15, 1, 9000);
    machine.writeCoretemp({52000, 70000, 40000});
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 2);
    QCOMPARE(top(1), (QStringList{QStringLiteral("make 0.5"), QStringLiteral("cc1plus 0.25"),
                                  QStringLiteral("new one 0.15")}));
    QCOMPARE(heat(1).toDouble(), 70.0);
    // The text a cell's tooltip gives, for the QML cells' descriptions.
    QCOMPARE(KyCpuUsageModelPrivate::hoverText(&model, 1),
             QStringLiteral("CPU 1: 100.0 %\nuser 90.0 %, system 10.0 %, nice 0.0 %\n70 °C\n"
                            "top: make 50 %, cc1plus 25 %, new one 15 %"));
    QCOMPARE(KyCpuUsageModelPrivate::hoverText(&model, 2), QStringLiteral("CPU 2: offline"));
    // Busy, but nobody of ours on it.
    QCOMPARE(top(0), QStringList());
    QCOMPARE(heat(0).toDouble(), 52.0);
    QCOMPARE(kysys::busyTaskWalks(), walks + 2);

    // A sensor that cannot be read: the look gives no temperature.
    machine.remove(QStringLiteral("sys/class/hwmon/hwmon0/temp3_input"));
    tick();
    model.refresh();
    QVERIFY(!heat(1).isValid());
    QVERIFY(heat(0).isValid());
    QCOMPARE(kysys::busyTaskWalks(), walks + 3);

    // Those questions make the next refresh look; one nobody asked before
    // walks not and keeps nothing.
    tick();
    model.refresh();
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 4);
    QVERIFY(!heat(0).isValid());
    QCOMPARE(top(1), QStringList());

    // Without a look for the watch's idle time it goes; the next question
    // starts afresh.
    KyCpuUsageModelPrivate *d = KyCpuUsageModelPrivate::get(&model);
    QVERIFY(d->watch);
    d->watchIdle.setInterval(50);
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 5);
    QTRY_VERIFY(!d->watch);
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 5);
    QCOMPARE(top(1), QStringList());
    machine.writeBusyTasks(1100, 550, 20);
    tick();
    model.refresh();
    QCOMPARE(kysys::busyTaskWalks(), walks + 6);
    QCOMPARE(top(1), QStringList());
    QCOMPARE(heat(0).toDouble(), 52.0);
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

void TestKyCpuUsageModel::scope_data()
{
    QTest::addColumn<QByteArray>("allowed"); // the status file's Cpus_allowed_list; empty: no such line
    QTest::addColumn<QByteArray>("online");
    QTest::addColumn<QList<int>>("cpus");    // each row's cpu role
    QTest::addColumn<QString>("total");

    // Six processors, busy 10 % to 60 % by number.
    QTest::newRow("taskset -c 3,5") << QByteArray("3,5") << QByteArray("0-5") << QList<int>{3, 5}
                                    << QStringLiteral("CPU:50.00%");
    QTest::newRow("all allowed") << QByteArray("0-5") << QByteArray("0-5") << QList<int>{0, 1, 2, 3, 4, 5}
                                 << QStringLiteral("CPU:35.00%");
    QTest::newRow("allowed one offline") << QByteArray("1-3") << QByteArray("0-1,3-5") << QList<int>{1, 3}
                                         << QStringLiteral("CPU:30.00%");
    // Beyond the counted processors: not the model's to show.
    QTest::newRow("beyond the count") << QByteArray("4-9") << QByteArray("0-9") << QList<int>{4, 5}
                                      << QStringLiteral("CPU:55.00%");
    // Nothing to go by: the whole machine, its total.
    QTest::newRow("no affinity line") << QByteArray() << QByteArray("0-5") << QList<int>{0, 1, 2, 3, 4, 5}
                                      << QStringLiteral("CPU:35.00%");
    QTest::newRow("none counted") << QByteArray("8-9") << QByteArray("0-9") << QList<int>{0, 1, 2, 3, 4, 5}
                                  << QStringLiteral("CPU:35.00%");
}

// The rows and the total of the processors this process may run on.
void TestKyCpuUsageModel::scope()
{
    QFETCH(QByteArray, allowed);
    QFETCH(QByteArray, online);
    QFETCH(QList<int>, cpus);

    KyFixtureMachine machine;
    machine.makeMachine(6);
    machine.write(QStringLiteral("proc/self/status"),
                  allowed.isEmpty() ? QByteArray("Name:\tx\n") : "Name:\tx\nCpus_allowed_list:\t" + allowed + '\n');
    machine.write(QStringLiteral("sys/devices/system/cpu/online"), online + '\n');
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuUsageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRunning(false);
    QCOMPARE(model.processorScope(), KyCpuUsageModel::WholeMachine);
    QSignalSpy scopeChanged(&model, &KyCpuUsageModel::processorScopeChanged);
    model.setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    QCOMPARE(scopeChanged.size(), 1);
    QCOMPARE(model.rowCount(), int(cpus.size()));
    QCOMPARE(model.count(), int(cpus.size()));

    QList<Cpu> stat = KyFixtureMachine::plainCpus(6);
    for (int i = 0; i < 6; ++i) {
        stat[i].user += quint64(10 * (i + 1));
        stat[i].idle += quint64(100 - 10 * (i + 1));
    }
    machine.setStat(stat);
    model.refresh();
    QTEST(model.total(), "total");
    QCOMPARE(model.fedRows(), int(cpus.size()));
    for (int r = 0; r < cpus.size(); ++r) {
        QCOMPARE(model.index(r).data(KyCpuUsageModel::CpuRole).toInt(), cpus.at(r));
        QCOMPARE(model.index(r).data(KyCpuUsageModel::BusyRole).toFloat(), float(cpus.at(r) + 1) / 10);
        QCOMPARE(model.history(r), QList<float>{float(cpus.at(r) + 1) / 10});
    }

    // Back to the whole machine: every row, its total as the aggregator's.
    model.setProcessorScope(KyCpuUsageModel::WholeMachine);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.index(4).data(KyCpuUsageModel::CpuRole).toInt(), 4);
}

// The affinity changes while the model runs: the next refresh shows the
// new set, each processor with its own history.
void TestKyCpuUsageModel::scopeFollowsAffinity()
{
    KyFixtureMachine machine;
    machine.makeMachine(4);
    machine.write(QStringLiteral("proc/self/status"), "Cpus_allowed_list:\t0-3\n");
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuUsageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRunning(false);
    model.setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&model, &KyCpuUsageModel::countChanged);
    QList<Cpu> cpus = KyFixtureMachine::plainCpus(4);
    machine.setStat(machine.advance(cpus, QStringLiteral("10/0/90/0 20/0/80/0 30/0/70/0 40/0/60/0")));
    model.refresh();
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(reset.size(), 0);

    machine.write(QStringLiteral("proc/self/status"), "Cpus_allowed_list:\t1,3\n");
    machine.setStat(machine.advance(cpus, QStringLiteral("50/0/50/0 60/0/40/0 70/0/30/0 80/0/20/0")));
    model.refresh();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(counted.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1).data(KyCpuUsageModel::CpuRole).toInt(), 3);
    QCOMPARE(model.history(1), (QList<float>{0.4f, 0.8f}));
    QCOMPARE(model.total(), QStringLiteral("CPU:70.00%"));

    // The same set again: no reset.
    model.refresh();
    QCOMPARE(reset.size(), 1);
}

void TestKyCpuUsageModel::quotaTexts_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("processors");
    QTest::addColumn<QString>("text");
    QTest::newRow("two") << 0.375 << 2.0 << "Quota: 37.5 % of 2 CPUs";
    QTest::newRow("one") << 0.8 << 1.0 << "Quota: 80.0 % of 1 CPU";
    QTest::newRow("half") << 0.125 << 0.5 << "Quota: 12.5 % of 0.5 CPUs";
    QTest::newRow("a third") << 1.0 << 1.0 / 3 << "Quota: 100.0 % of 0.33 CPUs";
    QTest::newRow("burst above") << 1.034 << 1.5 << "Quota: 103.4 % of 1.5 CPUs";
    QTest::newRow("idle") << 0.0 << 16.0 << "Quota: 0.0 % of 16 CPUs";
}

void TestKyCpuUsageModel::quotaTexts()
{
    QFETCH(double, share);
    QFETCH(double, processors);
    QTEST(kymodel::quotaText(share, processors), "text");
}

void TestKyCpuUsageModel::quotaLookDue_data()
{
    const quint64 s = 1000000000ull;
    QTest::addColumn<bool>("limited");
    QTest::addColumn<bool>("looked");
    QTest::addColumn<quint64>("lookedNs");
    QTest::addColumn<quint64>("nowNs");
    QTest::addColumn<bool>("due");
    QTest::newRow("first look") << false << false << quint64(0) << 5 * s << true;
    QTest::newRow("limited: every refresh") << true << true << 5 * s << 6 * s << true;
    QTest::newRow("none: not a second later") << false << true << 5 * s << 6 * s << false;
    QTest::newRow("none: not before a minute") << false << true << 5 * s << 65 * s - 1 << false;
    QTest::newRow("none: a minute later") << false << true << 5 * s << 65 * s << true;
    QTest::newRow("clock went back") << false << true << 65 * s << 5 * s << true;
}

void TestKyCpuUsageModel::quotaLookDue()
{
    QFETCH(bool, limited);
    QFETCH(bool, looked);
    QFETCH(quint64, lookedNs);
    QFETCH(quint64, nowNs);
    QTEST(kymodel::quotaLookDue(limited, looked, lookedNs, nowNs), "due");
}

namespace {

const QByteArray kQuotaMountsV2 =
    "29 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const QByteArray kQuotaMountsV1 =
    "33 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:14 - cgroup cgroup rw,cpu,cpuacct\n";

} // namespace

void TestKyCpuUsageModel::quota_data()
{
    QTest::addColumn<bool>("v2");
    QTest::addColumn<QByteArray>("quota"); // cpu.max, or cpu.cfs_quota_us over a period of 100000
    QTest::addColumn<double>("processors"); // 0: no quota
    QTest::newRow("v2 two processors") << true << QByteArray("200000 100000") << 2.0;
    QTest::newRow("v2 none") << true << QByteArray("max 100000") << 0.0;
    QTest::newRow("v1 half a processor") << false << QByteArray("50000") << 0.5;
    QTest::newRow("v1 none") << false << QByteArray("-1") << 0.0;
}

// The share over real refreshes: the fixture's counter moves by a known
// CPU time, the wall time is the clock's, measured around the refreshes.
void TestKyCpuUsageModel::quota()
{
    QFETCH(bool, v2);
    QFETCH(QByteArray, quota);
    QFETCH(double, processors);

    KyFixtureMachine machine;
    machine.makeMachine(2);
    const QString dir = v2 ? QStringLiteral("sys/fs/cgroup/box/") : QStringLiteral("sys/fs/cgroup/cpu,cpuacct/box/");
    machine.write(QStringLiteral("proc/self/cgroup"), v2 ? "0::/box\n" : "4:cpu,cpuacct:/box\n");
    machine.write(QStringLiteral("proc/self/mountinfo"), v2 ? kQuotaMountsV2 : kQuotaMountsV1);
    // usage in nanoseconds
    auto setUsage = [&](quint64 ns) {
        if (v2)
            machine.write(dir + QStringLiteral("cpu.stat"), "usage_usec " + QByteArray::number(ns / 1000) + "\n");
        else
            machine.write(dir + QStringLiteral("cpuacct.usage"), QByteArray::number(ns) + "\n");
    };
    if (v2) {
        machine.write(dir + QStringLiteral("cpu.max"), quota + '\n');
    } else {
        machine.write(dir + QStringLiteral("cpu.cfs_quota_us"), quota + '\n');
        machine.write(dir + QStringLiteral("cpu.cfs_period_us"), "100000\n");
        machine.write(QStringLiteral("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us"), "-1\n");
        machine.write(QStringLiteral("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us"), "100000\n");
    }
    setUsage(1000000000ull);
    machine.use();
    KyCpuUsageModel model;
    model.setRunning(false);
    QSignalSpy changed(&model, &KyCpuUsageModel::quotaChanged);
    QCOMPARE(model.quotaShare(), -1.0);

    // The first refresh takes the baseline.
    QElapsedTimer outer;
    outer.start();
    model.refresh();
    QElapsedTimer inner;
    inner.start();
    QCOMPARE(model.quotaShare(), -1.0);
    QCOMPARE(model.quotaText(), QString());
    QTest::qWait(200);
    const quint64 used = 100000000ull; // 0.1 s of CPU time
    setUsage(1000000000ull + used);
    const double innerS = double(inner.nsecsElapsed()) / 1e9;
    model.refresh();
    const double outerS = double(outer.nsecsElapsed()) / 1e9;
    if (processors == 0) {
        QCOMPARE(model.quotaShare(), -1.0);
        QCOMPARE(model.quotaText(), QString());
        QCOMPARE(changed.size(), 0);
        // None is looked for again within the minute: a quota set now is
        // not seen, nor its files read.
        if (v2)
            machine.write(dir + QStringLiteral("cpu.max"), "100000 100000\n");
        else
            machine.write(dir + QStringLiteral("cpu.cfs_quota_us"), "100000\n");
        model.refresh();
        model.refresh();
        QCOMPARE(model.quotaShare(), -1.0);
        // Other roots are looked at at once.
        machine.use();
        model.refresh();
        setUsage(1000000000ull + 2 * used);
        QTest::qWait(50);
        model.refresh();
        QVERIFY(model.quotaShare() > 0);
        return;
    }
    const double share = model.quotaShare();
    const double low = double(used) / 1e9 / (processors * outerS);
    const double high = double(used) / 1e9 / (processors * innerS);
    QVERIFY2(share >= low && share <= high, qPrintable(QStringLiteral("%1 not in [%2, %3]").arg(share).arg(low).arg(high)));
    QCOMPARE(model.quotaText(), kymodel::quotaText(share, processors));
    QCOMPARE(changed.size(), 1);
}

// As root: this process and a busy child in a cgroup limited to half a
// processor; the child uses all of it, the share about 1.
void TestKyCpuUsageModel::realCgroup()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a cgroup");
    KyRealCgroup cg;
    if (!cg.make(QStringLiteral("kycpuusage-model-%1").arg(::getpid()), 50000) || !cg.start() || !cg.enter())
        QSKIP("no writable cgroup hierarchy with the cpu controller");
    KyCpuUsageModel model;
    model.setRunning(false);
    model.refresh();
    QCOMPARE(model.quotaShare(), -1.0);
    QTest::qWait(1500);
    model.refresh();
    qInfo("cgroup v%d: %s", cg.v2 ? 2 : 1, qPrintable(model.quotaText()));
    QVERIFY2(model.quotaShare() > 0.7 && model.quotaShare() < 1.3, qPrintable(QString::number(model.quotaShare())));
    QVERIFY(model.quotaText().endsWith(QStringLiteral(" of 0.5 CPUs")));
}

QTEST_MAIN(TestKyCpuUsageModel)
#include "tst_kycpuusagemodel.moc"
