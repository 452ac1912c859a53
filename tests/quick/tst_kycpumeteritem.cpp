// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item against the widgets: at ratio 1, grabbed under the
// software scene graph, every cell has the pixels of a KyCpuInfoWidget fed
// the same samples, laid out where the panel lays its cells, in light and
// dark desktop themes and across a switch between them; and the item's
// implicit size is the panel's size hint.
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

using Cpu = KyFixtureMachine::Cpu;

// A meter in a shown window, over a fixture machine of `cpus` processors.
class Scene
{
public:
    explicit Scene(int cpuCount)
    {
        for (int i = 0; i < cpuCount; ++i)
            cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        machine.makeMachine(cpuCount);
        machine.use();
        engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(QByteArray(kQtQuickOnQt5) + "import KyCpuUsage 1.0\nCpuMeter { running: false }\n", QUrl());
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!item)
            qFatal("%s", qPrintable(component.errorString()));
        item->setParentItem(window.contentItem());
        window.resize(400, 100);
        window.show();
    }

    KyCpuUsageModel *model() const { return item->property("model").value<KyCpuUsageModel *>(); }

    QImage grab() { return kyGrabItem(item.get()).convertToFormat(QImage::Format_RGB32); }

    KyFixtureMachine machine;
    QList<Cpu> cpus;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
};

} // namespace

class TestKyCpuMeterItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_palette = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_palette); }

    void sameCellsAsWidgets_data();
    void sameCellsAsWidgets();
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

    // (width - 2 - gaps) / cells, capped.
    QTest::newRow("capped at 40") << 3 << 200 << 23 << 40 << 40 << breeze() << breeze();
    QTest::newRow("width share") << 3 << 60 << 23 << 40 << 18 << breeze() << breeze();
    QTest::newRow("lower cap, taller item, centred") << 2 << 200 << 40 << 25 << 25 << breeze() << breeze();
    QTest::newRow("one processor") << 1 << 30 << 23 << 40 << 28 << breeze() << breeze();
    QTest::newRow("Breeze Dark") << 3 << 200 << 23 << 40 << 40 << breezeDark() << breezeDark();
    QTest::newRow("Adwaita to Adwaita-Dark") << 3 << 200 << 23 << 40 << 40 << adwaita() << adwaitaDark();
    QTest::newRow("Breeze Dark to Breeze") << 2 << 100 << 23 << 40 << 40 << breezeDark() << breeze();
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

    QApplication::setPalette(palette);
    Scene scene(cpuCount);
    scene.item->setSize(QSizeF(width, height));
    scene.item->setProperty("maxInfoWidth", maxInfoWidth);
    KyCpuUsageModel *model = scene.model();
    QVERIFY(model);
    QCOMPARE(model->rowCount(), cpuCount);

    std::vector<std::unique_ptr<KyCpuInfoWidget>> cells;
    for (int i = 0; i < cpuCount; ++i) {
        cells.emplace_back(new KyCpuInfoWidget);
        cells.back()->setFixedWidth(cellWidth);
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
            scene.cpus[i].user += busy / 2;
            scene.cpus[i].system += busy - busy / 2;
            scene.cpus[i].idle += 100 - busy;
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
            cells[std::size_t(i)]->setActive(row.data(KyCpuUsageModel::OnlineRole).toBool());
            cells[std::size_t(i)]->addCpuInfo(row.data(KyCpuUsageModel::BusyRole).toFloat());
        }
        const QImage image = scene.grab();
        QCOMPARE(image.size(), QSize(width, height));
        const int y = 1 + (height - 2 - 21) / 2;
        for (int i = 0; i < cpuCount; ++i) {
            const QImage expected = cells[std::size_t(i)]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(expected.size(), QSize(cellWidth, 21));
            const QImage actual = image.copy(1 + i * (cellWidth + 2), y, cellWidth, 21);
            if (actual != expected) {
                expected.save(QDir::temp().filePath(QStringLiteral("cpumeter-expected.png")));
                actual.save(QDir::temp().filePath(QStringLiteral("cpumeter-actual.png")));
            }
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("cell %1 at step %2").arg(i).arg(step)));
        }
    }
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
