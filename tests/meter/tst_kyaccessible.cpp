// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The meter as screen readers see it: the interfaces queried as an
// assistive tool would, and the refresh's events captured with an update
// handler. The events need accessibility to be active, which only the
// tst_kyaccessible_active run provides; elsewhere those cases skip.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLocale>
#include <QSignalSpy>

#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include "kyaccessiblekeys_p.h"
#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"
#include "kyseenevents.h"

namespace {

// A shown panel of two processors on a fixture machine, refreshed once
// with cpu0 idle and cpu1 45 % busy (30 user, 10 system, 5 nice).
struct Meter {
    KyFixtureMachine machine;
    std::unique_ptr<KyCpuInfoWnd> panel;
    QList<KyCpuInfoWidget *> cells;

    Meter()
    {
        machine.makeMachine(2);
        machine.use();
        CKyCpuInfoEx::m_nCpuNumber = 0;
        panel.reset(new KyCpuInfoWnd);
        panel->resize(100, 23);
        panel->show();
        cells = panel->findChildren<KyCpuInfoWidget *>();
    }
    // Each refresh covers 100 ticks per processor, of which cpu1 spends
    // cpu1Busy busy (a multiple of 45, split 30:10:5).
    void refresh(quint64 cpu1Busy)
    {
        ++m_steps;
        m_busy += cpu1Busy;
        const quint64 ticks = 1000 + 100 * m_steps;
        machine.setStat({{0, 100, 0, 100, ticks, 0, 0, 0, 0},
                         {1, 100 + m_busy * 30 / 45, m_busy * 5 / 45, 100 + m_busy * 10 / 45, ticks - m_busy, 0, 0, 0,
                          0}});
        panel->showCpuUsage();
    }

private:
    quint64 m_steps = 0, m_busy = 0;
};

} // namespace

class TestKyAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void panelAndCells();
    void panelDescriptionIsTheTotal();
    void hostNamesWin();
    void cellDescriptionIsItsHoverText();
    void cellOutsideAPanelIsLeftAlone();
    void cellAfterKey_data();
    void cellAfterKey();
    void keysWalkTheCells();
    void onlyTheFocusedCellSpeaks();
};

void TestKyAccessible::initTestCase()
{
    // The untranslated texts with C numbers, whatever the machine's locale.
    QLocale::setDefault(QLocale::c());
    if (qEnvironmentVariableIsSet("KY_EXPECT_ACCESSIBILITY"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestKyAccessible::cleanup()
{
    QAccessible::installUpdateHandler(nullptr);
    seen().clear();
}

void TestKyAccessible::panelAndCells()
{
    Meter m;
    QCOMPARE(m.cells.size(), 2);
    m.refresh(45);

    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m.panel.get());
    QVERIFY(panel);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("CPU usage"));
    QCOMPARE(panel->role(), QAccessible::Grouping);
    QCOMPARE(panel->childCount(), 2);

    const double values[] = {0.0, 45.0};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *cell = panel->child(i);
        QVERIFY(cell);
        QCOMPARE(cell->object(), static_cast<QObject *>(m.cells.at(i)));
        QCOMPARE(cell->parent(), panel);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("CPU %1").arg(i));
        QAccessibleValueInterface *value = cell->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), values[i]);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), 100.0);
        value->setCurrentValue(12.0); // a meter takes no input
        QCOMPARE(value->currentValue().toDouble(), values[i]);
        QVERIFY(cell->state().readOnly);
    }
    QCOMPARE(panel->child(1)->text(QAccessible::Description),
             QStringLiteral("CPU 1: 45.0 %\nuser 30.0 %, system 10.0 %, nice 5.0 %\n\u2014"));

    // The value follows the next refresh.
    m.refresh(90);
    QCOMPARE(panel->child(1)->valueInterface()->currentValue().toDouble(), 90.0);

    // A processor that gains no ticks is offline: unavailable, reading 0.
    m.machine.setStat({{0, 100, 0, 100, 1200, 0, 0, 0, 0}, {1, 190, 15, 130, 1165, 0, 0, 0, 0}});
    m.panel->showCpuUsage();
    QVERIFY(!panel->child(1)->state().disabled);
    QVERIFY(panel->child(0)->state().disabled);
    QCOMPARE(panel->child(0)->valueInterface()->currentValue().toDouble(), 0.0);
    QCOMPARE(panel->child(0)->text(QAccessible::Description), QStringLiteral("CPU 0: offline"));
}

void TestKyAccessible::panelDescriptionIsTheTotal()
{
    Meter m;
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m.panel.get());
    QSignalSpy spy(m.panel.get(), SIGNAL(totleCpuUsage(QString)));
    m.refresh(45);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel->text(QAccessible::Description), spy.at(0).at(0).toString());
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("CPU:22.50%"));
    m.refresh(90);
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("CPU:45.00%"));
}

void TestKyAccessible::hostNamesWin()
{
    Meter m;
    m.panel->setAccessibleName(QStringLiteral("Processor load"));
    m.cells.at(0)->setAccessibleName(QStringLiteral("First core"));
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m.panel.get());
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Processor load"));
    QCOMPARE(panel->child(0)->text(QAccessible::Name), QStringLiteral("First core"));
    // Before any refresh a cell is named by its place, and reads 0.
    QCOMPARE(panel->child(1)->text(QAccessible::Name), QStringLiteral("CPU 1"));
    QCOMPARE(panel->child(1)->valueInterface()->currentValue().toDouble(), 0.0);
}

// A reader asking about a cell hears what a pointer resting on it shows,
// the kernel's clock, core type and temperature included.
void TestKyAccessible::cellDescriptionIsItsHoverText()
{
    Meter m;
    m.machine.write(QStringLiteral("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq"), "2450000\n");
    m.refresh(45);
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(m.cells.at(1));
    const QString description = cell->text(QAccessible::Description);
    QVERIFY2(description.endsWith(QStringLiteral("\n2.45 GHz, \u2014")), qPrintable(description));

    const QPoint local(m.cells.at(1)->width() / 2, m.cells.at(1)->height() / 2);
    QHelpEvent hover(QEvent::ToolTip, local, m.cells.at(1)->mapToGlobal(local));
    QApplication::sendEvent(m.cells.at(1), &hover);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(description, QToolTip::text());
    QToolTip::hideText();

    m.cells.at(1)->setAccessibleDescription(QStringLiteral("The busy one"));
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("The busy one"));
}

void TestKyAccessible::cellOutsideAPanelIsLeftAlone()
{
    KyCpuInfoWidget cell;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&cell);
    QVERIFY(iface);
    QVERIFY(!iface->valueInterface());
}

void TestKyAccessible::cellAfterKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("to");
    // from -1 is the panel itself; to -1 leaves the focus where it is.
    QTest::newRow("right from the panel") << int(Qt::Key_Right) << -1 << 4 << 0;
    QTest::newRow("down from the panel") << int(Qt::Key_Down) << -1 << 4 << 0;
    QTest::newRow("right") << int(Qt::Key_Right) << 1 << 4 << 2;
    QTest::newRow("right at the last") << int(Qt::Key_Right) << 3 << 4 << 3;
    QTest::newRow("left") << int(Qt::Key_Left) << 2 << 4 << 1;
    QTest::newRow("up at the first") << int(Qt::Key_Up) << 0 << 4 << 0;
    QTest::newRow("left from the panel") << int(Qt::Key_Left) << -1 << 4 << -1;
    QTest::newRow("home") << int(Qt::Key_Home) << 3 << 4 << 0;
    QTest::newRow("end from the panel") << int(Qt::Key_End) << -1 << 4 << 3;
    QTest::newRow("no cells") << int(Qt::Key_Right) << -1 << 0 << -1;
    QTest::newRow("other key") << int(Qt::Key_A) << 1 << 4 << -1;
}

void TestKyAccessible::cellAfterKey()
{
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(int, to);
    QCOMPARE(kymeter::cellAfterKey(key, from, count), to);
}

namespace {

// A panel between two line edits in one active window; the first has the
// focus.
struct Host {
    KyFixtureMachine machine;
    QWidget window;
    QLineEdit *before, *after;
    KyCpuInfoWnd *panel;
    QList<KyCpuInfoWidget *> cells;

    Host()
    {
        machine.makeMachine(3);
        machine.use();
        CKyCpuInfoEx::m_nCpuNumber = 0;
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        layout->addWidget(before);
        panel = new KyCpuInfoWnd;
        panel->setMinimumSize(60, 23);
        layout->addWidget(panel);
        after = new QLineEdit;
        layout->addWidget(after);
        cells = panel->findChildren<KyCpuInfoWidget *>();
        window.show();
        window.activateWindow();
        before->setFocus();
    }
};

} // namespace

void TestKyAccessible::keysWalkTheCells()
{
    Host h;
    QVERIFY(QTest::qWaitForWindowActive(&h.window));
    QCOMPARE(h.cells.size(), 3);
    QTRY_VERIFY(h.before->hasFocus());

    // One Tab stop, whose arrows walk the cells; a click leaves the focus.
    QTest::mouseClick(h.cells.at(1), Qt::LeftButton);
    QVERIFY(h.before->hasFocus());
    QTest::keyClick(h.before, Qt::Key_Tab);
    QVERIFY(h.panel->hasFocus());
    QTest::keyClick(h.panel, Qt::Key_Right);
    QVERIFY(h.cells.at(0)->hasFocus());
    QTest::keyClick(h.cells.at(0), Qt::Key_End);
    QVERIFY(h.cells.at(2)->hasFocus());
    QTest::keyClick(h.cells.at(2), Qt::Key_Left);
    QVERIFY(h.cells.at(1)->hasFocus());
    QTest::keyClick(h.cells.at(1), Qt::Key_Tab);
    QVERIFY(h.after->hasFocus());
    QTest::keyClick(h.after, Qt::Key_Backtab);
    QVERIFY(h.panel->hasFocus());

    // What a screen reader's "focus this" does, though Tab passes cells by.
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(h.cells.at(2));
    QVERIFY(cell->actionInterface());
    QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    QVERIFY(!cell->state().focused);
    cell->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(h.cells.at(2)->hasFocus());
    QVERIFY(cell->state().focusable);
    QVERIFY(cell->state().focused);
    QCOMPARE(h.cells.at(2)->focusPolicy(), Qt::NoFocus);
}

void TestKyAccessible::onlyTheFocusedCellSpeaks()
{
    if (!QAccessible::isActive())
        QSKIP("accessibility is not active here (see tst_kyaccessible_active)");
    Meter m;
    m.panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.panel.get()));
    m.panel->clearFocus();
    QAccessible::queryAccessibleInterface(m.panel.get()); // as a screen reader would have
    m.refresh(45);
    QAccessible::installUpdateHandler(record);

    // Nobody on the meter: silence, although the values and the total move.
    m.refresh(90);
    QCOMPARE(seenFor(QAccessible::ValueChanged).size(), 0);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);

    // Reaching the panel brings its total up to date, once.
    m.panel->setFocus();
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 1);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).at(0).object, static_cast<QObject *>(m.panel.get()));
    m.refresh(45);
    QCOMPARE(seenFor(QAccessible::ValueChanged).size(), 0);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 1);

    // On cpu1, its value changes alone are told.
    QTest::keyClick(m.panel.get(), Qt::Key_End);
    QVERIFY(m.cells.at(1)->hasFocus());
    seen().clear();
    m.refresh(90);
    const QList<Seen> values = seenFor(QAccessible::ValueChanged);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).object, static_cast<QObject *>(m.cells.at(1)));
    QCOMPARE(values.at(0).value.toDouble(), 90.0);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
}

QTEST_MAIN(TestKyAccessible)
#include "tst_kyaccessible.moc"
