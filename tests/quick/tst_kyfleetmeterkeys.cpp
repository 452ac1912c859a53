// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A FleetMeter, fed by a fake server, as a screen-reader user meets it:
// Tab to the meter, the arrow keys along the cells row after row, and (with
// accessibility active, tst_kyfleetmeterkeys_active) one value change per
// answer, from the cell the user is on.
#include <QtTest>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyitemaccessible.h"
#include "kyseenevents.h"

// Feeds a FleetMeter two rows of cells from a fake HTTP server, then sends key presses to its
// window and reads the result back through the accessibility tree. Where the user stands is judged
// by the focused state of the meter's interface and of its cells. The keyboard walk runs
// everywhere, while the check of change events after a second answer runs only with accessibility
// active.
class TestKyFleetMeterKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keysWalkTheCellsRowAfterRow();
};

void TestKyFleetMeterKeys::initTestCase()
{
    // With this variable set, inactive accessibility fails the run here instead of letting the
    // later QSKIP hide it.
    if (qEnvironmentVariableIsSet("KY_EXPECT_ACCESSIBILITY"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestKyFleetMeterKeys::keysWalkTheCellsRowAfterRow()
{
    KyFakeHttp http;
    // Row a holds two cells and row bb one, so the flattened indexes are 0 and 1 for a, 2 for bb.
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}, {"bb", {0.75}}}));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.1\nimport QtQuick.Window 2.1\nimport KyCpuUsage 1.0\n"
                      "Window { width: 200; height: 100; visible: true\n"
                      "    TextInput { width: 200; height: 20; focus: true; activeFocusOnTab: true }\n"
                      "    FleetMeter { objectName: 'meter'; y: 20; width: 200; height: 80; interval: 60000 } }\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY2(window, qPrintable(component.errorString()));
    auto *meter = window->findChild<QQuickItem *>(QStringLiteral("meter"));
    QVERIFY(meter);
    // The spy exists before the source is set, so the first answer cannot slip past it.
    QSignalSpy answered(meter, SIGNAL(answered(bool)));
    meter->setProperty("source", http.url());
    QVERIFY(answered.wait(5000));
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));

    QAccessibleInterface *iface = kyAccessibleFromWindow(meter);
    QVERIFY(iface);
    QTRY_COMPARE(iface->childCount(), 2);
    QList<QAccessibleInterface *> cells;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < iface->child(r)->childCount(); ++i)
            cells << iface->child(r)->child(i);
    QCOMPARE(cells.size(), 3);
    // True only if exactly the expected element is focused: -1 stands for the meter itself, 0 to 2
    // for a cell.
    const auto userOn = [&](int on) {
        if (bool(iface->state().focused) != (on == -1))
            return false;
        for (int i = 0; i < cells.size(); ++i)
            if (bool(cells.at(i)->state().focused) != (on == i))
                return false;
        return true;
    };

    // The TextInput holds the focus at first, so Tab has somewhere to leave from.
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(meter->hasActiveFocus());
    QVERIFY(userOn(-1));
    // From the meter itself, the first Right enters cell 0 and the second reaches cell 1.
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    QVERIFY(userOn(1));
    QTest::keyClick(window, Qt::Key_Down); // on into the next row
    QVERIFY(userOn(2));
    QTest::keyClick(window, Qt::Key_Home);
    QVERIFY(userOn(0));

    if (!QAccessible::isActive())
        QSKIP("accessibility is not active here (see tst_kyfleetmeterkeys_active)");
    QTest::keyClick(window, Qt::Key_End);
    QVERIFY(userOn(2));
    QAccessible::installUpdateHandler(record);
    seen().clear();
    QMetaObject::invokeMethod(meter, "refresh");
    // The result is kept and checked only after the handler is removed, because a failing QVERIFY
    // returns at once and would leave it installed.
    const bool again = answered.wait(5000);
    QAccessible::installUpdateHandler(nullptr);
    QVERIFY(again);
    const QList<Seen> values = seenFor(QAccessible::ValueChanged);
    // Three cells are refreshed, yet only the one the user is on, cell 2, may announce its value.
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).value.toDouble(), cells.at(2)->valueInterface()->currentValue().toDouble());
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
}

QTEST_MAIN(TestKyFleetMeterKeys)
#include "tst_kyfleetmeterkeys.moc"
