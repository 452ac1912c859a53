// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's cache against its direct drawing: a long mixed run of samples,
// sizes, flags, directions and device pixel ratios, each step painted both
// ways and compared pixel for pixel.

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycellcache_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"

namespace {

const QRgb kSentinel = qRgb(255, 0, 255);

QImage render(KyCpuInfoWidget &cell, qreal ratio, const QPoint &offset)
{
    const int w = int(std::ceil(cell.width() * ratio)) + offset.x() * 2 + 2;
    const int h = int(std::ceil(cell.height() * ratio)) + offset.y() * 2 + 2;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kSentinel);
    cell.render(&image, offset, QRegion(), QWidget::RenderFlags());
    return image;
}

// The first pixel where two pictures differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): cached %3, direct %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QString();
}

float pickSample(QRandomGenerator &rng)
{
    static const float special[] = {
        0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), -0.25f, 1.5f, 1e30f, -1e30f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        0.5f, 0.25f, 0.1f, 1.0f / 21.0f, 20.0f / 21.0f, std::nextafter(1.0f, 0.0f),
        std::numeric_limits<float>::denorm_min(),
    };
    if (rng.bounded(3) == 0)
        return special[rng.bounded(int(sizeof(special) / sizeof(special[0])))];
    return float(rng.generateDouble());
}

// Shares for as many modes as a kernel has (3, 6 or 7), the specials
// among them, their sum at most about 1 or beyond it.
QList<float> pickShares(QRandomGenerator &rng)
{
    static const int counts[] = {3, 6, 7, 7};
    const int count = counts[rng.bounded(4)];
    QList<float> shares;
    float left = float(rng.generateDouble()) * 1.2f;
    for (int m = 0; m < count; ++m) {
        const float share = rng.bounded(8) == 0 ? pickSample(rng) : left * float(rng.generateDouble());
        left -= share > 0.0f && share < left ? share : 0.0f;
        shares.append(share);
    }
    return shares;
}

} // namespace

class TestKyCellCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samePixelsAsDirectDrawing_data();
    void samePixelsAsDirectDrawing();
    void stackedChangesReachThePicture_data();
    void stackedChangesReachThePicture();
};

void TestKyCellCache::samePixelsAsDirectDrawing_data()
{
    // The ratios a run moves between, and whether the cache may be used.
    QTest::addColumn<QList<qreal>>("ratios");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("cached");
    // Samples with mode shares, stacking switched on and off now and then.
    QTest::addColumn<bool>("stacked");
    QTest::newRow("ratio 1") << QList<qreal>{ 1 } << QPoint() << true << false;
    QTest::newRow("ratio 1, offset") << QList<qreal>{ 1 } << QPoint(3, 1) << true << false;
    QTest::newRow("ratio 2, offset") << QList<qreal>{ 2 } << QPoint(1, 2) << true << false;
    QTest::newRow("ratio 3") << QList<qreal>{ 3 } << QPoint() << true << false;
    QTest::newRow("ratio 1.5, offset") << QList<qreal>{ 1.5 } << QPoint(1, 1) << false << false;
    QTest::newRow("ratios changing") << QList<qreal>{ 1, 2, 1.5, 3, 1.25 } << QPoint(1, 0) << true << false;
    QTest::newRow("stacked, ratio 1") << QList<qreal>{ 1 } << QPoint() << true << true;
    QTest::newRow("stacked, ratio 2, offset") << QList<qreal>{ 2 } << QPoint(1, 2) << true << true;
    QTest::newRow("stacked, ratios changing") << QList<qreal>{ 1, 2, 1.5, 3 } << QPoint(1, 0) << true << true;
}

void TestKyCellCache::samePixelsAsDirectDrawing()
{
    QFETCH(QList<qreal>, ratios);
    QFETCH(QPoint, offset);
    QFETCH(bool, cached);
    QFETCH(bool, stacked);

    static const int widths[] = { 40, 41, 30, 20, 60, 7, 6, 5, 4, 3, 2, 1, 0, -3 };
    QRandomGenerator rng(1234);
    KyCpuInfoWidget cell;
    cell.resize(40, cell.height());
    cell.setStackedModes(stacked);
    qreal ratio = ratios.first();
    std::size_t largest = 0;
    for (int step = 0; step < 1500; ++step) {
        const int op = int(rng.bounded(100));
        if (op < 72) {
            // Mostly one sample per paint, sometimes several.
            const int samples = rng.bounded(4) == 0 ? 1 + int(rng.bounded(10)) : 1;
            for (int i = 0; i < samples; ++i) {
                if (stacked && rng.bounded(6) != 0)
                    cell.addCpuModes(pickSample(rng), pickShares(rng));
                else
                    cell.addCpuInfo(pickSample(rng));
            }
        } else if (op < 82) {
            cell.resize(widths[rng.bounded(int(sizeof(widths) / sizeof(widths[0])))], cell.height());
        } else if (op < 89) {
            cell.setActive(!cell.isActive());
        } else if (op < 93) {
            cell.setShowToggleMark(!cell.showToggleMark());
        } else if (op < 95) {
            cell.setLayoutDirection(cell.layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
        } else if (op < 98) {
            ratio = ratios.at(int(rng.bounded(int(ratios.size()))));
        } else if (stacked) {
            // Mostly a new colour for one of the modes every kernel has.
            if (rng.bounded(4) == 0)
                cell.setStackedModes(!cell.stackedModes());
            else
                cell.setModeColor(KyCpuMode(rng.bounded(3)),
                                  rng.bounded(3) ? QColor(QRgb(rng.generate() | 0xff000000u)) : QColor());
        } else {
            // A paint with nothing new.
        }
        // Back to the panel's usual size now and then, so long runs of
        // scrolling pictures come up at every ratio, with and without the
        // mark.
        if (step % 300 == 299)
            cell.resize(40, cell.height());

        kymeter::setCellCacheEnabled(&cell, true);
        const QImage cachedImage = render(cell, ratio, offset);
        largest = std::max(largest, kymeter::cellCacheBytes(&cell));
        kymeter::setCellCacheEnabled(&cell, false);
        const QImage directImage = render(cell, ratio, offset);
        if (cachedImage != directImage)
            QFAIL(qPrintable(QStringLiteral("step %1 (width %2, ratio %3, active %4, mark %5, "
                                            "direction %6): %7")
                                 .arg(step)
                                 .arg(cell.width())
                                 .arg(ratio)
                                 .arg(cell.isActive())
                                 .arg(cell.showToggleMark())
                                 .arg(int(cell.layoutDirection()))
                                 .arg(firstDifference(cachedImage, directImage))));
    }
    // Proof that the run went through the cache where it can be used, at
    // the full device size, and not where it cannot.
    if (cached)
        QVERIFY2(largest >= std::size_t(40) * 21 * 4, qPrintable(QString::number(largest)));
    else
        QCOMPARE(largest, std::size_t(0));
}

void TestKyCellCache::stackedChangesReachThePicture_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("width");
    QTest::newRow("ratio 1, width 40") << qreal(1) << 40;
    QTest::newRow("ratio 1, width 7") << qreal(1) << 7;
    QTest::newRow("ratio 2, width 40") << qreal(2) << 40;
    QTest::newRow("ratio 2, width 12") << qreal(2) << 12;
}

// Each change a stacked cell can see, made while its picture is kept:
// after each, the cached paint equals a direct one.
void TestKyCellCache::stackedChangesReachThePicture()
{
    QFETCH(qreal, ratio);
    QFETCH(int, width);

    KyCpuInfoWidget cell;
    cell.resize(width, cell.height());
    cell.setStackedModes(true);
    int step = 0;
    const auto check = [&](const char *what) {
        kymeter::setCellCacheEnabled(&cell, true);
        const QImage cachedImage = render(cell, ratio, QPoint());
        QVERIFY(kymeter::cellCacheBytes(&cell) > 0);
        kymeter::setCellCacheEnabled(&cell, false);
        const QImage directImage = render(cell, ratio, QPoint());
        QVERIFY2(cachedImage == directImage,
                 qPrintable(QStringLiteral("%1 (step %2): %3").arg(QLatin1String(what)).arg(step)
                                .arg(firstDifference(cachedImage, directImage))));
        ++step;
    };
    for (int i = 0; i < width + 3; ++i) {
        cell.addCpuModes(0.6f, {0.1f * float(i % 4), 0.1f, 0.2f, 0.05f, 0.05f, 0.05f, 0.05f});
        check("a sample");
    }
    for (int i = 0; i < 3; ++i)
        cell.addCpuModes(0.3f, {0.1f, 0.1f, 0.1f});
    check("three samples of a 2.4 kernel at once");
    cell.addCpuInfo(0.8f);
    check("a sample without shares");
    cell.setModeColor(KyCpuModeSystem, QColor(10, 20, 30));
    check("a mode colour set");
    cell.addCpuModes(0.5f, {0.2f, 0.1f, 0.2f});
    check("a sample after it");
    cell.setModeColor(KyCpuModeSystem, QColor());
    check("the default colour back");
    cell.setStackedModes(false);
    check("stacking off");
    cell.addCpuModes(0.5f, {0.5f});
    cell.setStackedModes(true);
    check("stacking on again");
}

QTEST_MAIN(TestKyCellCache)
#include "tst_kycellcache.moc"
