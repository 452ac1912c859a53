// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How a screen-reader user reaches a CpuMeter's cells from the keyboard:
// Tab to the meter, then the arrow keys, as its interfaces' focus states
// show it; what the setFocus action (AT-SPI's grabFocus) does; and, with a
// screen reader listening, the cell the user arrives on described by its
// hover text.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "kycpuusagemodel.h"
#include "kyfixturemachine.h"
#include "kyitemaccessible.h"
#include "kyseenevents.h"

namespace {

// A window with a text field and, after it in the Tab chain, a stopped
// CpuMeter over the fixture machine in use, shown and active.
struct MeterScene
{
    bool open()
    {
        engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.1\nimport QtQuick.Window 2.1\nimport KyCpuUsage 1.0\n"
                          "Window { width: 120; height: 60; visible: true\n"
                          "    TextInput { objectName: 'before'; width: 120; height: 20; focus: true; activeFocusOnTab: true }\n"
                          "    CpuMeter { objectName: 'meter'; y: 20; width: 120; height: 40; running: false } }\n",
                          QUrl());
        root.reset(component.create());
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        before = window->findChild<QQuickItem *>(QStringLiteral("before"));
        meter = window->findChild<QQuickItem *>(QStringLiteral("meter"));
        return before && meter;
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    QQuickItem *before = nullptr;
    QQuickItem *meter = nullptr;
};

} // namespace

class TestKyCpuMeterKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keysWalkTheCells();
    void arrivalTellsTheHoverText();
};

void TestKyCpuMeterKeys::initTestCase()
{
    if (qEnvironmentVariableIsSet("KY_EXPECT_ACCESSIBILITY"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestKyCpuMeterKeys::keysWalkTheCells()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.use();
    MeterScene scene;
    QVERIFY(scene.open());
    QQuickWindow *window = scene.window;
    QQuickItem *before = scene.before;
    QQuickItem *meter = scene.meter;
    QTRY_VERIFY(before->hasActiveFocus());

    QAccessibleInterface *iface = kyAccessibleFromWindow(meter);
    QVERIFY(iface);
    QCOMPARE(iface->childCount(), 3);
    // The user on the part `on` (-1: the meter), and on nothing else.
    const auto userOn = [iface](int on) {
        if (bool(iface->state().focused) != (on == -1))
            return false;
        for (int i = 0; i < iface->childCount(); ++i)
            if (bool(iface->child(i)->state().focused) != (on == i) || !iface->child(i)->state().focusable)
                return false;
        return true;
    };
    QVERIFY(!iface->state().focused);

    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(meter->hasActiveFocus());
    QVERIFY(userOn(-1));
    QTest::keyClick(window, Qt::Key_Left); // nowhere before the first cell
    QVERIFY(userOn(-1));
    QTest::keyClick(window, Qt::Key_Right);
    QVERIFY(userOn(0));
    QTest::keyClick(window, Qt::Key_End);
    QVERIFY(userOn(2));
    QTest::keyClick(window, Qt::Key_Up);
    QVERIFY(userOn(1));

    // Leaving and coming back puts the user on the meter again.
    QTest::keyClick(window, Qt::Key_Backtab);
    QVERIFY(before->hasActiveFocus());
    QVERIFY(!iface->state().focused && !iface->child(1)->state().focused);

    // A screen reader's "focus this" on a cell, from elsewhere.
    QAccessibleActionInterface *action = iface->child(2)->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    action->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(meter->isAncestorOf(window->activeFocusItem()));
    QVERIFY(userOn(2));
    iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(userOn(-1));
}

// A two-processor fixture machine with tasks and a coretemp chip. The cell
// the user arrives on says what its tooltip would: the first arrival only
// the figures (the model has not looked yet), and after two refreshes
// with the user on it, the temperature and the busiest tasks; the cell
// left goes back to its plain description, and no refresh changes a
// description while the user stays.
void TestKyCpuMeterKeys::arrivalTellsTheHoverText()
{
    KyFixtureMachine machine;
    machine.makeMachine(2);
    machine.writeCoretemp({52000, 61500});
    machine.writeBusyTasks(1000, 500, 10);
    QList<KyFixtureMachine::Cpu> cpus = KyFixtureMachine::plainCpus(2);
    const auto tick = [&]() { machine.tickBusyTasksCpus(cpus); };
    machine.use();
    MeterScene scene;
    QVERIFY(scene.open());
    QQuickWindow *window = scene.window;
    QQuickItem *meter = scene.meter;
    auto *model = meter->property("model").value<KyCpuUsageModel *>();
    QVERIFY(model);
    tick();
    model->refresh();
    QAccessibleInterface *iface = kyAccessibleFromWindow(meter);
    QVERIFY(iface);
    QCOMPARE(iface->childCount(), 2);
    const QString figures = QStringLiteral("CPU 1: 100.0 %\nuser 90.0 %, system 10.0 %, nice 0.0 %");
    meter->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_End);
    QVERIFY(iface->child(1)->state().focused);
    // Nobody listening: nothing made, nothing asked.
    if (!QAccessible::isActive()) {
        QCOMPARE(iface->child(1)->text(QAccessible::Description), QString());
        QSKIP("accessibility is not active here (see tst_kycpumeterkeys_active)");
    }
    QCOMPARE(iface->child(1)->text(QAccessible::Description), figures);

    QAccessible::installUpdateHandler(record);
    seen().clear();
    tick();
    model->refresh();
    machine.writeBusyTasks(1050, 525, 15);
    tick();
    model->refresh();
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
    QCOMPARE(iface->child(1)->text(QAccessible::Description), figures);

    QTest::keyClick(window, Qt::Key_Left);
    QCOMPARE(iface->child(0)->text(QAccessible::Description),
             QStringLiteral("CPU 0: 0.0 %\nuser 0.0 %, system 0.0 %, nice 0.0 %\n52 °C"));
    QCOMPARE(iface->child(1)->text(QAccessible::Description), QString());
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(iface->child(1)->text(QAccessible::Description),
             figures + QStringLiteral("\n62 °C\ntop: make 50 %, cc1plus 25 %, sshd 5 %"));
    QCOMPARE(iface->child(0)->text(QAccessible::Description), QString());
}

QTEST_MAIN(TestKyCpuMeterKeys)
#include "tst_kycpumeterkeys.moc"
