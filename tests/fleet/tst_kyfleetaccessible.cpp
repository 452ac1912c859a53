// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget as screen readers see it, fed by a fake server: the
// tree of fleet, machines and processors, their texts, values and states.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetcpuwnd.h"
#include "kyseenevents.h"

namespace {

// Asks the server once more and reports whether an answer came within 5 seconds. The spy has to
// exist before refresh(), and wait() runs the event loop in which the reply arrives. An answer of
// either outcome counts, as only the signal is watched.
bool answer(KyFleetCpuWnd &w)
{
    QSignalSpy spy(&w, &KyFleetCpuWnd::answered);
    w.refresh();
    return spy.wait(5000);
}

// Finds a machine's row by its accessible name, or gives nullptr when no child has it. The tests
// call it again after an answer rather than keep the old pointer.
QAccessibleInterface *rowNamed(QAccessibleInterface *fleet, const QString &name)
{
    for (int i = 0; i < fleet->childCount(); ++i)
        if (fleet->child(i)->text(QAccessible::Name) == name)
            return fleet->child(i);
    return nullptr;
}

// Processor values of a row in child order, in percent. Each child must have a value interface, as
// it is used without a check.
QList<double> valuesOf(QAccessibleInterface *row)
{
    QList<double> out;
    for (int i = 0; i < row->childCount(); ++i)
        out << row->child(i)->valueInterface()->currentValue().toDouble();
    return out;
}

// Greyed state of each processor in child order, to be read next to valuesOf(). The state flag is
// a one-bit field, hence the cast to bool.
QList<bool> disabledOf(QAccessibleInterface *row)
{
    QList<bool> out;
    for (int i = 0; i < row->childCount(); ++i)
        out << bool(row->child(i)->state().disabled);
    return out;
}

} // namespace

// Each test builds its own widget and, where it needs answers, its own fake server, so no state
// passes between them through the class.
class TestFleetAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void treeOfMachinesAndProcessors();
    void droppedMachineGreysAndReadsZero();
    void hostTextsWin();
    void answerIsAnnounced();
};

void TestFleetAccessible::initTestCase()
{
    // Only the variable's presence counts, not its value. Activation may come after start-up, so
    // it is polled for up to 10 seconds; without the variable the run goes on and
    // answerIsAnnounced() may skip.
    if (qEnvironmentVariableIsSet("KY_EXPECT_ACCESSIBILITY"))
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

// Two machines, in label order; per processor a progress bar with the
// server's fraction to one decimal, a processor that did not run greyed
// and at 0.
void TestFleetAccessible::treeOfMachinesAndProcessors()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    // "web" is listed before "db" so that the order checked below must come from sorting. The -1
    // marks the processor that did not run.
    http.answers << KyFakeHttp::ok(vectorBody({{"web", {0.25, -1, 0.12345}}, {"db", {0.5}}}));
    // A minute between refreshes keeps the timer out of the test, so the single prepared answer is
    // enough.
    w.setInterval(60000);
    w.resize(400, 120);
    w.show();
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));

    QAccessibleInterface *fleet = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(fleet);
    QCOMPARE(fleet->role(), QAccessible::Grouping);
    QCOMPARE(fleet->text(QAccessible::Name), QStringLiteral("Fleet CPU usage"));
    QCOMPARE(fleet->text(QAccessible::Description), w.statusText());
    QCOMPARE(fleet->childCount(), 2); // the labels are told through the rows

    QAccessibleInterface *db = fleet->child(0);
    QAccessibleInterface *web = fleet->child(1);
    QCOMPARE(db->text(QAccessible::Name), QStringLiteral("db"));
    QCOMPARE(web->text(QAccessible::Name), QStringLiteral("web"));
    QCOMPARE(fleet->indexOfChild(web), 1);
    QCOMPARE(web->parent()->object(), &w);
    QCOMPARE(web->role(), QAccessible::Grouping);
    QVERIFY(!web->state().disabled);
    QCOMPARE(db->text(QAccessible::Description), QStringLiteral("CPU:50.00%"));
    QVERIFY(web->text(QAccessible::Description).startsWith(QStringLiteral("CPU:")));

    QCOMPARE(web->childCount(), 3);
    QStringList names;
    for (int i = 0; i < web->childCount(); ++i) {
        QAccessibleInterface *cell = web->child(i);
        QCOMPARE(cell->role(), QAccessible::ProgressBar);
        QVERIFY(cell->state().readOnly);
        QCOMPARE(cell->parent(), web);
        QCOMPARE(web->indexOfChild(cell), i);
        QCOMPARE(cell->valueInterface()->maximumValue().toDouble(), 100.0);
        QCOMPARE(cell->valueInterface()->minimumValue().toDouble(), 0.0);
        names << cell->text(QAccessible::Name);
    }
    QCOMPARE(names, QStringList({"CPU 0", "CPU 1", "CPU 2"}));
    // 0.25 reads 25.0, -1 reads 0.0, and 0.12345 is 12.345 percent, told as 12.3. The greyed state
    // below is what tells the stopped processor from an idle one.
    QCOMPARE(valuesOf(web), QList<double>({25.0, 0.0, 12.3}));
    QCOMPARE(disabledOf(web), QList<bool>({false, true, false}));
    QCOMPARE(valuesOf(db), QList<double>({50.0}));

    // A screen reader's pointer finds the machine and the processor under it.
    QAccessibleInterface *cell = web->child(2);
    // The cell has no usable rectangle until the layout has run, so wait for a width before taking
    // its centre. Both rect() and childAt() use screen coordinates.
    QTRY_VERIFY(cell->rect().width() > 0);
    const QPoint inCell = cell->rect().center();
    QCOMPARE(fleet->childAt(inCell.x(), inCell.y()), web);
    QCOMPARE(web->childAt(inCell.x(), inCell.y()), cell);
}

// A machine missing from a good answer keeps its row for a while, greyed:
// its group is disabled and every processor of it reads 0.
void TestFleetAccessible::droppedMachineGreysAndReadsZero()
{
    KyFleetCpuWnd w;
    KyFakeHttp http;
    // Machine "a" is there, then missing, then back, while "b" stays throughout as the control.
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.75}}, {"b", {0.25}}}))
                 << KyFakeHttp::ok(vectorBody({{"b", {0.5}}}))
                 << KyFakeHttp::ok(vectorBody({{"a", {0.1, 0.2}}, {"b", {0.5}}}));
    w.setInterval(60000);
    // Ten minutes is far longer than the test, so the row of "a" cannot be removed before it is
    // checked.
    w.setVanishDelay(600000);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    QAccessibleInterface *fleet = QAccessible::queryAccessibleInterface(&w);
    QAccessibleInterface *a = rowNamed(fleet, QStringLiteral("a"));
    QVERIFY(a);
    QCOMPARE(valuesOf(a), QList<double>({50.0, 75.0}));

    QVERIFY(answer(w));
    a = rowNamed(fleet, QStringLiteral("a"));
    QVERIFY(a);
    QVERIFY(a->state().disabled);
    QCOMPARE(valuesOf(a), QList<double>({0.0, 0.0}));
    QCOMPARE(disabledOf(a), QList<bool>({true, true}));
    QVERIFY(!rowNamed(fleet, QStringLiteral("b"))->state().disabled);

    // The machine is back: its row is enabled again and shows the new 0.1 and 0.2 as 10 and 20,
    // not the values from before the gap.
    QVERIFY(answer(w));
    a = rowNamed(fleet, QStringLiteral("a"));
    QVERIFY(!a->state().disabled);
    QCOMPARE(valuesOf(a), QList<double>({10.0, 20.0}));
}

// Name and description set by the host replace the built-in name and the status text. No source is
// set, so the fleet has no rows.
void TestFleetAccessible::hostTextsWin()
{
    KyFleetCpuWnd w;
    w.setAccessibleName(QStringLiteral("Build farm"));
    w.setAccessibleDescription(QStringLiteral("The CI machines"));
    QAccessibleInterface *fleet = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(fleet->text(QAccessible::Name), QStringLiteral("Build farm"));
    QCOMPARE(fleet->text(QAccessible::Description), QStringLiteral("The CI machines"));
    QCOMPARE(fleet->childCount(), 0);
}

// Answers are told only where the user is: the widget's description when
// it gains the focus, and the value of the cell with the focus, reached
// with the arrow keys.
void TestFleetAccessible::answerIsAnnounced()
{
    if (!QAccessible::isActive())
        QSKIP("accessibility is not active here (see tst_kyfleetaccessible_active)");
    KyFleetCpuWnd w;
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25}}})) << KyFakeHttp::ok(vectorBody({{"a", {0.75, -1}}}))
                 << KyFakeHttp::ok(vectorBody({{"a", {0.75, 0.5}}}));
    w.setInterval(60000);
    QSignalSpy first(&w, &KyFleetCpuWnd::answered);
    w.setSource(http.url());
    QVERIFY(first.wait(5000));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Activating the window may give the widget the focus, and the first half needs an answer to
    // arrive without it.
    w.clearFocus();
    QAccessibleInterface *fleet = QAccessible::queryAccessibleInterface(&w);
    QWidget *row = qobject_cast<QWidget *>(fleet->child(0)->object());
    QVERIFY(row);

    seen().clear();
    QAccessible::installUpdateHandler(record);
    QVERIFY(answer(w));
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
    QCOMPARE(seenFor(QAccessible::ValueChanged).size(), 0);

    w.setFocus();
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 1);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).at(0).object, static_cast<QObject *>(&w));
    // End moves the focus to the last cell, processor 1 of the only machine, which the second
    // answer left at -1.
    QTest::keyClick(&w, Qt::Key_End);
    QObject *cell1 = fleet->child(0)->child(1)->object();
    QVERIFY(static_cast<QWidget *>(cell1)->hasFocus());
    // Drops the events caused by moving the focus, so that only those of the next answer are
    // counted.
    seen().clear();
    const bool answered = answer(w);
    // The handler is removed before the result is checked, because a failing QVERIFY returns at
    // once and would leave it installed.
    QAccessible::installUpdateHandler(nullptr);
    QVERIFY(answered);
    QCOMPARE(seenFor(QAccessible::DescriptionChanged).size(), 0);
    const QList<Seen> values = seenFor(QAccessible::ValueChanged);
    // Processor 1 goes from not running to 0.5, so one event with 50.0 is due. Processor 0 stays
    // at 0.75 and lacks the focus, and the fleet's description is silent now that a cell has it.
    QCOMPARE(values.size(), 1);
    QCOMPARE(values.at(0).object, cell1);
    QCOMPARE(values.at(0).value.toDouble(), 50.0);
}

// Provides main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFleetAccessible)
#include "tst_kyfleetaccessible.moc"
