// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Cells in the host's palette: the contrast arithmetic on known colours,
// the pixels under a light and a dark palette (Fusion style, fixed
// palettes) and under real desktop themes, which cells follow on their own
// when they are dark, and a palette change reaching the screen at once,
// past the cell's cache.
#include <QtTest>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"
#include "kycpuinfownd.h"
#include "kydarkpalette.h"
#include "kythemepalettes.h"
#include "kyfixturepanel.h"
#include "kypalettecolours_p.h"

using kymeter::contrastRatio;

namespace {

QPalette lightPalette()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

QImage render(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Counts the paints the widget it watches gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A 30 x 21 cell full of half-busy samples: rows 1 and 2 show the
// background, row 3 a stripe, rows 10 to 19 the bars.
void fillHalf(KyCpuInfoWidget &cell)
{
    cell.setFixedWidth(30);
    for (int i = 0; i < 40; ++i)
        cell.addCpuInfo(0.5f);
}

} // namespace

class TestKyPaletteColours : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void contrast_data();
    void contrast();
    void legibleGreen_data();
    void legibleGreen();
    void pixels_data();
    void pixels();
    void themes_data();
    void themes();
    void specifiedColoursStay_data();
    void specifiedColoursStay();
    void followsADarkApplicationPalette();
    void paletteChangeReachesTheScreen();
};

void TestKyPaletteColours::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestKyPaletteColours::cleanup()
{
    QApplication::setPalette(lightPalette());
}

void TestKyPaletteColours::contrast_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(90, 40, 200) << QColor(90, 40, 200) << 1.0;
    QTest::newRow("the bars' green on white") << QColor(133, 216, 117) << QColor(Qt::white) << 1.7389;
    QTest::newRow("the bars' green on black") << QColor(133, 216, 117) << QColor(Qt::black) << 12.0765;
    QTest::newRow("grey 119 on white, order swapped") << QColor(Qt::white) << QColor(119, 119, 119) << 4.4781;
}

void TestKyPaletteColours::contrast()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 1e-3, qPrintable(QString::number(contrastRatio(a, b))));
}

void TestKyPaletteColours::legibleGreen_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("Fusion's Base") << lightPalette().color(QPalette::Base) << false;
    QTest::newRow("mid grey") << QColor(128, 128, 128) << false;
    QTest::newRow("the bars' own green") << QColor(133, 216, 117) << false;
    QTest::newRow("dark grey") << QColor(35, 35, 35) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
}

void TestKyPaletteColours::legibleGreen()
{
    QFETCH(QColor, background);
    QFETCH(bool, unchanged);
    const QColor specified(133, 216, 117);
    const QColor green = kymeter::legibleGreen(background);
    QVERIFY2(contrastRatio(green, background) >= 3.0, qPrintable(green.name()));
    if (unchanged) {
        QCOMPARE(green, specified);
        return;
    }
    // Still the same green, only lighter or darker, and no more than it
    // takes: one lightness step back falls short.
    QVERIFY(qAbs(green.hslHue() - specified.hslHue()) <= 2);
    const int step = green.lightness() < specified.lightness() ? 1 : -1;
    const QColor back = QColor::fromHsl(specified.hslHue(), specified.hslSaturation(), green.lightness() + step);
    QVERIFY(contrastRatio(back, background) < 3.0);
}

void TestKyPaletteColours::pixels_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("active");
    QTest::newRow("light, active") << lightPalette() << true;
    QTest::newRow("light, inactive") << lightPalette() << false;
    QTest::newRow("dark, active") << kyDarkPalette() << true;
    QTest::newRow("dark, inactive") << kyDarkPalette() << false;
}

void TestKyPaletteColours::pixels()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, active);
    KyCpuInfoWidget cell;
    cell.setPalette(palette);
    cell.setColorsFromPalette(true);
    cell.setActive(active);
    fillHalf(cell);
    const QImage image = render(cell);
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Disabled;
    // As 8-bit pixels: Fusion's palette holds finer values.
    const QColor base = palette.color(group, QPalette::Base).rgb();
    const QColor mid = palette.color(group, QPalette::Mid).rgb();
    const QColor dark = palette.color(group, QPalette::Dark).rgb();

    const QColor background = at(image, 10, 2);
    const QColor stripe = at(image, 10, 3);
    const QColor border = at(image, 0, 0);
    const QColor bar = at(image, 10, 15);
    QCOMPARE(background, base);
    // Mid and Dark: the one that stands out more is the border, moved to
    // 3:1 where it falls short, the other the stripes.
    QVERIFY(stripe == mid || stripe == dark);
    const QColor other = stripe == mid ? dark : mid;
    QVERIFY(contrastRatio(other, background) >= contrastRatio(stripe, background));
    QVERIFY2(contrastRatio(border, background) >= 3.0, qPrintable(border.name()));
    if (contrastRatio(other, background) >= 3.0)
        QCOMPARE(border, other);
    QCOMPARE(at(image, 29, 10), border);
    QCOMPARE(at(image, 10, 20), border);
    if (active)
        QVERIFY2(contrastRatio(bar, background) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2").arg(bar.name(), background.name())));
    else
        QCOMPARE(bar, QColor(palette.color(QPalette::Disabled, QPalette::Text).rgb()));
}

void TestKyPaletteColours::themes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("active");
    const struct {
        const char *name;
        QPalette palette;
        bool dark;
    } themes[] = {
        {"Breeze", breeze(), false},
        {"Breeze Dark", breezeDark(), true},
        {"Adwaita", adwaita(), false},
        {"Adwaita-Dark", adwaitaDark(), true},
        {"the demo's dark", kyDarkPalette(), true},
    };
    for (const auto &t : themes) {
        QTest::newRow(qPrintable(QStringLiteral("%1, active").arg(QLatin1String(t.name)))) << t.palette << t.dark << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, inactive").arg(QLatin1String(t.name)))) << t.palette << t.dark << false;
    }
}

// The application in a desktop theme, the host choosing nothing: a dark
// theme's cells follow it, their border and bars standing out by 3:1 on
// the pixels drawn; a light theme's keep the specified colours.
void TestKyPaletteColours::themes()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);
    QFETCH(bool, active);
    QApplication::setPalette(palette);
    KyCpuInfoWidget idle;
    idle.setFixedWidth(30);
    idle.setActive(active);
    for (int i = 0; i < 40; ++i)
        idle.addCpuInfo(0.0f);
    KyCpuInfoWidget half;
    half.setActive(active);
    fillHalf(half);
    QCOMPARE(idle.colorsFromPalette(), dark);

    const QImage image = render(idle);
    const QColor background = at(image, 10, 2);
    if (!dark) {
        QCOMPARE(background, QColor(Qt::white));
        QCOMPARE(at(image, 0, 0), active ? QColor(87, 201, 65) : QColor(133, 133, 133));
        return;
    }
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Disabled;
    QCOMPARE(background, QColor(palette.color(group, QPalette::Base).rgb()));
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 10), QPoint(29, 10), QPoint(10, 20)})
        QVERIFY2(contrastRatio(at(image, p.x(), p.y()), background) >= 3.0,
                 qPrintable(QStringLiteral("border %1 on %2").arg(at(image, p.x(), p.y()).name(), background.name())));
    if (active) {
        const QColor bar = at(render(half), 10, 15);
        QVERIFY2(contrastRatio(bar, background) >= 3.0, qPrintable(bar.name()));
    }
}

void TestKyPaletteColours::specifiedColoursStay_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("chooseFixed");
    QTest::newRow("light palette, nothing chosen") << lightPalette() << false;
    QTest::newRow("dark palette, fixed colours chosen") << breezeDark() << true;
}

void TestKyPaletteColours::specifiedColoursStay()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, chooseFixed);
    KyCpuInfoWidget cell;
    cell.setPalette(palette);
    if (chooseFixed)
        cell.setColorsFromPalette(false);
    QVERIFY(!cell.colorsFromPalette());
    fillHalf(cell);
    const QImage image = render(cell);
    QCOMPARE(at(image, 10, 2), QColor(Qt::white));
    QCOMPARE(at(image, 10, 3), QColor(217, 244, 219));
    QCOMPARE(at(image, 10, 15), QColor(133, 216, 117));
    QCOMPARE(at(image, 0, 0), QColor(87, 201, 65));
}

// A theme switch while the meter runs: cells nobody set follow the
// application's palette into the dark and back, repainted at once.
void TestKyPaletteColours::followsADarkApplicationPalette()
{
    KyFixturePanel meter(2, 80);
    QVERIFY(meter.panel);
    KyCpuInfoWidget *cell = meter.cells.at(1);
    for (int i = 0; i < 40; ++i)
        cell->addCpuInfo(0.5f);
    QCOMPARE(at(render(*cell), 10, 2), QColor(Qt::white));

    PaintCounter counter;
    cell->installEventFilter(&counter);
    QApplication::setPalette(breezeDark());
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(meter.panel->colorsFromPalette());
    QCOMPARE(at(render(*cell), 10, 2), QColor(27, 30, 32));

    counter.paints = 0;
    QApplication::setPalette(breeze());
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(!meter.panel->colorsFromPalette());
    QCOMPARE(at(render(*cell), 10, 2), QColor(Qt::white));
}

// The panel hands the setting to its cells; the application's palette
// (a theme switch) and then the panel's own reach them at the next paint,
// which comes at once, and the cache in between keeps no old colours.
void TestKyPaletteColours::paletteChangeReachesTheScreen()
{
    KyFixturePanel meter(2, 80);
    QVERIFY(meter.panel);
    KyCpuInfoWnd &panel = *meter.panel;
    panel.setColorsFromPalette(true);
    QVERIFY(panel.colorsFromPalette());
    const QList<KyCpuInfoWidget *> &cells = meter.cells;
    QCOMPARE(cells.size(), 2);
    for (KyCpuInfoWidget *cell : cells) {
        QVERIFY(cell->colorsFromPalette());
        for (int i = 0; i < 40; ++i)
            cell->addCpuInfo(0.5f);
    }
    KyCpuInfoWidget *cell = cells.at(1);
    QCOMPARE(at(render(*cell), 10, 2), QColor(lightPalette().color(QPalette::Base).rgb()));
    QVERIFY(kymeter::cellCacheBytes(cell) > 0);

    PaintCounter counter;
    cell->installEventFilter(&counter);

    QApplication::setPalette(kyDarkPalette());
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(at(render(*cell), 10, 2), kyDarkPalette().color(QPalette::Base));

    counter.paints = 0;
    QPalette own = kyDarkPalette();
    own.setColor(QPalette::Base, QColor(10, 20, 60));
    panel.setPalette(own);
    QTRY_VERIFY(counter.paints > 0);
    const QImage image = render(*cell);
    QCOMPARE(at(image, 10, 2), QColor(10, 20, 60));
    QVERIFY(contrastRatio(at(image, 10, 15), QColor(10, 20, 60)) >= 3.0);

    panel.setColorsFromPalette(false);
    QVERIFY(!cell->colorsFromPalette());
    QCOMPARE(at(render(*cell), 10, 2), QColor(Qt::white));
}

QTEST_MAIN(TestKyPaletteColours)
#include "tst_kypalettecolours.moc"
