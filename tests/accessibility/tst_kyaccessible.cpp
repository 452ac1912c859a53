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
    void cellOutsideAPanelIsLeftAlone();
    void refreshSendsValueEvents();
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
             QStringLiteral("CPU 1: 45.0 %\nuser 30.0 %, system 10.0 %, nice 5.0 %"));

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

void TestKyAccessible::cellOutsideAPanelIsLeftAlone()
{
    KyCpuInfoWidget cell;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&cell);
    QVERIFY(iface);
    QVERIFY(!iface->valueInterface());
}

void TestKyAccessible::refreshSendsValueEvents()
{
    if (!QAccessible::isActive())
        QSKIP("accessibility is not active here (see tst_kyaccessible_active)");
    Meter m;
    QAccessible::queryAccessibleInterface(m.panel.get()); // as a screen reader would have
    m.refresh(45);
    QAccessible::installUpdateHandler(record);
    m.refresh(90);

    const QList<Seen> values = seenFor(QAccessible::ValueChanged);
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).object, static_cast<QObject *>(m.cells.at(0)));
    QCOMPARE(values.at(0).value.toDouble(), 0.0);
    QCOMPARE(values.at(1).object, static_cast<QObject *>(m.cells.at(1)));
    QCOMPARE(values.at(1).value.toDouble(), 90.0);
    const QList<Seen> descriptions = seenFor(QAccessible::DescriptionChanged);
    QCOMPARE(descriptions.size(), 1);
    QCOMPARE(descriptions.at(0).object, static_cast<QObject *>(m.panel.get()));

    // The same total again: values are sent, the description did not change.
    seen().clear();
    m.refresh(90);
    QCOMPARE(seenFor(QAccessible::ValueChanged).size(), 2);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
}

QTEST_MAIN(TestKyAccessible)
#include "tst_kyaccessible.moc"
