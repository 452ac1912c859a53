// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item against the widgets: every cell has the pixels of a
// KyCpuInfoWidget fed the same samples, laid out where the panel lays its
// cells, in light and dark desktop themes, across a switch between them
// and with the colour rule the host chooses; the item's implicit size is
// the panel's size hint. Meters draw their model's histories, so meters
// that share a model show the same cells, and the colours a host sets land on their parts of the cells.
// Stacked, the bars split by mode as a stacked widget's, from the shares
// the model keeps beside its history.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycpuusagemodel.h"
#include "kyfixturemachine.h"
#include "kyitemaccessible.h"
#include "kythemepalettes.h"

namespace {

using Cpu = KyFixtureMachine::Cpu;

// What the window shows of `item`, in device pixels. Qt 5's software
// scene graph grabs no window, and there the item is rendered alone, at the
// window's ratio.
QImage grabItem(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    const qreal r = window->effectiveDevicePixelRatio();
    const QImage all = window->grabWindow();
    if (all.isNull()) {
        QSharedPointer<QQuickItemGrabResult> result = item->grabToImage((item->size() * r).toSize());
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        return result && ready.wait(5000) ? result->image().convertToFormat(QImage::Format_RGB32) : QImage();
    }
    const QRectF inScene = item->mapRectToScene(item->boundingRect());
    return all.copy(QRectF(inScene.topLeft() * r, inScene.size() * r).toRect()).convertToFormat(QImage::Format_RGB32);
}

QImage logical(const QImage &device, int ratio)
{
    return device.scaled(device.size() / ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A meter in a shown window `width` wide, over a fixture machine of `cpus`
// processors.
class Scene
{
public:
    explicit Scene(int cpuCount, const QByteArray &meter = "CpuMeter { running: false }", int width = 400)
    {
        cpus = KyFixtureMachine::plainCpus(cpuCount);
        machine.makeMachine(cpuCount);
        machine.use();
        engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport KyCpuUsage 1.0\n" + meter + '\n', QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!item)
            qFatal("%s", qPrintable(component.errorString()));
        item->setParentItem(window.contentItem());
        window.resize(width, 100);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
    }

    KyCpuUsageModel *model() const { return item->property("model").value<KyCpuUsageModel *>(); }

    // The item's pixels on screen, in device pixels.
    QImage grab() const { return grabItem(item.get()); }
    // The same at one pixel per logical pixel: at a whole ratio every cell
    // edge lies on a logical pixel edge, so any device pixel of a logical
    // one tells its colour.
    QImage grabLogical() const { return logical(grab(), ratio()); }
    int ratio() const { return int(window.effectiveDevicePixelRatio()); }

    KyFixtureMachine machine;
    QList<Cpu> cpus;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
};

// One refresh of `model` in which processor i is busy for busy[i] ticks of
// 100; one left out gains no ticks and goes offline.
void refresh(Scene &scene, KyCpuUsageModel *model, const QList<int> &busy)
{
    for (int i = 0; i < scene.cpus.size() && i < busy.size(); ++i) {
        scene.cpus[i].user += quint64(busy.at(i));
        scene.cpus[i].idle += quint64(100 - busy.at(i));
    }
    scene.machine.setStat(scene.cpus);
    model->refresh();
}

// The meter's mode colour properties, in KyCpuMode's order.
const char *const kModeColours[KyCpuModeCount] = {"userColor", "niceColor", "systemColor", "iowaitColor",
                                           "irqColor", "softirqColor", "stealColor"};

// One refresh of `model` in which processor i gains ticks[i]: user, nice,
// system, idle, iowait, irq, softirq and steal ticks, /proc/stat's order.
void refreshTicks(Scene &scene, KyCpuUsageModel *model, const QList<QList<quint64>> &ticks)
{
    for (int i = 0; i < scene.cpus.size() && i < ticks.size(); ++i) {
        Cpu &c = scene.cpus[i];
        quint64 *fields[] = {&c.user, &c.nice, &c.system, &c.idle, &c.iowait, &c.irq, &c.softirq, &c.steal};
        for (int f = 0; f < 8; ++f)
            *fields[f] += ticks.at(i).value(f);
    }
    scene.machine.setStat(scene.cpus);
    model->refresh();
}

// What column x of the cell whose top-left pixel is `cell` shows in a
// logical picture, from the bottom border up: a letter per row for the
// meter's mode colour (user, nice, system, iowait w, irq, softirq q,
// steal t), 'b' for its single-colour bar, '.' for background and stripes,
// '?' for anything else; trailing dots dropped.
QByteArray stackColumn(const QObject *meter, const QImage &image, QPoint cell, int x)
{
    QByteArray out;
    for (int y = 19; y >= 1; --y) {
        const QColor c = image.pixelColor(cell + QPoint(x, y));
        char letter = '?';
        for (int m = 0; m < KyCpuModeCount; ++m)
            if (c == meter->property(kModeColours[m]).value<QColor>())
                letter = "unswiqt"[m];
        if (c == meter->property("barColor").value<QColor>())
            letter = 'b';
        else if (c == meter->property("backgroundColor").value<QColor>() || c == meter->property("gridColor").value<QColor>())
            letter = '.';
        out += letter;
    }
    while (out.endsWith('.'))
        out.chop(1);
    return out;
}

KyCpuUsageModel *modelOf(QObject *meter)
{
    return meter->property("model").value<KyCpuUsageModel *>();
}

// Every cell of the meter in `scene`, of `size`, has the pixels of its
// widget, and the gaps between them show what lies under the meter (as
// its margin does); `step` names the refresh in a failure.
void compareCells(const Scene &scene, const std::vector<std::unique_ptr<KyCpuInfoWidget>> &cells, QSize size,
                  int cellWidth, int step)
{
    const QImage image = scene.grab();
    const int r = scene.ratio();
    QCOMPARE(image.size(), size * r);
    const int y = 1 + (size.height() - 2 - 21) / 2;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QImage expected = cells[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), QSize(cellWidth, 21) * r);
        const QImage actual = image.copy(QRect(QPoint(1 + int(i) * (cellWidth + 2), y) * r, QSize(cellWidth, 21) * r));
        if (actual != expected) {
            expected.save(QDir::temp().filePath(QStringLiteral("cpumeter-expected.png")));
            actual.save(QDir::temp().filePath(QStringLiteral("cpumeter-actual.png")));
        }
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("cell %1 at step %2").arg(i).arg(step)));
        if (i + 1 == cells.size())
            break;
        const QImage gap = image.copy(QRect(QPoint(1 + int(i) * (cellWidth + 2) + cellWidth, y) * r, QSize(2, 21) * r));
        QImage under(gap.size(), QImage::Format_RGB32);
        under.fill(image.pixel(0, 0));
        QVERIFY2(gap == under, qPrintable(QStringLiteral("gap after cell %1 at step %2").arg(i).arg(step)));
    }
}

} // namespace

class TestKyCpuMeterItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_palette = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_palette); }

    void sameCellsAsWidgets_data();
    void sameCellsAsWidgets();
    void historyFromModel_data();
    void historyFromModel();
    void sharedModel();
    void stackedSharedModel();
    void scopeChangesTheCells();
    void framesOnlyForChanges_data();
    void framesOnlyForChanges();
    void stackedBars();
    void colourProperties_data();
    void colourProperties();
    void implicitSizeIsThePanelsHint_data();
    void implicitSizeIsThePanelsHint();
    void accessible();

private:
    QPalette m_palette;
};

void TestKyCpuMeterItem::sameCellsAsWidgets_data()
{
    QTest::addColumn<int>("cpuCount");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("maxInfoWidth");
    QTest::addColumn<int>("cellWidth");
    // The application's palette at first, and from step 52 on, when the
    // first processor's graph has been flat for a while and no refresh
    // repaints it.
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QPalette>("laterPalette");
    // colorsFromPalette as the host sets it on both: -1 not at all.
    QTest::addColumn<int>("fromPalette");
    // Bars stacked by mode on both, the ticks spread over every mode.
    QTest::addColumn<bool>("stacked");

    // (width - 2 - gaps) / cells, capped.
    QTest::newRow("capped at 40") << 3 << 200 << 23 << 40 << 40 << breeze() << breeze() << -1 << false;
    QTest::newRow("width share") << 3 << 60 << 23 << 40 << 18 << breeze() << breeze() << -1 << false;
    QTest::newRow("lower cap, taller item, centred") << 2 << 200 << 40 << 25 << 25 << breeze() << breeze() << -1
                                                     << false;
    QTest::newRow("one processor") << 1 << 30 << 23 << 40 << 28 << breeze() << breeze() << -1 << false;
    // Wider than any one texture the item puts its cells in.
    QTest::newRow("many processors") << 50 << 2102 << 23 << 40 << 40 << breeze() << breeze() << -1 << false;
    QTest::newRow("Breeze Dark") << 3 << 200 << 23 << 40 << 40 << breezeDark() << breezeDark() << -1 << false;
    QTest::newRow("Adwaita to Adwaita-Dark") << 3 << 200 << 23 << 40 << 40 << adwaita() << adwaitaDark() << -1
                                             << false;
    QTest::newRow("Breeze Dark to Breeze") << 2 << 100 << 23 << 40 << 40 << breezeDark() << breeze() << -1 << false;
    QTest::newRow("palette colours on Breeze") << 2 << 100 << 23 << 40 << 40 << breeze() << adwaitaDark() << 1
                                               << false;
    QTest::newRow("fixed colours on Breeze Dark") << 2 << 100 << 23 << 40 << 40 << breezeDark() << breeze() << 0
                                                  << false;
    QTest::newRow("stacked") << 3 << 200 << 23 << 40 << 40 << breeze() << breeze() << -1 << true;
    QTest::newRow("stacked, width share") << 3 << 60 << 23 << 40 << 18 << breeze() << breeze() << -1 << true;
    QTest::newRow("stacked, Adwaita-Dark to Adwaita") << 3 << 200 << 23 << 40 << 40 << adwaitaDark() << adwaita()
                                                      << -1 << true;
    QTest::newRow("stacked, palette colours on Breeze") << 2 << 100 << 23 << 40 << 40 << breeze() << breezeDark()
                                                        << 1 << true;
}

void TestKyCpuMeterItem::sameCellsAsWidgets()
{
    QFETCH(int, cpuCount);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, maxInfoWidth);
    QFETCH(int, cellWidth);
    QFETCH(QPalette, palette);
    QFETCH(QPalette, laterPalette);
    QFETCH(int, fromPalette);
    QFETCH(bool, stacked);

    QApplication::setPalette(palette);
    Scene scene(cpuCount, "CpuMeter { running: false }", qMax(400, width));
    scene.item->setSize(QSizeF(width, height));
    scene.item->setProperty("maxInfoWidth", maxInfoWidth);
    if (fromPalette >= 0)
        QVERIFY(scene.item->setProperty("colorsFromPalette", fromPalette == 1));
    if (stacked)
        QVERIFY(scene.item->setProperty("stacked", true));
    KyCpuUsageModel *model = scene.model();
    QVERIFY(model);
    QCOMPARE(model->rowCount(), cpuCount);

    std::vector<std::unique_ptr<KyCpuInfoWidget>> cells;
    for (int i = 0; i < cpuCount; ++i) {
        cells.emplace_back(new KyCpuInfoWidget);
        cells.back()->setFixedWidth(cellWidth);
        if (fromPalette >= 0)
            cells.back()->setColorsFromPalette(fromPalette == 1);
        cells.back()->setStackedModes(stacked);
    }

    // More samples than a cell is wide, every fraction from idle to busy,
    // and the last processor offline for a stretch. The first processor
    // stays as busy from step 5 on, so that its graph stops changing while
    // the others' go on: the item then paints only part of itself, and each
    // step is grabbed to see that the part it keeps is still right. The last
    // one is idle before it goes offline, so that only its colour changes.
    for (int step = 0; step < 60; ++step) {
        for (int i = 0; i < cpuCount; ++i) {
            const bool offline = i == cpuCount - 1 && step >= 20 && step < 30;
            if (offline)
                continue;
            quint64 busy = quint64((step * 7 + i * 31) % 101);
            if (i == 0 && step >= 5)
                busy = 30;
            else if (i == cpuCount - 1 && step < 20)
                busy = 0;
            Cpu &c = scene.cpus[i];
            if (stacked) {
                const quint64 rest = 100 - busy;
                c.user += busy / 3;
                c.nice += busy / 6;
                c.system += busy - busy / 3 - busy / 6;
                c.iowait += rest / 4;
                c.irq += rest / 10;
                c.softirq += rest / 10;
                c.steal += rest / 5;
                c.idle += rest - rest / 4 - 2 * (rest / 10) - rest / 5;
            } else {
                c.user += busy / 2;
                c.system += busy - busy / 2;
                c.idle += 100 - busy;
            }
        }
        scene.machine.setStat(scene.cpus);
        // A taller item re-centres every cell, in the frame that also paints
        // the cells this refresh changed.
        if (step == 45) {
            height += 10;
            scene.item->setHeight(height);
        }
        if (step == 52)
            QApplication::setPalette(laterPalette);
        model->refresh();
        for (int i = 0; i < cpuCount; ++i) {
            const QModelIndex row = model->index(i);
            KyCpuInfoWidget *cell = cells[std::size_t(i)].get();
            cell->setActive(row.data(KyCpuUsageModel::OnlineRole).toBool());
            const float busy = row.data(KyCpuUsageModel::BusyRole).toFloat();
            if (stacked) {
                QList<float> shares;
                for (const QVariant &share : row.data(KyCpuUsageModel::ModesRole).toList())
                    shares.append(share.toFloat());
                QVERIFY(!shares.isEmpty());
                cell->addCpuModes(busy, shares);
            } else {
                cell->addCpuInfo(busy);
            }
        }
        compareCells(scene, cells, QSize(width, height), cellWidth, step);
        if (QTest::currentTestFailed())
            return;
    }
}

// Two meters of different widths on a model: the history is the model's,
// so a meter given a model that has run shows the model's past at once,
// and raises the model's history length to what its cells draw, never
// lowering it. A history cut below that by someone else is raised again,
// and the cells show what is left.
void TestKyCpuMeterItem::historyFromModel_data()
{
    QTest::addColumn<int>("maxInfoWidth");
    QTest::addColumn<int>("before"); // refreshes before the meter is given the model
    QTest::addColumn<int>("cut");    // the history length someone sets then; -1 none
    QTest::addColumn<int>("length"); // the history length that follows
    QTest::addColumn<int>("kept");   // the samples the model has left then

    QTest::newRow("past at once") << 40 << 50 << -1 << 64 << 50;
    QTest::newRow("wider than the model keeps") << 100 << 80 << -1 << 101 << 64;
    QTest::newRow("cut below what the cells draw") << 40 << 30 << 5 << 41 << 5;
    QTest::newRow("cut to more than the cells draw") << 40 << 60 << 45 << 45 << 45;
}

void TestKyCpuMeterItem::historyFromModel()
{
    QFETCH(int, maxInfoWidth);
    QFETCH(int, before);
    QFETCH(int, cut);
    QFETCH(int, length);
    QFETCH(int, kept);

    QApplication::setPalette(breeze());
    Scene scene(2);
    const QSize size(2 + 2 * maxInfoWidth + 2, 23);
    scene.item->setSize(size);
    scene.item->setProperty("maxInfoWidth", maxInfoWidth);
    KyCpuUsageModel model;
    model.setRunning(false);
    QList<float> samples[2];
    int step = 0;
    const auto refreshOnce = [&] {
        refresh(scene, &model, {(step * 7) % 101, (step * 13 + 40) % 101});
        for (int i = 0; i < 2; ++i)
            samples[i].append(model.index(i).data(KyCpuUsageModel::BusyRole).toFloat());
        ++step;
    };
    for (int k = 0; k < before; ++k)
        refreshOnce();
    QCOMPARE(model.historyLength(), 64);

    QVERIFY(scene.item->setProperty("model", QVariant::fromValue(&model)));
    // Drawn once, so that a cut must reach the cells' kept pictures.
    scene.grab();
    if (cut >= 0)
        model.setHistoryLength(cut);
    QCOMPARE(model.historyLength(), length);
    // A narrower cell lowers nothing.
    scene.item->setProperty("maxInfoWidth", 10);
    QCOMPARE(model.historyLength(), length);
    scene.item->setProperty("maxInfoWidth", maxInfoWidth);

    std::vector<std::unique_ptr<KyCpuInfoWidget>> cells;
    for (int i = 0; i < 2; ++i) {
        cells.emplace_back(new KyCpuInfoWidget);
        cells.back()->setFixedWidth(maxInfoWidth);
        for (qsizetype k = samples[i].size() - kept; k < samples[i].size(); ++k)
            cells.back()->addCpuInfo(samples[i].at(k));
    }
    compareCells(scene, cells, size, maxInfoWidth, step);
    for (int k = 0; k < 5 && !QTest::currentTestFailed(); ++k) {
        refreshOnce();
        for (int i = 0; i < 2; ++i)
            cells[std::size_t(i)]->addCpuInfo(samples[i].last());
        compareCells(scene, cells, size, maxInfoWidth, step);
    }
}

// Two meters over one model show its rows alike, and take no samples of
// their own; a meter given null, or whose model goes, shows its own again,
// and a model with another row count gives the meter that many cells.
// A model limited to the processors this process may run on changes its
// rows when the affinity does: the meter lays its cells out anew.
void TestKyCpuMeterItem::scopeChangesTheCells()
{
    Scene scene(4);
    scene.machine.write(QStringLiteral("proc/self/status"), "Cpus_allowed_list:\t0-3\n");
    KyCpuUsageModel *model = scene.model();
    model->setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    refresh(scene, model, {10, 20, 30, 40});
    QCOMPARE(scene.item->implicitWidth(), 2.0 + 4 * 30 + 3 * 2);

    scene.machine.write(QStringLiteral("proc/self/status"), "Cpus_allowed_list:\t1,3\n");
    refresh(scene, model, {10, 20, 30, 40});
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(scene.item->implicitWidth(), 2.0 + 2 * 30 + 1 * 2);
}

void TestKyCpuMeterItem::sharedModel()
{
    Scene scene(2, "Item {\n"
                   "  width: 200; height: 60\n"
                   "  property alias a: a\n"
                   "  property alias b: b\n"
                   "  CpuMeter { id: a; width: 100; height: 23; model: CpuUsageModel { id: m; running: false } }\n"
                   "  CpuMeter { id: b; y: 30; width: 100; height: 23; model: m }\n"
                   "}");
    auto *a = scene.item->property("a").value<QQuickItem *>();
    auto *b = scene.item->property("b").value<QQuickItem *>();
    QVERIFY(a && b);
    KyCpuUsageModel *shared = modelOf(a);
    QVERIFY(shared);
    QCOMPARE(modelOf(b), shared);
    QCOMPARE(a->property("running").toBool(), false);
    // The meters' own models stand aside.
    for (QQuickItem *meter : {a, b})
        for (KyCpuUsageModel *own : meter->findChildren<KyCpuUsageModel *>(QString(), Qt::FindDirectChildrenOnly))
            if (own != shared)
                QVERIFY(!own->isRunning());

    QSignalSpy aRefreshed(a, SIGNAL(refreshed()));
    QSignalSpy totalChanged(a, SIGNAL(totalChanged()));
    for (int step = 0; step < 8; ++step)
        refresh(scene, shared, {step * 13 % 100, 100 - step * 7});
    QCOMPARE(aRefreshed.size(), 8);
    QCOMPARE(totalChanged.size(), 8);
    QCOMPARE(a->property("total").toString(), shared->total());
    QCOMPARE(b->property("total").toString(), shared->total());
    const QImage pictureA = logical(grabItem(a), scene.ratio());
    QCOMPARE(pictureA.size(), QSize(100, 23));
    QCOMPARE(logical(grabItem(b), scene.ratio()), pictureA);
    // The second processor's cell shows bars near its right end.
    QVERIFY(pictureA.pixelColor(1 + 40 + 2 + 36, 20) != pictureA.pixelColor(1 + 40 + 2 + 1, 20));

    // Setting running sets the shared model's.
    QVERIFY(b->setProperty("running", true));
    QVERIFY(shared->isRunning());
    QCOMPARE(a->property("running").toBool(), true);
    shared->setRunning(false);

    // Null: a goes back to its own, which runs again as it did.
    QSignalSpy modelChanged(a, SIGNAL(modelChanged()));
    QVERIFY(a->setProperty("model", QVariant::fromValue<KyCpuUsageModel *>(nullptr)));
    QCOMPARE(modelChanged.size(), 1);
    KyCpuUsageModel *own = modelOf(a);
    QVERIFY(own && own != shared);
    QVERIFY(own->isRunning());
    QCOMPARE(a->property("running").toBool(), true);
    QCOMPARE(a->property("total").toString(), QString());
    own->setRunning(false);
    refresh(scene, shared, {50, 50});
    QCOMPARE(aRefreshed.size(), 8);

    // A model of three rows: three cells, and the implicit width of three.
    CKyCpuInfoEx::m_nCpuNumber = 0;
    scene.machine.makeMachine(3);
    scene.cpus = KyFixtureMachine::plainCpus(3);
    KyCpuUsageModel three;
    three.setRunning(false);
    QCOMPARE(three.count(), 3);
    QVERIFY(a->setProperty("model", QVariant::fromValue(&three)));
    QCOMPARE(a->implicitWidth(), 2.0 + 3 * 30 + 2 * 2);
    refresh(scene, &three, {100, 100, 100});
    refresh(scene, &three, {100, 100, 100});
    refresh(scene, &three, {100, 100, 100});
    a->setWidth(200);
    const QImage threeCells = logical(grabItem(a), scene.ratio());
    // Each of the three cells shows its full bars; past them lies what the
    // margin shows.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(threeCells.pixelColor(1 + i * 42 + 38, 10), QColor(133, 216, 117));
    QCOMPARE(threeCells.pixelColor(1 + 3 * 42 + 10, 10), threeCells.pixelColor(0, 0));

    // The shared model goes: b shows its own.
    delete shared;
    KyCpuUsageModel *bOwn = modelOf(b);
    QVERIFY(bOwn);
    QVERIFY(bOwn->isRunning());
    QCOMPARE(bOwn->parent(), b);
}

void TestKyCpuMeterItem::framesOnlyForChanges_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::newRow("single colour") << false;
    QTest::newRow("stacked") << true;
}

// A refresh that changes no cell's pixels (a graph that stayed flat)
// renders no frame; one that changes a cell does. The same busy time moved
// from user to system changes only stacked bars.
void TestKyCpuMeterItem::framesOnlyForChanges()
{
    QFETCH(bool, stacked);
    Scene scene(2);
    scene.item->setSize(QSizeF(100, 23));
    QVERIFY(scene.item->setProperty("stacked", stacked));
    KyCpuUsageModel *model = scene.model();
    for (int step = 0; step < 45; ++step)
        refresh(scene, model, {30, 60});
    scene.grab();
    QTest::qWait(50); // the frame the grab may have left
    QSignalSpy frames(&scene.window, &QQuickWindow::afterRendering);
    for (int step = 0; step < 3; ++step)
        refresh(scene, model, {30, 60});
    QTest::qWait(100);
    QCOMPARE(frames.size(), 0);
    for (int step = 0; step < 3; ++step)
        refreshTicks(scene, model, {{0, 0, 30, 70}, {60, 0, 0, 40}});
    QTest::qWait(100);
    QCOMPARE(frames.size() > 0, stacked);
    // Flat again once the new split fills the cells.
    for (int step = 0; step < 40; ++step)
        refreshTicks(scene, model, {{0, 0, 30, 70}, {60, 0, 0, 40}});
    scene.grab();
    QTest::qWait(50);
    frames.clear();
    for (int step = 0; step < 3; ++step)
        refreshTicks(scene, model, {{0, 0, 30, 70}, {60, 0, 0, 40}});
    QTest::qWait(100);
    QCOMPARE(frames.size(), 0);
    // A new sample reaches the columns inside the border with the second
    // sample after it.
    for (int step = 0; step < 2; ++step)
        refreshTicks(scene, model, {{0, 0, 90, 10}, {60, 0, 0, 40}});
    QTest::qWait(100);
    QCOMPARE(frames.size(), 0);
    refreshTicks(scene, model, {{0, 0, 90, 10}, {60, 0, 0, 40}});
    QTRY_VERIFY(frames.size() > 0);
}

// Each bar stacked bottom to top in the modes' order, each segment as high
// as the shares summed so far reach, in the widget's default colours or
// the host's; samples the model kept no shares for keep the single-colour
// bar, and an item that is not stacked asks the model for no mode.
void TestKyCpuMeterItem::stackedBars()
{
    QApplication::setPalette(breeze());
    Scene scene(1);
    scene.item->setSize(QSizeF(42, 23));
    KyCpuUsageModel *model = scene.model();
    // Of 100 ticks: user 20, nice 10, system 15, idle 25, iowait 10, irq 5,
    // softirq 5, steal 10.
    const QList<QList<quint64>> ticks{{20, 10, 15, 25, 10, 5, 5, 10}};
    for (int step = 0; step < 3; ++step)
        refreshTicks(scene, model, ticks);
    QCOMPARE(model->modesHistory(0), QList<QList<float>>());

    QCOMPARE(scene.item->property("stacked").toBool(), false);
    QSignalSpy stackedChanged(scene.item.get(), SIGNAL(stackedChanged()));
    QVERIFY(scene.item->setProperty("stacked", true));
    QVERIFY(scene.item->setProperty("stacked", true));
    QCOMPARE(stackedChanged.size(), 1);
    QCOMPARE(scene.item->property("stacked").toBool(), true);
    KyCpuInfoWidget widget;
    for (int m = 0; m < KyCpuModeCount; ++m)
        QCOMPARE(scene.item->property(kModeColours[m]).value<QColor>(), widget.modeColor(KyCpuMode(m)));
    for (int step = 0; step < 3; ++step)
        refreshTicks(scene, model, ticks);

    // Column 38 shows the third newest sample, the first with shares:
    // the segments end at rows 16, 14, 11, 9, 8, 7 and 5 (0.2, 0.3, 0.45,
    // 0.55, 0.6, 0.65 and 0.75 of 21 rows). The sample before it has the
    // single-colour bar of its busy fraction, 0.65 (iowait is idle there).
    const QPoint cell(1, 1);
    QImage picture = scene.grabLogical();
    QCOMPARE(stackColumn(scene.item.get(), picture, cell, 38), QByteArray("uuuunnssswwiqtt"));
    for (int x = 35; x <= 37; ++x)
        QCOMPARE(stackColumn(scene.item.get(), picture, cell, x), QByteArray("bbbbbbbbbbbbb"));
    QCOMPARE(stackColumn(scene.item.get(), picture, cell, 34), QByteArray());

    // A colour the host sets lands on its segments; reset brings the
    // default back.
    QSignalSpy colorsChanged(scene.item.get(), SIGNAL(colorsChanged()));
    const QColor chosen(10, 20, 200);
    QVERIFY(scene.item->setProperty("systemColor", chosen));
    QCOMPARE(colorsChanged.size(), 1);
    QCOMPARE(scene.item->property("systemColor").value<QColor>(), chosen);
    picture = scene.grabLogical();
    for (int y = 11; y <= 13; ++y)
        QCOMPARE(picture.pixelColor(cell + QPoint(38, y)), chosen);
    QCOMPARE(stackColumn(scene.item.get(), picture, cell, 38), QByteArray("uuuunnssswwiqtt"));
    const QMetaObject *meta = scene.item->metaObject();
    QVERIFY(meta->property(meta->indexOfProperty("systemColor")).reset(scene.item.get()));
    QCOMPARE(scene.item->property("systemColor").value<QColor>(), widget.modeColor(KyCpuModeSystem));
    QCOMPARE(colorsChanged.size(), 2);

    // Not stacked: single-colour bars again, and once the refresh after
    // the last question has passed the model keeps no mode.
    QVERIFY(scene.item->setProperty("stacked", false));
    QCOMPARE(stackedChanged.size(), 2);
    picture = scene.grabLogical();
    QCOMPARE(stackColumn(scene.item.get(), picture, cell, 38), QByteArray("bbbbbbbbbbbbb"));
    refreshTicks(scene, model, ticks);
    refreshTicks(scene, model, ticks);
    QCOMPARE(model->modesHistory(0), QList<QList<float>>());
}

// Stacked meters on one model draw one graph: one given the model later
// shows its stacked past at once, and both follow a reset of its rows.
void TestKyCpuMeterItem::stackedSharedModel()
{
    Scene scene(2, "Item {\n"
                   "  width: 200; height: 60\n"
                   "  property alias a: a\n"
                   "  property alias b: b\n"
                   "  CpuMeter { id: a; width: 100; height: 23; stacked: true\n"
                   "             model: CpuUsageModel { running: false } }\n"
                   "  CpuMeter { id: b; y: 30; width: 100; height: 23; stacked: true; running: false }\n"
                   "}");
    auto *a = scene.item->property("a").value<QQuickItem *>();
    auto *b = scene.item->property("b").value<QQuickItem *>();
    QVERIFY(a && b);
    KyCpuUsageModel *shared = modelOf(a);
    for (int step = 0; step < 10; ++step)
        refreshTicks(scene, shared, {{10, 5, 10 + quint64(step), 50, 10, 5, 5, 5}, {0, 0, 20, 40, 0, 0, 0, 40}});
    QVERIFY(b->setProperty("model", QVariant::fromValue(shared)));
    const QImage pictureA = logical(grabItem(a), scene.ratio());
    QCOMPARE(logical(grabItem(b), scene.ratio()), pictureA);
    QCOMPARE(stackColumn(a, pictureA, QPoint(43, 1), 31), QByteArray("sssstttttttt"));

    // Only the second processor is left: one cell each, its graph kept.
    scene.machine.write(QStringLiteral("proc/self/status"), "Cpus_allowed_list:\t1\n");
    shared->setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    QCOMPARE(shared->rowCount(), 1);
    refreshTicks(scene, shared, {{10, 5, 10, 50, 10, 5, 5, 5}, {0, 0, 20, 40, 0, 0, 0, 40}});
    const QImage oneCell = logical(grabItem(a), scene.ratio());
    QCOMPARE(logical(grabItem(b), scene.ratio()), oneCell);
    QCOMPARE(stackColumn(a, oneCell, QPoint(1, 1), 30), QByteArray("sssstttttttt"));
    QCOMPARE(stackColumn(a, oneCell, QPoint(1, 1), 37), QByteArray("sssstttttttt"));
}

void TestKyCpuMeterItem::colourProperties_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QPoint>("at"); // in the cell; x < 0 counts from its right
    QTest::addColumn<QColor>("rule"); // on a light palette

    QTest::newRow("background") << QByteArray("backgroundColor") << 0 << QPoint(1, 1) << QColor(Qt::white);
    QTest::newRow("grid") << QByteArray("gridColor") << 0 << QPoint(1, 3) << QColor(217, 244, 219);
    QTest::newRow("bar") << QByteArray("barColor") << 0 << QPoint(-2, 10) << QColor(133, 216, 117);
    QTest::newRow("border") << QByteArray("borderColor") << 0 << QPoint(0, 0) << QColor(87, 201, 65);
    QTest::newRow("offline bar") << QByteArray("offlineColor") << 1 << QPoint(-2, 10) << QColor(166, 166, 166);
    QTest::newRow("offline border") << QByteArray("offlineColor") << 1 << QPoint(0, 20) << QColor(133, 133, 133);
    QTest::newRow("offline background") << QByteArray("backgroundColor") << 1 << QPoint(1, 1) << QColor(Qt::white);
    QTest::newRow("offline grid") << QByteArray("gridColor") << 1 << QPoint(1, 7) << QColor(230, 230, 230);
}

// A colour the host sets is drawn on its part and read back; reset gives
// the part the rule's colour again. Other parts keep theirs.
void TestKyCpuMeterItem::colourProperties()
{
    QFETCH(QByteArray, property);
    QFETCH(int, cell);
    QFETCH(QPoint, at);
    QFETCH(QColor, rule);

    QApplication::setPalette(breeze());
    Scene scene(2);
    scene.item->setSize(QSizeF(100, 23));
    KyCpuUsageModel *model = scene.model();
    // Both busy, then the second offline: its last visible bar is full.
    for (int step = 0; step < 3; ++step)
        refresh(scene, model, {100, 100});
    refresh(scene, model, {100});
    QVERIFY(!model->index(1).data(KyCpuUsageModel::OnlineRole).toBool());

    const QPoint p((at.x() < 0 ? 40 + at.x() : at.x()) + 1 + cell * 42, at.y() + 1);
    const QImage before = scene.grabLogical();
    QCOMPARE(before.pixelColor(p), rule);

    QSignalSpy changed(scene.item.get(), SIGNAL(colorsChanged()));
    const QColor chosen(200, 30, 90);
    QVERIFY(scene.item->setProperty(property.constData(), chosen));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(scene.item->property(property.constData()).value<QColor>(), chosen);
    const QImage after = scene.grabLogical();
    QCOMPARE(after.pixelColor(p), chosen);
    // The first cell's other parts keep their colours.
    int differ = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 40; ++x)
            differ += after.pixelColor(1 + cell * 42 + x, 1 + y) != before.pixelColor(1 + cell * 42 + x, 1 + y);
    QVERIFY(differ > 0 && differ < 40 * 21);
    QCOMPARE(after.copy(1 + (1 - cell) * 42, 0, 40, 23) == before.copy(1 + (1 - cell) * 42, 0, 40, 23),
             property != "backgroundColor" && property != "gridColor");

    const QMetaObject *meta = scene.item->metaObject();
    QVERIFY(meta->property(meta->indexOfProperty(property.constData())).reset(scene.item.get()));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(scene.grabLogical(), before);
}

void TestKyCpuMeterItem::implicitSizeIsThePanelsHint_data()
{
    QTest::addColumn<int>("cpuCount");
    QTest::newRow("one processor") << 1;
    QTest::newRow("four") << 4;
    QTest::newRow("sixteen") << 16;
}

// A CpuMeter left at its implicit size takes the room the panel asks for.
void TestKyCpuMeterItem::implicitSizeIsThePanelsHint()
{
    QFETCH(int, cpuCount);
    Scene scene(cpuCount);
    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuInfoWnd panel;
    QCOMPARE(QSizeF(scene.item->implicitWidth(), scene.item->implicitHeight()), QSizeF(panel.sizeHint()));
}

// Screen readers find the meter from its window, as "CPU usage" with the
// total, and one "CPU n" per cell with its percentage: a read-only slider,
// the one Qt Quick role with a value that fits, saying "offline" while
// greyed.
void TestKyCpuMeterItem::accessible()
{
    Scene scene(3);
    scene.item->setSize(QSizeF(200, 23));
    // cpu0 45 % busy, cpu1 idle, cpu2 offline.
    scene.cpus[0].user += 30;
    scene.cpus[0].system += 15;
    scene.cpus[0].idle += 55;
    scene.cpus[1].idle += 100;
    scene.machine.setStat(scene.cpus);
    scene.model()->refresh();

    QAccessibleInterface *meter = kyAccessibleFromWindow(scene.item.get());
    QVERIFY(meter);

    QCOMPARE(meter->role(), QAccessible::Grouping);
    QCOMPARE(meter->text(QAccessible::Name), QStringLiteral("CPU usage"));
    QCOMPARE(meter->text(QAccessible::Description), QStringLiteral("CPU:22.50%"));
    QCOMPARE(meter->childCount(), 3);

    const double values[] = {45.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *cell = meter->child(i);
        QVERIFY(cell);
        QCOMPARE(meter->indexOfChild(cell), i);
        QCOMPARE(cell->parent(), meter);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("CPU %1").arg(i));
        QCOMPARE(cell->role(), QAccessible::Slider);
        QVERIFY(cell->state().readOnly);
        QCOMPARE(cell->text(QAccessible::Description), i == 2 ? QStringLiteral("offline") : QString());
        QAccessibleValueInterface *value = cell->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), values[i]);
        QCOMPARE(value->maximumValue().toDouble(), 100.0);
        value->setCurrentValue(12.0); // a meter takes no input
        QCOMPARE(value->currentValue().toDouble(), values[i]);
        // The cell's rectangle on screen is where it is drawn.
        const QRect r = cell->rect();
        QCOMPARE(r.size(), QSize(40, 21));
        QCOMPARE(meter->childAt(r.center().x(), r.center().y()), cell);
    }
    QCOMPARE(meter->child(1)->rect().left() - meter->child(0)->rect().left(), 42);
}

QTEST_MAIN(TestKyCpuMeterItem)
#include "tst_kycpumeteritem.moc"
