// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Cells painted by the repaint manager into a real window, through their
// cache, against the same window drawn directly: what the window shows on
// the screen (grabbed from the platform) must be what rendering it without
// the cache gives, pixel for pixel. ctest runs this on the offscreen
// platform, and under Xvfb on xcb at scale factors 1, 2 and 1.5 (the
// offscreen platform grabs a scaled window at its logical size).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"
#include "kywindowgrab.h"

namespace {

// A window holding one cell away from its corner, partly covered by an
// opaque sibling on top, so that offsets, clipping and the paint region
// all matter.
struct Scene
{
    QWidget window;
    KyCpuInfoWidget *cell;
    QWidget *cover;

    Scene()
    {
        window.resize(90, 40);
        window.move(20, 20);
        cell = new KyCpuInfoWidget(&window);
        cell->setGeometry(7, 5, 40, cell->height());
        cover = new QWidget(&window);
        cover->setAutoFillBackground(true);
        cover->setGeometry(30, 20, 20, 10);
        window.show();
    }
};

QImage drawnDirectly(QWidget &window)
{
    const QList<KyCpuInfoWidget *> cells = window.findChildren<KyCpuInfoWidget *>();
    for (KyCpuInfoWidget *cell : cells)
        kymeter::setCellCacheEnabled(cell, false);
    const QImage image = kyRendered(window);
    for (KyCpuInfoWidget *cell : cells)
        kymeter::setCellCacheEnabled(cell, true);
    return image;
}

float pickSample(QRandomGenerator &rng)
{
    static const float special[] = { 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), -0.5f,
                                     2.0f, 0.5f, 1.0f / 21.0f };
    if (rng.bounded(3) == 0)
        return special[rng.bounded(int(sizeof(special) / sizeof(special[0])))];
    return float(rng.generateDouble());
}

} // namespace

class TestKyCellWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenShowsTheDirectDrawing_data();
    void screenShowsTheDirectDrawing();
    void directionChangeUnderTheToggleMark();
};

void TestKyCellWindow::screenShowsTheDirectDrawing_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::newRow("single colour") << false;
    QTest::newRow("stacked by mode") << true;
}

void TestKyCellWindow::screenShowsTheDirectDrawing()
{
    QFETCH(bool, stacked);
    Scene scene;
    scene.cell->setStackedModes(stacked);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    const qreal ratio = scene.window.devicePixelRatioF();
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    KyCpuInfoWidget *cell = scene.cell;

    static const int widths[] = { 40, 41, 30, 60, 6, 5, 4, 1 };
    QRandomGenerator rng(99);
    for (int step = 0; step < 400; ++step) {
        const int op = int(rng.bounded(100));
        if (op < 80) {
            const int samples = rng.bounded(4) == 0 ? 1 + int(rng.bounded(5)) : 1;
            for (int i = 0; i < samples; ++i) {
                if (stacked)
                    cell->addCpuModes(0.5f, {pickSample(rng) * 0.3f, pickSample(rng) * 0.2f, pickSample(rng) * 0.3f,
                                             0.05f, 0.05f});
                else
                    cell->addCpuInfo(pickSample(rng));
            }
        } else if (op < 88) {
            cell->resize(widths[rng.bounded(int(sizeof(widths) / sizeof(widths[0])))], cell->height());
        } else if (op < 95) {
            cell->setActive(!cell->isActive());
        } else {
            cell->setShowToggleMark(!cell->showToggleMark());
        }
        if (step % 200 == 199) {
            cell->resize(40, cell->height());
            cell->setShowToggleMark(false);
        }
        // Now and then only a part of the cell is repainted.
        if (step % 7 == 3)
            cell->repaint(QRect(3, 2, 17, 9));
        else
            cell->repaint();

        const QImage shown = kyOnScreen(scene.window);
        const QImage direct = drawnDirectly(scene.window);
        QCOMPARE(shown.size(), direct.size());
        if (shown != direct)
            QFAIL(qPrintable(QStringLiteral("step %1, width %2, ratio %3").arg(step).arg(cell->width()).arg(ratio)));
    }
}

// A cell with the toggle mark over a flat graph skips the repaint for its
// samples like any other; a change of layout direction must still bring
// the mark to its new side on the screen.
void TestKyCellWindow::directionChangeUnderTheToggleMark()
{
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    KyCpuInfoWidget *cell = scene.cell;
    cell->setShowToggleMark(true);
    for (int i = 0; i < 60; ++i)
        cell->addCpuInfo(0.0f);
    cell->repaint();
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        cell->setLayoutDirection(direction);
        cell->addCpuInfo(0.0f);
        QTRY_COMPARE(kyOnScreen(scene.window), drawnDirectly(scene.window));
    }
}

QTEST_MAIN(TestKyCellWindow)
#include "tst_kycellwindow.moc"
