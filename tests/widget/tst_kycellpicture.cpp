// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's kept picture against its direct drawing: a long mixed run of
// samples, sizes and flags, each step painted both ways and compared pixel
// for pixel, at device pixel ratios 1, 2 and 1.5.

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycellpicture_p.h"
#include "kycpuinfowidget.h"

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
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): kept %3, direct %4")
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

} // namespace

class TestKyCellPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { kymeter::setCellPicturesEnabled(true); }
    void samePixelsAsDirectDrawing_data();
    void samePixelsAsDirectDrawing();
    void pictureGoesWithTheCell();
};

void TestKyCellPicture::samePixelsAsDirectDrawing_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("kept"); // whether the kept picture can be used at all
    QTest::newRow("ratio 1") << qreal(1) << QPoint() << true;
    QTest::newRow("ratio 1, offset") << qreal(1) << QPoint(3, 1) << true;
    QTest::newRow("ratio 2") << qreal(2) << QPoint() << true;
    QTest::newRow("ratio 2, offset") << qreal(2) << QPoint(1, 2) << true;
    QTest::newRow("ratio 1.5") << qreal(1.5) << QPoint() << false;
    QTest::newRow("ratio 1.5, offset") << qreal(1.5) << QPoint(1, 1) << false;
}

void TestKyCellPicture::samePixelsAsDirectDrawing()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, offset);
    QFETCH(bool, kept);

    static const int widths[] = { 40, 41, 30, 20, 60, 7, 6, 5, 4, 2, 1, 0, -3 };
    QRandomGenerator rng(1234);
    KyCpuInfoWidget cell;
    cell.resize(40, cell.height());
    std::size_t largestPicture = 0;
    for (int step = 0; step < 1500; ++step) {
        const int op = int(rng.bounded(100));
        if (op < 75) {
            // Mostly one sample per paint, sometimes several.
            const int samples = rng.bounded(4) == 0 ? 1 + int(rng.bounded(6)) : 1;
            for (int i = 0; i < samples; ++i)
                cell.addCpuInfo(pickSample(rng));
        } else if (op < 85) {
            cell.resize(widths[rng.bounded(int(sizeof(widths) / sizeof(widths[0])))], cell.height());
        } else if (op < 93) {
            cell.setActive(!cell.isActive());
        } else if (op < 97) {
            cell.setShowToggleMark(!cell.showToggleMark());
        } else {
            // A paint with nothing new.
        }
        // Back to the panel's usual size now and then, so long runs of
        // scrolling pictures come up at every ratio.
        if (step % 300 == 299) {
            cell.resize(40, cell.height());
            cell.setShowToggleMark(false);
        }

        kymeter::setCellPicturesEnabled(true);
        const QImage keptImage = render(cell, ratio, offset);
        largestPicture = std::max(largestPicture, kymeter::cellPictureBytes(&cell));
        kymeter::setCellPicturesEnabled(false);
        const QImage directImage = render(cell, ratio, offset);
        if (keptImage != directImage)
            QFAIL(qPrintable(QStringLiteral("step %1 (width %2, active %3, mark %4): %5")
                                 .arg(step)
                                 .arg(cell.width())
                                 .arg(cell.isActive())
                                 .arg(cell.showToggleMark())
                                 .arg(firstDifference(keptImage, directImage))));
    }
    // Proof that the run went through the kept picture where it can be
    // used, at the full device size, and not where it cannot.
    const std::size_t fullCell = std::size_t(40 * ratio) * std::size_t(21 * ratio) * 4;
    if (kept)
        QVERIFY2(largestPicture >= fullCell, qPrintable(QString::number(largestPicture)));
    else
        QCOMPARE(largestPicture, std::size_t(0));
}

// A cell's picture is freed with the cell, and a new cell at the same
// address starts from nothing.
void TestKyCellPicture::pictureGoesWithTheCell()
{
    auto *cell = new KyCpuInfoWidget;
    cell->resize(40, cell->height());
    for (int i = 0; i < 50; ++i)
        cell->addCpuInfo(float(i % 10) / 10.0f);
    render(*cell, 1, QPoint());
    // Kept as a number: the address is only a key once the cell is gone.
    const quintptr address = quintptr(cell);
    QVERIFY(kymeter::cellPictureBytes(cell) > 0);
    delete cell;
    QCOMPARE(kymeter::cellPictureBytes(reinterpret_cast<const QWidget *>(address)), std::size_t(0));
}

QTEST_MAIN(TestKyCellPicture)
#include "tst_kycellpicture.moc"
