// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's rows as an item model, against a canned HTTP server: rows
// that come and go as the answers say, with the signals that let a view
// keep its delegates, and what a row's roles hold.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QtTest>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetrowsmodel.h"
#include "kyfleetsource.h"

namespace {

// The wait counts only signals that arrive while it runs, so the answer has to come through the
// event loop, as an HTTP reply does. Pass false for refresh right after setSource(), which sends
// the first request by itself.
bool answer(KyFleetSource &s, bool refresh = true)
{
    QSignalSpy spy(&s, &KyFleetSource::answered);
    if (refresh)
        s.refresh();
    return spy.wait(5000);
}

// What the model tells its views, one entry a signal.
class ModelLog : public QObject
{
public:
    // Attach it before setSource(), or the first insert goes unheard. Ranges are logged as Qt
    // gives them, both ends included.
    explicit ModelLog(QAbstractItemModel *model)
    {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { heard << QStringLiteral("insert %1-%2").arg(first).arg(last); });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { heard << QStringLiteral("remove %1-%2").arg(first).arg(last); });
        // No expected list holds a move or a reset, so a model that used either would fail the
        // comparison.
        connect(model, &QAbstractItemModel::rowsMoved, this, [this](const QModelIndex &, int first, int, const QModelIndex &, int to) {
            heard << QStringLiteral("move %1 to %2").arg(first).arg(to);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this]() { heard << QStringLiteral("reset"); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            heard << QStringLiteral("data %1-%2").arg(from.row()).arg(to.row());
        });
    }
    // Empties the log, so each comparison covers only the signals since the one before it.
    QStringList take() { return std::exchange(heard, QStringList()); }
    // Looks without emptying, so a test can poll for a signal and still take it afterwards.
    int count() const { return int(heard.size()); }

private:
    QStringList heard;
};

QStringList labelsOf(const QAbstractItemModel *model)
{
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data(KyFleetRowsModel::LabelRole).toString();
    return out;
}

// Widens from float because the model's values were rounded to float first: double(0.1f) is not
// 0.1, and a list written in doubles would not match.
QVariantList floats(std::initializer_list<float> values)
{
    QVariantList out;
    for (float v : values)
        out << double(v);
    return out;
}

} // namespace

// Lets a test table hold an Answer as a column and QFETCH get it back.
Q_DECLARE_METATYPE(KyFakeHttp::Answer)

class TestFleetRowsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs this with the test of the same name less the _data suffix and runs that test
    // once for each row.
    void rowsFollowAnswers_data();
    void rowsFollowAnswers();
    void rowData();
    void pastComesInOneChange();
};

void TestFleetRowsModel::rowsFollowAnswers_data()
{
    QTest::addColumn<int>("maxRows");
    // With 0 a machine missing from a good answer loses its row at that answer; 30000 outlasts the
    // test.
    QTest::addColumn<int>("vanishMs");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<KyFakeHttp::Answer>("second");
    QTest::addColumn<QStringList>("rowsThen");
    QTest::addColumn<QStringList>("heard");
    const auto ok = [](const QList<Fractions> &m) { return KyFakeHttp::ok(vectorBody(m)); };
    const QByteArray abcd = vectorBody({{"a", {0.5}}, {"b", {0.5}}, {"c", {0.5}}, {"d", {0.5}}});
    // The second answer lists c, b, a, yet rows stand in label order: b goes in at row 1, between
    // a and c, and one change then covers rows 0 to 2.
    QTest::newRow("one joins between two") << 16 << 30000 << vectorBody({{"a", {0.5}}, {"c", {0.5}}})
                                           << ok({{"c", {0.5}}, {"b", {0.5}}, {"a", {0.5}}})
                                           << QStringList{"a", "b", "c"} << QStringList{"insert 1-1", "data 0-2"};
    // Rows go from the bottom up: d leaves row 3 first, so a is still at row 0 when its turn
    // comes.
    QTest::newRow("one goes at each end") << 16 << 0 << abcd << ok({{"b", {0.5}}, {"c", {0.5}}})
                                          << QStringList{"b", "c"} << QStringList{"remove 3-3", "remove 0-0", "data 0-1"};
    // b and c stand side by side at rows 1 and 2, so a single removal takes both.
    QTest::newRow("neighbours go at once") << 16 << 0 << abcd << ok({{"a", {0.5}}, {"d", {0.5}}})
                                           << QStringList{"a", "d"} << QStringList{"remove 1-2", "data 0-1"};
    // Two rows for three machines: b and c (0.9, 0.8) show first, then a and b (0.95, 0.9). c
    // leaves row 1 before a enters at row 0. The vanish delay does not hold c, which was answered
    // but is no longer among the busiest.
    QTest::newRow("the busiest change") << 2 << 30000 << vectorBody({{"a", {0.1}}, {"b", {0.9}}, {"c", {0.8}}})
                                        << ok({{"a", {0.95}}, {"b", {0.9}}, {"c", {0.1}}}) << QStringList{"a", "b"}
                                        << QStringList{"remove 1-1", "insert 0-0", "data 0-1"};
    // A missing machine keeps its row, greyed, for the vanish delay; a
    // failure keeps every row.
    QTest::newRow("one missing") << 16 << 30000 << abcd << ok({{"a", {0.5}}}) << QStringList{"a", "b", "c", "d"}
                                 << QStringList{"data 0-3"};
    // The vanish delay is 0 here, so the rows stay because the query failed and not because a
    // delay is still running.
    QTest::newRow("a failure") << 16 << 0 << abcd << KyFakeHttp::Answer{503, "Service Unavailable", "down"}
                               << QStringList{"a", "b", "c", "d"} << QStringList{"data 0-3"};
}

// Each answer changes the rows with one dataChanged(), after inserting and
// removing rows as the machines come and go: an index kept by a view
// still names its machine, or is gone with it.
void TestFleetRowsModel::rowsFollowAnswers()
{
    QFETCH(int, maxRows);
    QFETCH(int, vanishMs);
    QFETCH(QByteArray, first);
    QFETCH(KyFakeHttp::Answer, second);
    QFETCH(QStringList, rowsThen);
    QFETCH(QStringList, heard);
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(first) << second;
    KyFleetSource s;
    // Long enough that no timer refresh slips in and takes an answer or adds signals.
    s.setInterval(60000);
    s.setMaxRows(maxRows);
    s.setVanishDelay(vanishMs);
    KyFleetRowsModel *model = s.rows();
    QVERIFY(model);
    QCOMPARE(s.rows(), model);
    // Checks the model's own consistency as its signals come, and reports a breach as a failure of
    // this test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ModelLog log(model);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    const QStringList before = labelsOf(model);
    QCOMPARE(before, s.shownMachines());
    // The first answer fills an empty model in one insertion: four machines give "insert 0-3" and
    // "data 0-3".
    QCOMPARE(log.take(), QStringList({QStringLiteral("insert 0-%1").arg(before.size() - 1),
                                      QStringLiteral("data 0-%1").arg(before.size() - 1)}));
    // Persistent indexes are moved or made invalid by the model's insert and remove calls; plain
    // ones would go stale.
    QList<QPersistentModelIndex> kept;
    for (int i = 0; i < model->rowCount(); ++i)
        kept << QPersistentModelIndex(model->index(i, 0));

    QVERIFY(answer(s));
    QCOMPARE(labelsOf(model), rowsThen);
    QCOMPARE(labelsOf(model), s.shownMachines());
    QCOMPARE(model->property("count").toInt(), int(rowsThen.size()));
    QCOMPARE(log.take(), heard);
    // In "the busiest change" the index kept for b follows it from row 0 to row 1, while the one
    // for c turns invalid, which is right only because c is no longer shown.
    for (int i = 0; i < kept.size(); ++i) {
        if (kept.at(i).isValid())
            QCOMPARE(kept.at(i).data(KyFleetRowsModel::LabelRole).toString(), before.at(i));
        else
            QVERIFY(!rowsThen.contains(before.at(i)));
    }
}

// A row's roles, as it is fed answer by answer and greyed by a failure.
void TestFleetRowsModel::rowData()
{
    KyFakeHttp http;
    // The -1 stands for a cell that did not run. It is left out of the total: (0.1 + 0.6) / 2
    // gives 35%.
    const KyFakeHttp::Answer b = KyFakeHttp::ok(vectorBody({{"b", {0.1, -1, 0.6}}}));
    http.answers << b << b << b << b << KyFakeHttp::Answer{503, "Service Unavailable", "down"};
    KyFleetSource s;
    s.setInterval(60000);
    s.setHistoryLength(2);
    QAbstractItemModelTester tester(s.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QHash<int, QByteArray> names = s.rows()->roleNames();
    // Compared as a set, since QHash has no fixed order.
    QCOMPARE(QSet<QByteArray>(names.cbegin(), names.cend()),
             QSet<QByteArray>({"label", "total", "busy", "reachable", "cells", "active", "fractions", "history", "samples"}));
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QCOMPARE(s.rows()->rowCount(), 1);
    QCOMPARE(s.rows()->rowOf(QStringLiteral("b")), 0);
    QCOMPARE(s.rows()->rowOf(QStringLiteral("a")), -1);
    // A plain index can be kept through all five answers because this one row is never moved or
    // removed.
    const QModelIndex row = s.rows()->index(0, 0);
    QCOMPARE(row.data().toString(), QStringLiteral("b"));
    QCOMPARE(row.data(KyFleetRowsModel::TotalRole).toString(), QStringLiteral("CPU:35.00%"));
    // Worked out in float as well, so that the expected value carries the same rounding.
    QCOMPARE(row.data(KyFleetRowsModel::BusyRole).toDouble(), double(35.0f / 100.0f));
    QCOMPARE(row.data(KyFleetRowsModel::ReachableRole).toBool(), true);
    QCOMPARE(row.data(KyFleetRowsModel::CellsRole).toInt(), 3);
    QCOMPARE(row.data(KyFleetRowsModel::ActiveRole).toList(), QVariantList({true, false, true}));
    QCOMPARE(row.data(KyFleetRowsModel::FractionsRole).toList(), floats({0.1f, -1.0f, 0.6f}));
    // New to the view, the row waited for a past this server does not keep.
    const QVariantList empty{QVariantList(), QVariantList(), QVariantList()};
    // An empty history still has one list for each of the three cells, whereas samples with
    // nothing to feed are an empty list outright.
    QCOMPARE(row.data(KyFleetRowsModel::HistoryRole).toList(), empty);
    QCOMPARE(row.data(KyFleetRowsModel::SamplesRole).toList(), QVariantList());

    QVERIFY(answer(s));
    // The cell that did not run is fed 0 here, though the fractions role keeps its -1.
    const QVariantList once{floats({0.1f}), floats({0.0f}), floats({0.6f})};
    QCOMPARE(row.data(KyFleetRowsModel::SamplesRole).toList(), once);
    QCOMPARE(row.data(KyFleetRowsModel::HistoryRole).toList(), once);
    QVERIFY(answer(s));
    QVERIFY(answer(s));
    // The history keeps the newest historyLength() samples.
    const QVariantList twice{floats({0.1f, 0.1f}), floats({0.0f, 0.0f}), floats({0.6f, 0.6f})};
    // Three samples have been fed by now, from the second to the fourth answer, and a history
    // length of 2 drops the oldest.
    QCOMPARE(row.data(KyFleetRowsModel::HistoryRole).toList(), twice);

    // A failure greys the row and feeds nothing: a view that appends the
    // samples at each change appends none.
    QVERIFY(answer(s));
    QVERIFY(!s.lastAnswerOk());
    QCOMPARE(row.data(KyFleetRowsModel::ReachableRole).toBool(), false);
    QCOMPARE(row.data(KyFleetRowsModel::ActiveRole).toList(), QVariantList({false, false, false}));
    QCOMPARE(row.data(KyFleetRowsModel::SamplesRole).toList(), QVariantList());
    // The history and the total text stay as the last good answer left them.
    QCOMPARE(row.data(KyFleetRowsModel::HistoryRole).toList(), twice);
    QCOMPARE(row.data(KyFleetRowsModel::TotalRole).toString(), QStringLiteral("CPU:35.00%"));
}

// A row new to the view takes its past from one range query: all of it in
// one change, as its samples and its history.
void TestFleetRowsModel::pastComesInOneChange()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    // The sample is stamped with the present time so that it lands at the newest end of the range
    // asked for.
    const QByteArray now = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    http.routes.insert("/api/v1/query_range",
                       {KyFakeHttp::ok("{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":["
                                       "{\"metric\":{\"instance\":\"a\",\"cpu\":\"0\"},\"values\":[["
                                       + now + ",\"0.25\"]]}]}}")});
    KyFleetSource s;
    s.setInterval(60000);
    s.setHistoryLength(5);
    QAbstractItemModelTester tester(s.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    ModelLog log(s.rows());
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    // Taking the log here empties it, so the count awaited next is that of the past alone.
    QCOMPARE(log.take(), QStringList({"insert 0-0", "data 0-0"}));
    // The past arrives after answered(), so this runs the event loop until its change is heard.
    QTRY_COMPARE(log.count(), 1);
    QCOMPARE(log.take(), QStringList({"data 0-0"}));
    const QModelIndex row = s.rows()->index(0, 0);
    const QVariantList past = row.data(KyFleetRowsModel::SamplesRole).toList();
    QCOMPARE(past.size(), 1);
    // The server gave a single value, yet the cell gets a full five samples, with 0.25 as the
    // last.
    QCOMPARE(past.at(0).toList().size(), 5);
    QCOMPARE(past.at(0).toList().last().toDouble(), 0.25);
    QCOMPARE(row.data(KyFleetRowsModel::HistoryRole).toList(), past);
}

QTEST_MAIN(TestFleetRowsModel)
#include "tst_kyfleetrowsmodel.moc"
