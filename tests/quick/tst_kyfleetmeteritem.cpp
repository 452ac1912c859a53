// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The FleetMeter item against the fleet widget over one canned server: the
// same machines, and at ratio 1, grabbed under the software scene graph,
// every row's cells where the widget lays them out, with its cells' pixels,
// in light and dark desktop themes and across a switch between them; and
// the item as screen readers see it.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

#include <functional>
#include <memory>

#include "kycpuinfowidget.h"
#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetcpuwnd.h"
#include "kyitemaccessible.h"
#include "kyitemgrab.h"
#include "kythemepalettes.h"

namespace {

// Qt 5 knows Qt Quick's Accessible type, which the items describe
// themselves with, once a document has imported QtQuick; on Qt 6 the
// module imports it, whatever the document imports.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
const char kQtQuickOnQt5[] = "import QtQuick 2.0\n";
#else
const char kQtQuickOnQt5[] = "";
#endif

const QSize kSize(520, 140);

// A matrix answer for machine a's first processor: eight points, 30 s apart.
QByteArray historyBody()
{
    QByteArray values;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 8; ++i)
        values += (i ? "," : "") + QByteArray("[") + QByteArray::number(now - 30 * (7 - i)) + ",\""
                + QByteArray::number(0.125 * i) + "\"]";
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":["
           "{\"metric\":{\"instance\":\"a\",\"cpu\":\"0\"},\"values\":[" + values + "]}]}}";
}

class Scene
{
public:
    Scene()
    {
        engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(QByteArray(kQtQuickOnQt5) + "import KyCpuUsage 1.0\nFleetMeter { interval: 30000; maxInfoWidth: 9 }\n", QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!item)
            qFatal("%s", qPrintable(component.errorString()));
        item->setParentItem(window.contentItem());
        item->setSize(kSize);
        window.resize(kSize);
        window.show();
    }

    QImage grab()
    {
        const QImage grabbed = kyGrabItem(item.get());
        if (grabbed.isNull())
            return grabbed;
        // What a cell leaves undrawn shows what is behind it: for a widget
        // grab, its palette's window colour.
        QImage image(grabbed.size(), QImage::Format_RGB32);
        image.fill(QApplication::palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.drawImage(0, 0, grabbed);
        return image;
    }

    QRect cellRect(const QString &machine, int cell) const
    {
        QRect r;
        QMetaObject::invokeMethod(item.get(), "cellRect", Q_RETURN_ARG(QRect, r), Q_ARG(QString, machine), Q_ARG(int, cell));
        return r;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
};

// Whether the widget and the item both took a good answer to what ask()
// sent them (a refresh by default). Each side's answered() is waited for,
// not lastAnswerOk(): the widget's rows come an event after the answer, and
// its answered() with them, so one waited for by lastAnswerOk() would be
// told at the next wait and pass for the answer to a later question.
bool bothAnswer(KyFleetCpuWnd &w, QQuickItem *item, const std::function<void()> &ask = {})
{
    QSignalSpy fromWidget(&w, &KyFleetCpuWnd::answered);
    QSignalSpy fromItem(item, SIGNAL(answered(bool)));
    if (ask) {
        ask();
    } else {
        w.refresh();
        QMetaObject::invokeMethod(item, "refresh");
    }
    const auto told = [](QSignalSpy &spy) {
        return (!spy.isEmpty() || spy.wait(5000)) && spy.size() == 1 && spy.first().at(0).toBool();
    };
    return told(fromWidget) && told(fromItem);
}

} // namespace

class TestKyFleetMeterItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_palette = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_palette); }

    void sameRowsAsTheWidget_data();
    void sameRowsAsTheWidget();
    void accessible();
    void tokenFileOverTheToken();
    void listViewShowsTheRows();

private:
    QPalette m_palette;
};

void TestKyFleetMeterItem::sameRowsAsTheWidget_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<QByteArray>("second"); // the second machine's label
    // The application's palette at first, and after the first comparison.
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QPalette>("laterPalette");
    // The server's past fills new rows' cells; a history still on its way
    // leaves them unfed.
    QTest::newRow("history at once") << true << QByteArray("bb") << breeze() << breeze();
    QTest::newRow("not fed yet") << false << QByteArray("bb") << breeze() << breeze();
    // Names take at most a third of the width.
    QTest::newRow("a long name") << true << QByteArray(120, 'b') << breeze() << breeze();
    QTest::newRow("Breeze Dark") << true << QByteArray("bb") << breezeDark() << breezeDark();
    QTest::newRow("Adwaita to Adwaita-Dark") << true << QByteArray("bb") << adwaita() << adwaitaDark();
    QTest::newRow("Breeze Dark to Breeze") << true << QByteArray("bb") << breezeDark() << breeze();
}

void TestKyFleetMeterItem::sameRowsAsTheWidget()
{
    QFETCH(bool, history);
    QFETCH(QByteArray, second);
    QFETCH(QPalette, palette);
    QFETCH(QPalette, laterPalette);
    QApplication::setPalette(palette);

    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25, -1}}, {second.constData(), {0.75}}, {"c", {0.1}}}));
    KyFakeHttp::Answer past = KyFakeHttp::ok(historyBody());
    past.hang = !history;
    http.routes.insert("/api/v1/query_range", {past});

    KyFleetCpuWnd w;
    w.setInterval(30000);
    w.setMaxInfoWidth(9);
    w.setMaxRows(2);
    w.resize(kSize);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    scene.item->setProperty("maxRows", 2);

    QVERIFY(bothAnswer(w, scene.item.get(), [&]() {
        w.setSource(http.url());
        scene.item->setProperty("source", http.url());
    }));
    if (history) {
        // A refresh waits for the history on its way, then adds one sample.
        QTRY_COMPARE(http.requestsFor("/api/v1/query_range").size(), 2);
        QVERIFY(bothAnswer(w, scene.item.get()));
        // Both ask for the same past: as many points, as far back.
        const QList<QByteArray> asked = http.requestsFor("/api/v1/query_range");
        auto span = [](const QByteArray &request) {
            auto param = [&](const char *name) {
                const QByteArray key = QByteArray("&") + name + '=';
                return request.mid(request.indexOf(key) + key.size()).split('&').first().split(' ').first().toLongLong();
            };
            return QStringLiteral("%1 by %2").arg(param("end") - param("start")).arg(param("step"));
        };
        QCOMPARE(span(asked.at(1)), span(asked.at(0)));
    }

    const QStringList machines = {QStringLiteral("a"), QString::fromLatin1(second)};
    QCOMPARE(scene.item->property("shownMachines").toStringList(), machines);
    QCOMPARE(w.shownMachines(), machines);
    QCOMPARE(scene.item->property("machineCount").toInt(), 3);
    QCOMPARE(scene.item->property("hiddenText").toString(), QStringLiteral("1 more machine is hidden; the busiest are shown"));
    QCOMPARE(scene.item->property("statusText").toString(), w.statusText().replace(w.source().toString(), http.url().toString()));

    // Every cell of both, in the application's palette: a fed cell's inside
    // is white in a light one, dark in a dark one, as a panel's whose host
    // chose no colours.
    const auto compare = [&](const char *when) {
        // The widget lays its rows out at its next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        const QImage image = scene.grab();
        QCOMPARE(image.size(), kSize);
        for (const QString &machine : machines) {
            const QList<KyCpuInfoWidget *> cells = w.findChild<QWidget *>(machine)->findChildren<KyCpuInfoWidget *>();
            QCOMPARE(cells.size(), machine == QLatin1String("a") ? 3 : 1);
            QVERIFY(scene.cellRect(machine, int(cells.size())).isNull());
            for (int i = 0; i < cells.size(); ++i) {
                const QRect r = scene.cellRect(machine, i);
                QCOMPARE(r, QRect(cells.at(i)->mapTo(&w, QPoint()), cells.at(i)->size()));
                const QImage expected = cells.at(i)->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QImage actual = image.copy(r);
                if (actual != expected) {
                    expected.save(QDir::temp().filePath(QStringLiteral("fleetmeter-expected.png")));
                    actual.save(QDir::temp().filePath(QStringLiteral("fleetmeter-actual.png")));
                }
                const QString where = QStringLiteral("%1, cell %2, %3").arg(machine).arg(i).arg(QLatin1String(when));
                QVERIFY2(actual == expected, qPrintable(where));
                // Row 1 inside the border of a fed cell: background, above
                // any stripe or bar these samples reach.
                const QRgb inside = actual.pixel(1, 1);
                QVERIFY2(!history || (dark ? qGray(inside) < 96 : inside == qRgb(255, 255, 255)),
                         qPrintable(where + QStringLiteral(": #%1").arg(inside & 0xffffff, 6, 16, QLatin1Char('0'))));
            }
        }
    };
    compare("at first");
    if (laterPalette != palette) {
        QApplication::setPalette(laterPalette);
        QTRY_VERIFY(w.palette().color(QPalette::Window) == laterPalette.color(QPalette::Window));
        compare("after the switch");
    }
}

void TestKyFleetMeterItem::accessible()
{
    // Machine a: cpu0 half busy, cpu1 a quarter, cpu2 did not run; then bb
    // drops out of the answers and is kept, greyed, as the widget keeps it.
    // The widget and the item each take their own server's answers in turn.
    KyFakeHttp http, widgetHttp;
    for (KyFakeHttp *server : {&http, &widgetHttp})
        server->answers << KyFakeHttp::ok(vectorBody({{"a", {0.5, 0.25, -1}}, {"bb", {0.75}}, {"c", {0.1}}}))
                        << KyFakeHttp::ok(vectorBody({{"a", {0.125, 0.25, -1}}, {"c", {0.1}}}));
    KyFleetCpuWnd w;
    w.setInterval(30000);
    w.setMaxRows(2);
    w.resize(kSize);
    w.show();
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    scene.item->setProperty("maxRows", 2);
    QVERIFY(bothAnswer(w, scene.item.get(), [&]() {
        w.setSource(widgetHttp.url());
        scene.item->setProperty("source", http.url());
    }));

    QAccessibleInterface *meter = kyAccessibleFromWindow(scene.item.get());
    QVERIFY(meter);
    QCOMPARE(meter->role(), QAccessible::Grouping);
    QCOMPARE(meter->text(QAccessible::Name), QStringLiteral("Fleet CPU usage"));
    // Below the rows, what the item writes under them.
    QCOMPARE(meter->text(QAccessible::Description), QStringLiteral("1 more machine is hidden; the busiest are shown\n")
                                                        + scene.item->property("statusText").toString());

    struct Cell {
        double value;
        bool disabled;
    };
    const auto check = [&](const QMap<QString, QList<Cell>> &machines, const QString &unreachable) {
        QCOMPARE(meter->childCount(), int(machines.size()));
        int r = 0;
        for (auto m = machines.begin(); m != machines.end(); ++m, ++r) {
            QAccessibleInterface *row = meter->child(r);
            QVERIFY(row && row->isValid());
            QCOMPARE(meter->indexOfChild(row), r);
            QCOMPARE(row->parent(), meter);
            QCOMPARE(row->role(), QAccessible::Grouping);
            QCOMPARE(row->text(QAccessible::Name), m.key());
            // The total the widget's row shows beside its name.
            QCOMPARE(row->text(QAccessible::Description), w.findChild<QWidget *>(m.key())->findChild<QLabel *>(QStringLiteral("total"))->text());
            QCOMPARE(row->rect().center().y(), scene.item->mapToGlobal(scene.cellRect(m.key(), 0).center()).toPoint().y());
            QCOMPARE(row->childCount(), int(m->size()));
            for (int i = 0; i < m->size(); ++i) {
                QAccessibleInterface *cell = row->child(i);
                QVERIFY(cell);
                QCOMPARE(row->indexOfChild(cell), i);
                QCOMPARE(cell->parent(), row);
                QCOMPARE(cell->role(), QAccessible::Slider);
                QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("CPU %1").arg(i));
                // Greyed: its processor did not run, or its machine is unreachable.
                QCOMPARE(cell->text(QAccessible::Description),
                         m->at(i).disabled || m.key() == unreachable ? QStringLiteral("offline") : QString());
                QAccessibleValueInterface *value = cell->valueInterface();
                QVERIFY(value);
                QCOMPARE(value->currentValue().toDouble(), m->at(i).value);
                QCOMPARE(value->maximumValue().toDouble(), 100.0);
                // Where it is drawn, so a pointer finds it.
                const QRect drawn = scene.cellRect(m.key(), i);
                QCOMPARE(cell->rect().size(), drawn.size());
                // (Qt Quick answers the deepest part under the point.)
                QAccessibleInterface *hit = meter->childAt(cell->rect().center().x(), cell->rect().center().y());
                QVERIFY(hit == row || hit == cell);
                QCOMPARE(row->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
            }
        }
    };
    check({{QStringLiteral("a"), {{50.0, false}, {25.0, false}, {0.0, true}}}, {QStringLiteral("bb"), {{75.0, false}}}}, QString());
    if (QTest::currentTestFailed())
        return;
    QAccessibleInterface *bbCell = meter->child(1)->child(0);

    QVERIFY(bothAnswer(w, scene.item.get()));
    check({{QStringLiteral("a"), {{12.5, false}, {25.0, false}, {0.0, true}}}, {QStringLiteral("bb"), {{0.0, true}}}},
          QStringLiteral("bb"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(meter->child(1)->child(0), bbCell);

    // A row no longer shown takes its interfaces along, none being left to
    // answer for a machine that is gone; the row kept keeps its own.
    QList<QAccessible::Id> rows, firstCells;
    for (int r = 0; r < 2; ++r) {
        rows << QAccessible::uniqueId(meter->child(r));
        firstCells << QAccessible::uniqueId(meter->child(r)->child(0));
    }
    scene.item->setProperty("maxRows", 1);
    QVERIFY(bothAnswer(w, scene.item.get()));
    const QStringList shown = scene.item->property("shownMachines").toStringList();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(meter->childCount(), 1);
    const int kept = shown.first() == QLatin1String("a") ? 0 : 1;
    QCOMPARE(meter->child(0)->text(QAccessible::Name), shown.first());
    QCOMPARE(QAccessible::uniqueId(meter->child(0)), rows.at(kept));
    QVERIFY(!QAccessible::accessibleInterface(rows.at(1 - kept)));
    QVERIFY(!QAccessible::accessibleInterface(firstCells.at(1 - kept)));
    QVERIFY(QAccessible::accessibleInterface(firstCells.at(kept)));
}

// A token file, set before or after a literal token, is what is sent, and
// its rotation is taken up.
void TestKyFleetMeterItem::tokenFileOverTheToken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("token"));
    auto put = [&](const QByteArray &token) {
        QFile f(path + QStringLiteral(".new"));
        return f.open(QIODevice::WriteOnly) && f.write(token) == token.size() && f.flush()
            && ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
    };
    QVERIFY(put("tok-1\n"));
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}}));
    Scene scene;
    scene.item->setProperty("interval", 60000);
    scene.item->setProperty("bearerTokenFile", path);
    scene.item->setProperty("bearerToken", QStringLiteral("literal"));
    QSignalSpy answered(scene.item.get(), SIGNAL(answered(bool)));
    scene.item->setProperty("source", http.url());
    QVERIFY(answered.wait(5000));
    QVERIFY2(http.requests.last().contains("\r\nAuthorization: Bearer tok-1\r\n"), http.requests.last().constData());
    QVERIFY(put("tok-2\n"));
    answered.clear();
    QMetaObject::invokeMethod(scene.item.get(), "refresh");
    QVERIFY(answered.wait(5000));
    QVERIFY2(http.requests.last().contains("\r\nAuthorization: Bearer tok-2\r\n"), http.requests.last().constData());
}

namespace {

// The texts of a ListView's delegates, top to bottom, and the delegates.
QList<QPair<QString, QObject *>> delegatesOf(QQuickItem *list)
{
    QList<QPair<QString, QObject *>> out;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    QList<QQuickItem *> items = content ? content->childItems() : QList<QQuickItem *>();
    std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    for (QQuickItem *item : items)
        if (item->isVisible() && item->property("text").isValid())
            out << qMakePair(item->property("text").toString(), static_cast<QObject *>(item));
    return out;
}

QStringList textsOf(QQuickItem *list)
{
    QStringList out;
    for (const auto &d : delegatesOf(list))
        out << d.first;
    return out;
}

} // namespace

// A host's own ListView over the item's rows shows each row with its
// roles, and keeps a row's delegate while another machine joins.
void TestKyFleetMeterItem::listViewShowsTheRows()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"a", {0.5}}, {"c", {0.1, 0.3}}}))
                 << KyFakeHttp::ok(vectorBody({{"a", {0.25}}, {"b", {1}}, {"c", {0.1, 0.3}}}));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nimport KyCpuUsage 1.0\n"
                      "Item {\n"
                      "    width: 300; height: 200\n"
                      "    FleetMeter { id: fleet; objectName: \"fleet\"; interval: 60000; visible: false }\n"
                      "    ListView {\n"
                      "        objectName: \"list\"; anchors.fill: parent; model: fleet.rows\n"
                      "        delegate: Text { text: label + \" \" + total + (reachable ? \"\" : \" away\") }\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *fleet = root->findChild<QQuickItem *>(QStringLiteral("fleet"));
    auto *list = root->findChild<QQuickItem *>(QStringLiteral("list"));
    QVERIFY(fleet && list);
    QCOMPARE(fleet->property("rows").value<QAbstractItemModel *>()->rowCount(), 0);

    QSignalSpy answered(fleet, SIGNAL(answered(bool)));
    fleet->setProperty("source", http.url());
    QVERIFY(answered.wait(5000));
    QTRY_COMPARE(textsOf(list), QStringList({"a CPU:50.00%", "c CPU:20.00%"}));
    // Marked, as a delegate holding state of its own would be.
    delegatesOf(list).at(0).second->setProperty("kept", true);

    QMetaObject::invokeMethod(fleet, "refresh");
    QVERIFY(answered.wait(5000));
    QTRY_COMPARE(textsOf(list), QStringList({"a CPU:25.00%", "b CPU:100.00%", "c CPU:20.00%"}));
    QVERIFY(delegatesOf(list).at(0).second->property("kept").toBool());

    // A failure greys every row: the delegates say so.
    http.answers = {KyFakeHttp::Answer{503, "Service Unavailable", "down"}};
    QMetaObject::invokeMethod(fleet, "refresh");
    QVERIFY(answered.wait(5000));
    QTRY_COMPARE(textsOf(list), QStringList({"a CPU:25.00% away", "b CPU:100.00% away", "c CPU:20.00% away"}));
}

QTEST_MAIN(TestKyFleetMeterItem)

#include "tst_kyfleetmeteritem.moc"
