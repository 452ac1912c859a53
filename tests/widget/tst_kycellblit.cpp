// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Cells painted by the repaint manager into a real window: the kept
// picture copied straight into the backing store against the same picture
// put there through a painter, pixel for pixel. The device pixel ratio is
// the screen's; ctest runs this at QT_SCALE_FACTOR 1, 2 and 1.5.

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QRandomGenerator>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycellblit_p.h"
#include "kycpuinfowidget.h"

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
        cell = new KyCpuInfoWidget(&window);
        cell->setGeometry(7, 5, 40, cell->height());
        cover = new QWidget(&window);
        cover->setAutoFillBackground(true);
        cover->setGeometry(30, 20, 20, 10);
        window.show();
    }
};

QImage storeImage(QWidget &window)
{
    QPaintDevice *device = window.backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    return static_cast<QImage *>(device)->copy();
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

class TestKyCellBlit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { kymeter::setBackingStoreCopyEnabled(true); }
    void sameAsThroughPainter();
};

void TestKyCellBlit::sameAsThroughPainter()
{
    Scene copied;
    Scene painted;
    QVERIFY(QTest::qWaitForWindowExposed(&copied.window));
    QVERIFY(QTest::qWaitForWindowExposed(&painted.window));
    const qreal ratio = copied.window.devicePixelRatioF();
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    const bool whole = ratio == std::floor(ratio);

    static const int widths[] = { 40, 41, 30, 60, 6, 5, 4, 1 };
    QRandomGenerator rng(99);
    const unsigned long copiesBefore = kymeter::backingStoreCopies();
    for (int step = 0; step < 600; ++step) {
        const int op = int(rng.bounded(100));
        KyCpuInfoWidget *cells[] = { copied.cell, painted.cell };
        if (op < 80) {
            const int samples = rng.bounded(4) == 0 ? 1 + int(rng.bounded(5)) : 1;
            for (int i = 0; i < samples; ++i) {
                const float v = pickSample(rng);
                for (KyCpuInfoWidget *cell : cells)
                    cell->addCpuInfo(v);
            }
        } else if (op < 88) {
            const int w = widths[rng.bounded(int(sizeof(widths) / sizeof(widths[0])))];
            for (KyCpuInfoWidget *cell : cells)
                cell->resize(w, cell->height());
        } else if (op < 95) {
            for (KyCpuInfoWidget *cell : cells)
                cell->setActive(!cell->isActive());
        } else {
            for (KyCpuInfoWidget *cell : cells)
                cell->setShowToggleMark(!cell->showToggleMark());
        }
        if (step % 200 == 199) {
            for (KyCpuInfoWidget *cell : cells) {
                cell->resize(40, cell->height());
                cell->setShowToggleMark(false);
            }
        }
        // Now and then only a part of the cell is repainted.
        const QRect part = step % 7 == 3 ? QRect(3, 2, 17, 9) : QRect();

        kymeter::setBackingStoreCopyEnabled(true);
        part.isNull() ? copied.cell->repaint() : copied.cell->repaint(part);
        kymeter::setBackingStoreCopyEnabled(false);
        part.isNull() ? painted.cell->repaint() : painted.cell->repaint(part);

        const QImage a = storeImage(copied.window);
        const QImage b = storeImage(painted.window);
        QVERIFY(!a.isNull());
        if (a != b)
            QFAIL(qPrintable(QStringLiteral("step %1, width %2, ratio %3").arg(step).arg(copied.cell->width()).arg(ratio)));
    }
    // The copy was taken wherever the ratio allows it, and only there.
    const unsigned long copies = kymeter::backingStoreCopies() - copiesBefore;
    if (whole)
        QVERIFY2(copies > 200, qPrintable(QString::number(copies)));
    else
        QCOMPARE(copies, 0ul);
}

QTEST_MAIN(TestKyCellBlit)
#include "tst_kycellblit.moc"
