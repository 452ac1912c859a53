// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The refresh rules, through the item model on fixture machines: the busy
// fractions and splits, the offline rule, unfed rows, the total and its
// text, the clock text, the history and the mode shares; and the model's
// timer, which a stopped model leaves alone.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

#include <clocale>
#include <cstdio>
#include <memory>

#include "kycpuinfoex.h"
#include "kycpuusagemodel.h"
#include "kycpuusagemodel_p.h"
#include "kyfixturemachine.h"
#include "kylocalehelper.h"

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
    void timer();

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
