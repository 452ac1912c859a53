// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's bars stacked by mode, probed on rendered pixels: the order and
// heights of the segments, where the stack's top lies, the default drawing
// left alone, repaints, and the default colours in real themes.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycellmodes_p.h"
#include "kycellpaint_p.h"
#include "kycpuinfowidget.h"
#include "kyfixturemachine.h"
#include "kymaccpustatus.h"
#include "kypalettecolours_p.h"
#include "kysamplerinterval_p.h"
#include "kystackcolumn.h"
#include "kythemepalettes.h"

namespace {

const QRgb kSentinel = qRgb(255, 0, 255);
const int kWidth = 30;

QImage render(KyCpuInfoWidget &cell, qreal ratio = 1)
{
    QImage image(int(std::ceil(cell.width() * ratio)), int(std::ceil(cell.height() * ratio)),
                 QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(kSentinel);
    cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The sum the stack's top stands for: its shares above 0.
float positiveSum(const QList<float> &shares)
{
    float sum = 0.0f;
    for (float s : shares)
        if (s > 0.0f)
            sum += s;
    return sum;
}

// CIE 1976 colour difference in L*a*b*, D65.
double deltaE(const QColor &a, const QColor &b)
{
    const auto lab = [](const QColor &c, double out[3]) {
        const auto lin = [](int v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        const double r = lin(c.red()), g = lin(c.green()), bl = lin(c.blue());
        const double xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047,
                               0.2126 * r + 0.7152 * g + 0.0722 * bl,
                               (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883};
        double f[3];
        for (int i = 0; i < 3; ++i)
            f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
        out[0] = 116 * f[1] - 16;
        out[1] = 500 * (f[0] - f[1]);
        out[2] = 200 * (f[1] - f[2]);
    };
    double la[3], lb[3];
    lab(a, la);
    lab(b, lb);
    return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1])
                     + (la[2] - lb[2]) * (la[2] - lb[2]));
}

} // namespace

class TestKyStackedCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void orderAndHeights_data();
    void orderAndHeights();
    void historyFollowsTheSamples();
    void defaultUntouched_data();
    void defaultUntouched();
    void unchangedStackIsNotRepainted();
    void defaultColoursLegible_data();
    void defaultColoursLegible();
    void hostColours();
    void sharesFromTheSampler_data();
    void sharesFromTheSampler();
    void sampledMachineStacks();
};

void TestKyStackedCell::orderAndHeights_data()
{
    QTest::addColumn<QList<float>>("shares");
    QTest::addColumn<QByteArray>("rows"); // bottom up, from the row above the bottom border

    // A cell 21 high: a share v reaches up to row trunc(21 - 21 v).
    QTest::newRow("user alone") << QList<float>{0.5f} << QByteArray("uuuuuuuuuu");
    QTest::newRow("user, nice, system") << QList<float>{0.2f, 0.1f, 0.2f} << QByteArray("uuuunnssss");
    QTest::newRow("all seven modes") << QList<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}
                                     << QByteArray("uunnsswwiiqqtt");
    // The modes a kernel lacks are not given and draw nothing.
    QTest::newRow("no steal (six modes)") << QList<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}
                                          << QByteArray("uunnsswwiiqq");
    QTest::newRow("a 2.4 kernel (three modes)") << QList<float>{0.3f, 0.0f, 0.2f} << QByteArray("uuuuuussss");
    QTest::newRow("a mode of 0 in the middle") << QList<float>{0.1f, 0.0f, 0.1f, 0.0f, 0.1f}
                                               << QByteArray("uussii");
    // Rounded as a whole: a share too small for a row of its own adds to
    // the sum, and the next mode ends where the sum says.
    QTest::newRow("a share below a row") << QList<float>{0.01f, 0.5f} << QByteArray("nnnnnnnnnn");
    QTest::newRow("many small shares") << QList<float>{0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f}
                                       << QByteArray("nwit");
    // Beyond 1 the stack is cut at the top border; the modes below keep
    // their rows.
    QTest::newRow("sum above 1") << QList<float>{0.6f, 0.0f, 0.6f} << QByteArray("uuuuuuuuuuuusssssss");
    QTest::newRow("negative and NaN count as 0")
        << QList<float>{std::numeric_limits<float>::quiet_NaN(), -0.5f, 0.5f} << QByteArray("ssssssssss");
    QTest::newRow("nothing busy") << QList<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f} << QByteArray();
    QTest::newRow("no shares: the plain bar") << QList<float>{} << QByteArray("bbbbb");
}

// The segments bottom to top in mode order, with the heights the rounding
// gives, at ratios 1 and 2; and the stack's top is the single-colour bar's
// top for the same sum.
void TestKyStackedCell::orderAndHeights()
{
    QFETCH(QList<float>, shares);
    QFETCH(QByteArray, rows);

    const float busy = shares.isEmpty() ? 0.25f : positiveSum(shares);
    for (const qreal ratio : {qreal(1), qreal(2)}) {
        KyCpuInfoWidget cell;
        cell.resize(kWidth, cell.height());
        cell.setStackedModes(true);
        KyCpuInfoWidget plain;
        plain.resize(kWidth, plain.height());
        for (int i = 0; i <= kWidth; ++i) {
            cell.addCpuModes(busy, shares);
            plain.addCpuInfo(busy);
        }
        const QImage image = render(cell, ratio);
        const QImage plainImage = render(plain, ratio);
        for (int x = 1; x <= kWidth - 2; x += kWidth - 3) {
            QCOMPARE(kyStackColumn(cell, image, x, ratio), rows);
            QCOMPARE(kyStackColumn(plain, plainImage, x, ratio).size(), rows.size());
        }
    }
}

// The shares are kept per sample, trimmed with the busy fractions: after
// many samples, a sample without shares and a narrowed cell, each column
// still shows its own sample.
void TestKyStackedCell::historyFollowsTheSamples()
{
    KyCpuInfoWidget cell;
    cell.resize(kWidth, cell.height());
    for (int i = 0; i < 3 * kWidth; ++i)
        cell.addCpuModes(0.5f, {0.1f, 0.1f, 0.1f});
    cell.addCpuInfo(0.25f);
    cell.addCpuModes(0.5f, {0.5f});
    cell.addCpuModes(0.2f, {0.0f, 0.0f, 0.2f});
    // The newest sample lies outside the cell, the next under the border.
    cell.addCpuModes(0.0f, {0.0f, 0.0f, 0.0f});
    cell.addCpuModes(0.0f, {0.0f, 0.0f, 0.0f});
    // Turned on afterwards, the kept shares show at once.
    cell.setStackedModes(true);
    QImage image = render(cell);
    QCOMPARE(kyStackColumn(cell, image, kWidth - 2, 1), QByteArray("ssss"));
    QCOMPARE(kyStackColumn(cell, image, kWidth - 3, 1), QByteArray("uuuuuuuuuu"));
    QCOMPARE(kyStackColumn(cell, image, kWidth - 4, 1), QByteArray("bbbbb"));
    QCOMPARE(kyStackColumn(cell, image, kWidth - 5, 1), QByteArray("uunnss"));
    QCOMPARE(kyStackColumn(cell, image, 1, 1), QByteArray("uunnss"));

    cell.resize(10, cell.height());
    cell.addCpuModes(0.0f, {0.0f, 0.0f, 0.0f});
    image = render(cell);
    QCOMPARE(kyStackColumn(cell, image, 10 - 3, 1), QByteArray("ssss"));
    QCOMPARE(kyStackColumn(cell, image, 10 - 4, 1), QByteArray("uuuuuuuuuu"));
    QCOMPARE(kyStackColumn(cell, image, 10 - 5, 1), QByteArray("bbbbb"));
}

void TestKyStackedCell::defaultUntouched_data()
{
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("stacking off (the default)") << false << true << false << qreal(1);
    QTest::newRow("stacking off, ratio 2") << false << true << false << qreal(2);
    QTest::newRow("stacking off, mark, inactive") << false << false << true << qreal(1);
    QTest::newRow("stacked but inactive: grey bars") << true << false << false << qreal(1);
}

// Shares fed without the stacked drawing change no pixel of the
// single-colour one.
void TestKyStackedCell::defaultUntouched()
{
    QFETCH(bool, stacked);
    QFETCH(bool, active);
    QFETCH(bool, mark);
    QFETCH(qreal, ratio);

    KyCpuInfoWidget fedShares;
    KyCpuInfoWidget plain;
    QCOMPARE(fedShares.stackedModes(), false);
    fedShares.setStackedModes(stacked);
    QRandomGenerator rng(7);
    for (KyCpuInfoWidget *cell : {&fedShares, &plain}) {
        cell->resize(kWidth, cell->height());
        cell->setActive(active);
        cell->setShowToggleMark(mark);
    }
    for (int i = 0; i < 2 * kWidth; ++i) {
        const float user = float(rng.generateDouble()) * 0.5f;
        const float system = float(rng.generateDouble()) * 0.4f;
        fedShares.addCpuModes(user + system, {user, 0.0f, system, 0.05f});
        plain.addCpuInfo(user + system);
        QCOMPARE(render(fedShares, ratio), render(plain, ratio));
    }
}

// As for the single-colour bars: a sample the cell does not repaint for
// leaves every pixel as it was, and every one that changes a pixel is
// repainted for.
void TestKyStackedCell::unchangedStackIsNotRepainted()
{
    // Few distinct samples, some with the same busy sum split otherwise.
    const QList<QList<float>> samples = {{0.2f, 0.1f, 0.2f}, {0.1f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.0f}, {}};
    QRandomGenerator rng(5);
    KyCpuInfoWidget cell;
    cell.resize(kWidth, cell.height());
    cell.setStackedModes(true);
    QList<float> busy;
    QList<kymeter::ModeSample> modes;
    QImage before = render(cell);
    int skipped = 0;
    for (int step = 0; step < 300; ++step) {
        const QList<float> &shares = samples.at(int(rng.bounded(int(samples.size()))));
        const int run = rng.bounded(4) == 0 ? 40 : 1 + int(rng.bounded(3));
        for (int i = 0; i < run; ++i) {
            kymeter::ModeSample sample {};
            sample.count = int(shares.size());
            for (int m = 0; m < sample.count; ++m)
                sample.share[m] = shares.at(m);
            cell.addCpuModes(0.5f, shares);
            kymeter::appendToHistory(busy, 0.5f, kWidth);
            kymeter::appendToHistory(modes, sample, kWidth);
            const bool changes = kymeter::stackedSampleChangesCell(busy, modes, cell.size());
            const QImage after = render(cell);
            if (!changes) {
                ++skipped;
                QVERIFY2(after == before, qPrintable(QString::number(step)));
            } else if (busy.size() > 1) {
                QVERIFY2(after != before, qPrintable(QString::number(step)));
            }
            before = after;
        }
    }
    QVERIFY(skipped > 0);
}

void TestKyStackedCell::defaultColoursLegible_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("fromPalette");
    QTest::newRow("fixed colours") << QPalette() << false;
    QTest::newRow("Breeze") << breeze() << true;
    QTest::newRow("Breeze Dark") << breezeDark() << true;
    QTest::newRow("Adwaita") << adwaita() << true;
    QTest::newRow("Adwaita dark") << adwaitaDark() << true;
}

// Every mode's default colour, as drawn, reaches 3:1 against the cell's
// background as drawn, and no two modes look alike.
void TestKyStackedCell::defaultColoursLegible()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, fromPalette);

    KyCpuInfoWidget cell;
    cell.setPalette(palette);
    cell.setColorsFromPalette(fromPalette);
    cell.resize(kWidth, cell.height());
    cell.setStackedModes(true);
    for (int i = 0; i <= kWidth; ++i)
        cell.addCpuModes(0.7f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
    const QImage image = render(cell);
    const int x = kWidth / 2;
    const QColor background = image.pixelColor(x, 2); // above the bars, off the stripes
    QList<QColor> drawn;
    // Two rows per mode from row 19 up.
    for (int m = 0; m < KyCpuModeCount; ++m) {
        const QColor c = image.pixelColor(x, 19 - 2 * m);
        QCOMPARE(image.pixelColor(x, 18 - 2 * m), c);
        QVERIFY2(kymeter::contrastRatio(c, background) >= 3.0,
                 qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                .arg(QLatin1Char(kyModeLetters()[m]))
                                .arg(c.name(), background.name())
                                .arg(kymeter::contrastRatio(c, background))));
        for (const QColor &other : drawn)
            QVERIFY2(deltaE(c, other) >= 20.0, qPrintable(c.name() + QLatin1Char(' ') + other.name()));
        drawn.append(c);
    }
}

// Colours the host sets are drawn as set; an invalid one brings the
// default back.
void TestKyStackedCell::hostColours()
{
    KyCpuInfoWidget cell;
    cell.resize(kWidth, cell.height());
    cell.setStackedModes(true);
    for (int i = 0; i <= kWidth; ++i)
        cell.addCpuModes(0.5f, {0.2f, 0.1f, 0.2f});
    const QColor initial = cell.modeColor(KyCpuModeNice);
    const QColor pink(255, 192, 203);
    cell.setModeColor(KyCpuModeNice, pink);
    QCOMPARE(cell.modeColor(KyCpuModeNice), pink);
    QImage image = render(cell);
    QCOMPARE(image.pixelColor(10, 15), pink);
    QCOMPARE(kyStackColumn(cell, image, 10, 1), QByteArray("uuuunnssss"));

    cell.setModeColor(KyCpuModeNice, QColor());
    QCOMPARE(cell.modeColor(KyCpuModeNice), initial);
    image = render(cell);
    QCOMPARE(image.pixelColor(10, 15), initial);
    QCOMPARE(cell.modeColor(KyCpuModeCount), QColor());
}

void TestKyStackedCell::sharesFromTheSampler_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<QList<float>>("shares");
    // The kernel's modes hold 0.01 .. 0.08 in its order, idle 0.04.
    QTest::newRow("eight columns") << 8 << QList<float>{0.01f, 0.02f, 0.03f, 0.05f, 0.06f, 0.07f, 0.08f};
    QTest::newRow("no steal") << 7 << QList<float>{0.01f, 0.02f, 0.03f, 0.05f, 0.06f, 0.07f};
    QTest::newRow("a 2.4 kernel") << 4 << QList<float>{0.01f, 0.02f, 0.03f};
    QTest::newRow("no baseline") << 0 << QList<float>{};
}

// The kernel's modes to the cell's: idle left out, only those present.
void TestKyStackedCell::sharesFromTheSampler()
{
    QFETCH(int, present);
    QFETCH(QList<float>, shares);
    kyusage::ModeShares m;
    for (int k = 0; k < kyusage::ModeCount; ++k)
        m.share[k] = (k + 1) / 100.0;
    m.present = present;
    QCOMPARE(kymeter::cellModeShares(m), shares);
}

// A machine whose kernel prints seven columns, sampled and fed to a cell
// the way a panel feeds it: six segments, no steal.
void TestKyStackedCell::sampledMachineStacks()
{
    KyFixtureMachine machine;
    machine.makeMachine(1);
    machine.writeFixture(QStringLiteral("stats/seq-modes-2.6.0/stat.0"), QStringLiteral("proc/stat"));
    machine.use();
    KyMacCpuStatus sampler;
    machine.writeFixture(QStringLiteral("stats/seq-modes-2.6.0/stat.1"), QStringLiteral("proc/stat"));
    std::vector<CpuStatusOfAllProcs> loads;
    sampler.currentLoad(loads, false);
    std::vector<kyusage::ModeShares> shares;
    QVERIFY(kysampler::lastModeShares(&sampler, shares));
    QCOMPARE(int(shares.size()), 1);

    KyCpuInfoWidget cell;
    cell.resize(kWidth, cell.height());
    cell.setStackedModes(true);
    for (int i = 0; i <= kWidth; ++i)
        cell.addCpuModes(float(loads.at(0).userLoad + loads.at(0).systemLoad + loads.at(0).niceLoad),
                         kymeter::cellModeShares(shares[0]));
    // user .15, nice .05, system .1, iowait .1, irq .05, softirq .05.
    QCOMPARE(kyStackColumn(cell, render(cell), 10, 1), QByteArray("uuunsswwiq"));
}

QTEST_MAIN(TestKyStackedCell)
#include "tst_kystackedcell.moc"
