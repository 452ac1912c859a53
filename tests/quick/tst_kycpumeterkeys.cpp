// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How a screen-reader user reaches a CpuMeter's cells from the keyboard:
// Tab to the meter, then the arrow keys, as its interfaces' focus states
// show it; and what the setFocus action (AT-SPI's grabFocus) does.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "kyfixturemachine.h"
#include "kyitemaccessible.h"

class TestKyCpuMeterKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysWalkTheCells();
};

void TestKyCpuMeterKeys::keysWalkTheCells()
{
    KyFixtureMachine machine;
    machine.makeMachine(3);
    machine.use();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.1\nimport QtQuick.Window 2.1\nimport KyCpuUsage 1.0\n"
                      "Window { width: 120; height: 60; visible: true\n"
                      "    TextInput { objectName: 'before'; width: 120; height: 20; focus: true; activeFocusOnTab: true }\n"
                      "    CpuMeter { objectName: 'meter'; y: 20; width: 120; height: 40; running: false } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY2(window, qPrintable(component.errorString()));
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *before = window->findChild<QQuickItem *>(QStringLiteral("before"));
    auto *meter = window->findChild<QQuickItem *>(QStringLiteral("meter"));
    QVERIFY(before && meter);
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

QTEST_MAIN(TestKyCpuMeterKeys)
#include "tst_kycpumeterkeys.moc"
