// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text: the builder on a table of facts, and the panel's cells
// answering tooltip requests on a fixture machine, following the refreshes
// while shown, naming the busiest tasks and the temperature, and walking
// procfs only while a tooltip of theirs is up. tst_kyhosttooltip does the
// same on the machine's own files.
#include <QtTest>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QToolTip>

#include <limits>
#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kybusytasks_p.h"
#include "kycputooltip_p.h"
#include "kyfixturemachine.h"

using kycpu::CoreType;
using kymeter::TooltipFacts;

Q_DECLARE_METATYPE(TooltipFacts)

namespace {

TooltipFacts facts(int cpu, float busy, double user, double system, double nice, quint64 khz = 0,
                   CoreType type = CoreType::Unknown)
{
    TooltipFacts f;
    f.cpu = cpu;
    f.busy = busy;
    f.user = user;
    f.system = system;
    f.nice = nice;
    f.clockKHz = khz;
    f.coreType = type;
    return f;
}

// facts as a look found them: a temperature (INT_MIN: none) and tasks.
TooltipFacts looked(TooltipFacts f, int milliCelsius, std::vector<kysys::BusyTask> top = {})
{
    f.looked = true;
    f.temperature.known = milliCelsius != std::numeric_limits<int>::min();
    f.temperature.milliCelsius = f.temperature.known ? milliCelsius : 0;
    f.topTasks = std::move(top);
    return f;
}

const int kNoHeat = std::numeric_limits<int>::min();

// Asks a widget for its tooltip as Qt does when the mouse rests on it.
void hover(QWidget *w)
{
    const QPoint local(w->width() / 2, w->height() / 2);
    QHelpEvent event(QEvent::ToolTip, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &event);
}

// A panel on the fixture machine in use, shown, so that its cells can be
// hovered as a user would.
std::unique_ptr<KyCpuInfoWnd> shownPanel(int width)
{
    CKyCpuInfoEx::m_nCpuNumber = 0;
    auto panel = std::make_unique<KyCpuInfoWnd>();
    panel->resize(width, 23);
    panel->show();
    if (!QTest::qWaitForWindowExposed(panel.get()))
        return nullptr;
    return panel;
}

// One processor's fixture machine in use, a shown panel over it and the
// panel's only cell.
struct OneCpuPanel
{
    OneCpuPanel()
    {
        machine.makeMachine(1);
        machine.use();
        panel = shownPanel(60);
        if (panel)
            cell = panel->findChild<KyCpuInfoWidget *>();
    }

    KyFixtureMachine machine;
    std::unique_ptr<KyCpuInfoWnd> panel;
    KyCpuInfoWidget *cell = nullptr;
};

} // namespace

class TestKyCpuTooltip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void text_data();
    void text();
    void hoveredCellShowsItsProcessor();
    void followsRefreshesWhileShown();
    void leavesOtherTooltipsAlone();
    void hostTooltipWins();
    void namesBusyTasksAndHeat();
    void walksOnlyWhileShown();
};

// The texts below are the untranslated ones with C numbers, whatever the
// machine's locale; other languages are the translations suite's.
void TestKyCpuTooltip::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TestKyCpuTooltip::text_data()
{
    QTest::addColumn<TooltipFacts>("facts");
    QTest::addColumn<QString>("text");

    QTest::newRow("everything") << facts(3, 0.452f, 0.301, 0.120, 0.031, 2450000, CoreType::Performance)
                                << "CPU 3: 45.2 %\nuser 30.1 %, system 12.0 %, nice 3.1 %\n2.45 GHz, performance core";
    QTest::newRow("efficiency core") << facts(12, 0.05f, 0.05, 0, 0, 1300000, CoreType::Efficiency)
                                     << "CPU 12: 5.0 %\nuser 5.0 %, system 0.0 %, nice 0.0 %\n1.30 GHz, efficiency core";
    QTest::newRow("no clock, no core type: two lines") << facts(0, 0.0f, 0, 0, 0)
                                                       << "CPU 0: 0.0 %\nuser 0.0 %, system 0.0 %, nice 0.0 %";
    QTest::newRow("core type without a clock") << facts(1, 1.0f, 1, 0, 0, 0, CoreType::Performance)
                                               << "CPU 1: 100.0 %\nuser 100.0 %, system 0.0 %, nice 0.0 %\n"
                                                  "performance core";
    QTest::newRow("exactly 1 GHz") << facts(2, 0.1f, 0.1, 0, 0, 1000000)
                                   << "CPU 2: 10.0 %\nuser 10.0 %, system 0.0 %, nice 0.0 %\n1.00 GHz";
    QTest::newRow("just under 1 GHz") << facts(2, 0.1f, 0.1, 0, 0, 999999)
                                      << "CPU 2: 10.0 %\nuser 10.0 %, system 0.0 %, nice 0.0 %\n1000 MHz";
    QTest::newRow("under 1 GHz in MHz") << facts(2, 0.1f, 0.1, 0, 0, 799600)
                                        << "CPU 2: 10.0 %\nuser 10.0 %, system 0.0 %, nice 0.0 %\n800 MHz";
    QTest::newRow("stray values clamp")
        << facts(4, 1.5f, -0.0001, std::numeric_limits<double>::quiet_NaN(), 2.0)
        << "CPU 4: 100.0 %\nuser 0.0 %, system 0.0 %, nice 100.0 %";
    TooltipFacts offline = facts(3, 0.5f, 0.5, 0, 0, 2450000, CoreType::Performance);
    offline.online = false;
    QTest::newRow("offline") << offline << "CPU 3: offline";

    const QString modes = QStringLiteral("CPU 1: 90.0 %\nuser 80.0 %, system 10.0 %, nice 0.0 %\n");
    const TooltipFacts busy = facts(1, 0.9f, 0.8, 0.1, 0, 2450000, CoreType::Performance);
    QTest::newRow("looked: heat and three tasks")
        << looked(busy, 52400, {{100, 0.62, "make"}, {200, 0.2, "cc1plus"}, {7, 0.004, "kworker/1:0-events"}})
        << modes + "2.45 GHz, performance core, 52 °C\ntop: make 62 %, cc1plus 20 %, kworker/1:0-events 1 %";
    QTest::newRow("no sensor: a dash") << looked(busy, kNoHeat, {{100, 1.0, "make"}})
                                       << modes + "2.45 GHz, performance core, —\ntop: make 100 %";
    QTest::newRow("heat alone on the third line, rounded")
        << looked(facts(1, 0.9f, 0.8, 0.1, 0), 61500, {{1, 0.5, "a b"}}) << modes + "62 °C\ntop: a b 50 %";
    QTest::newRow("below zero") << looked(facts(1, 0.9f, 0.8, 0.1, 0), -5600) << modes + "-6 °C";
    QTest::newRow("first look or idle processor: no task line") << looked(busy, 45000)
                                                                << modes + "2.45 GHz, performance core, 45 °C";
    QTest::newRow("a name that looks like a placeholder is shown as it is")
        << looked(facts(1, 0.9f, 0.8, 0.1, 0), kNoHeat, {{9, 0.3, "%1 %2"}, {10, 0.2, "x"}})
        << modes + "—\ntop: %1 %2 30 %, x 20 %";
    TooltipFacts offlineLooked = looked(offline, 50000, {{100, 0.5, "make"}});
    QTest::newRow("offline, looked: still one line") << offlineLooked << "CPU 3: offline";
}

void TestKyCpuTooltip::text()
{
    QFETCH(TooltipFacts, facts);
    QFETCH(QString, text);
    QCOMPARE(kymeter::tooltipText(facts), text);
}

void TestKyCpuTooltip::hoveredCellShowsItsProcessor()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq"), "2450000\n");
    machine.write(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq"), "800000\n");
    machine.write(QStringLiteral("sys/devices/cpu_core/cpus"), "1\n");
    machine.write(QStringLiteral("sys/devices/cpu_atom/cpus"), "0\n");
    machine.use();
    const std::unique_ptr<KyCpuInfoWnd> panel = shownPanel(100);
    QVERIFY(panel);
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 2);

    // Not fed yet: nothing to say.
    hover(cells.at(1));
    QVERIFY(!QToolTip::isVisible());

    // cpu0 idle; cpu1: 30 user, 10 system, 5 nice, 55 idle ticks.
    machine.setStat({{0, 100, 0, 100, 1100, 0, 0, 0, 0}, {1, 130, 5, 110, 1055, 0, 0, 0, 0}});
    panel->showCpuUsage();
    hover(cells.at(1));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             QStringLiteral("CPU 1: 45.0 %\nuser 30.0 %, system 10.0 %, nice 5.0 %\n2.45 GHz, performance core, —"));

    hover(cells.at(0));
    QCOMPARE(QToolTip::text(), QStringLiteral("CPU 0: 0.0 %\nuser 0.0 %, system 0.0 %, nice 0.0 %\n"
                                              "800 MHz, efficiency core, —"));

    // cpu0 gains no ticks: it went offline, and says so, without a clock.
    machine.setStat({{0, 100, 0, 100, 1100, 0, 0, 0, 0}, {1, 130, 5, 110, 1155, 0, 0, 0, 0}});
    panel->showCpuUsage();
    QCOMPARE(QToolTip::text(), QStringLiteral("CPU 0: offline"));
    QToolTip::hideText();
}

void TestKyCpuTooltip::followsRefreshesWhileShown()
{
    OneCpuPanel rig;
    QVERIFY(rig.cell);

    rig.machine.setStat({{0, 150, 0, 100, 1050, 0, 0, 0, 0}});
    rig.panel->showCpuUsage();
    hover(rig.cell);
    QCOMPARE(QToolTip::text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("CPU 0: 50.0 %"));

    rig.machine.setStat({{0, 170, 0, 100, 1130, 0, 0, 0, 0}});
    rig.panel->showCpuUsage();
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("CPU 0: 20.0 %"));

    // Hidden: a refresh brings nothing back.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    rig.panel->showCpuUsage();
    QVERIFY(!QToolTip::isVisible());
}

void TestKyCpuTooltip::leavesOtherTooltipsAlone()
{
    OneCpuPanel rig;
    QVERIFY(rig.cell);
    QLabel other(QStringLiteral("other"));
    other.show();

    rig.machine.setStat({{0, 150, 0, 100, 1050, 0, 0, 0, 0}});
    rig.panel->showCpuUsage();
    hover(rig.cell);
    QToolTip::showText(other.mapToGlobal(QPoint(1, 1)), QStringLiteral("someone else's"), &other);
    rig.machine.setStat({{0, 170, 0, 100, 1130, 0, 0, 0, 0}});
    rig.panel->showCpuUsage();
    QCOMPARE(QToolTip::text(), QStringLiteral("someone else's"));
    QToolTip::hideText();
}

void TestKyCpuTooltip::hostTooltipWins()
{
    OneCpuPanel rig;
    QVERIFY(rig.cell);
    rig.panel->showCpuUsage();
    rig.cell->setToolTip(QStringLiteral("the host's"));
    hover(rig.cell);
    QCOMPARE(QToolTip::text(), QStringLiteral("the host's"));
    QToolTip::hideText();
}

// A fixture machine with tasks and a coretemp chip: the first show has one
// look (temperature, no tasks); the refresh while shown takes the second,
// which names the three busiest on that processor with their share of its
// ticks. A process the reader may not see (no stat it can read) is left out.
void TestKyCpuTooltip::namesBusyTasksAndHeat()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.writeCoretemp({52000, 61500});
    machine.writeBusyTasks(1000, 500, 10);
    QDir(machine.procRoot()).mkpath(QStringLiteral("500/task")); // hidden from us: no stat
    machine.use();
    const std::unique_ptr<KyCpuInfoWnd> panel = shownPanel(100);
    QVERIFY(panel);
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 2);
    machine.setStat({{0, 100, 0, 100, 1100, 0, 0, 0, 0}, {1, 190, 0, 110, 1000, 0, 0, 0, 0}});
    panel->showCpuUsage();

    hover(cells.at(1));
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("CPU 1: 100.0 %\nuser 90.0 %, system 10.0 %, nice 0.0 %\n62 °C"));

    // Over the next interval cpu1 counts 100 ticks; make, cc1plus and sshd
    // use 50, 25 and 5 of them, and a task that started since, 15.
    machine.writeBusyTasks(1050, 525, 15);
    machine.writeTask(600, "new one", 15, 1, 9000);
    machine.writeCoretemp({52000, 70000});
    machine.setStat({{0, 100, 0, 100, 1200, 0, 0, 0, 0}, {1, 280, 0, 120, 1000, 0, 0, 0, 0}});
    panel->showCpuUsage();
    QCOMPARE(QToolTip::text(), QStringLiteral("CPU 1: 100.0 %\nuser 90.0 %, system 10.0 %, nice 0.0 %\n70 °C\n"
                                              "top: make 50 %, cc1plus 25 %, new one 15 %"));

    // The idle processor has its temperature and no task line.
    kymeter::TooltipFacts f;
    QVERIFY(kymeter::cellFacts(cells.at(0), true, &f, kymeter::tooltipWatch(panel.get())));
    QVERIFY(f.looked);
    QCOMPARE(kymeter::tooltipText(f).section(QLatin1Char('\n'), 2), QStringLiteral("52 °C"));
    QToolTip::hideText();
}

// No tooltip, no walk: refreshes walk procfs only while one of the
// panel's tooltips is up, once per refresh; another widget's tooltip or a
// hidden one costs nothing.
void TestKyCpuTooltip::walksOnlyWhileShown()
{
    KyFixtureMachine machine;
    machine.makeMachine(1);
    machine.writeTask(100, "make", 10, 0);
    machine.use();
    const std::unique_ptr<KyCpuInfoWnd> panel = shownPanel(60);
    QVERIFY(panel);
    KyCpuInfoWidget *cell = panel->findChild<KyCpuInfoWidget *>();
    QLabel other(QStringLiteral("other"));
    other.show();

    const std::uint64_t before = kysys::busyTaskWalks();
    for (int i = 0; i < 3; ++i)
        panel->showCpuUsage();
    QCOMPARE(kysys::busyTaskWalks(), before);
    QVERIFY(!kymeter::tooltipWatch(panel.get()));

    hover(cell);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(kysys::busyTaskWalks(), before + 1);
    panel->showCpuUsage();
    panel->showCpuUsage();
    QCOMPARE(kysys::busyTaskWalks(), before + 3);

    QToolTip::showText(other.mapToGlobal(QPoint(1, 1)), QStringLiteral("someone else's"), &other);
    panel->showCpuUsage();
    QCOMPARE(kysys::busyTaskWalks(), before + 3);

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    panel->showCpuUsage();
    QCOMPARE(kysys::busyTaskWalks(), before + 3);
}

QTEST_MAIN(TestKyCpuTooltip)
#include "tst_kycputooltip.moc"
