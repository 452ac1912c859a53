// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Pixel tests for the history cell. Every picture is rendered into a QImage
// at device pixel ratio 1 and compared, pixel for pixel, with a picture
// built here from the drawing rules; a few hand-picked probes pin the rules
// themselves to known coordinates. At whole ratios the picture must be the
// ratio-1 picture scaled up; at fractional ones it must stay a closed,
// solid cell.

#include <QApplication>
#include <QImage>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

#include "kycellpaint_p.h"
#include "kycpuinfowidget.h"

namespace {

const QRgb kSentinel = qRgb(255, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

struct Palette
{
    QRgb stripes;
    QRgb bars;
    QRgb mark;
    QRgb border;
};

const Palette kActive = { qRgb(217, 244, 219), qRgb(133, 216, 117), qRgb(133, 133, 133),
                          qRgb(87, 201, 65) };
const Palette kInactive = { qRgb(230, 230, 230), qRgb(166, 166, 166), qRgb(87, 201, 65),
                            qRgb(133, 133, 133) };

const Palette &paletteFor(bool active)
{
    return active ? kActive : kInactive;
}

// Renders the cell the way its parent would paint it: no window background,
// onto a target that starts out in a colour the cell never uses.
QImage render(KyCpuInfoWidget &cell)
{
    QImage image(cell.width(), cell.height(), QImage::Format_ARGB32);
    image.fill(kSentinel);
    cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether a bar for fraction v reaches row y: the bar covers rows
// trunc(H - v*H) .. H, all in single precision. Written without a float-to-int
// conversion so that it holds for any v.
bool barCovers(float v, int y, int h)
{
    const float hf = float(h);
    const float top = hf - v * hf;
    if (std::isnan(top))
        return false;
    return double(y) + 1.0 > double(top);
}

// The picture a cell of w x h should paint for the given history (oldest
// first), without the toggle mark.
QImage expectedPicture(const QList<float> &history, int w, int h, bool active)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kSentinel);
    if (history.isEmpty())
        return image;
    const Palette &p = paletteFor(active);
    const int n = history.size();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            QRgb c = kWhite;
            if (y >= 3 && (y - 3) % 4 == 0 && x >= 1 && x <= w - 2)
                c = p.stripes;
            const int j = w - x;
            if (j < qMin(w, n) && barCovers(history.at(n - 1 - j), y, h))
                c = p.bars;
            if (x == 0 || x == w - 1 || y == 0 || y == h - 1)
                c = p.border;
            image.setPixel(x, y, c);
        }
    }
    return image;
}

QString colourName(QRgb c)
{
    return QStringLiteral("(%1, %2, %3, a%4)")
        .arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// Empty when the pictures agree, else where and how they first differ.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size differs");
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x).arg(y)
                    .arg(colourName(actual.pixel(x, y)), colourName(expected.pixel(x, y)));
    return QString();
}

#define COMPARE_PICTURE(actual, expected)                                        \
    do {                                                                         \
        const QString difference = firstDifference((actual), (expected));        \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                  \
    } while (false)

// Feeds the samples and remembers them for the expected picture.
void feed(KyCpuInfoWidget &cell, QList<float> &fed, const QList<float> &samples)
{
    for (float v : samples) {
        cell.addCpuInfo(v);
        fed.append(v);
    }
}

QList<float> newest(const QList<float> &fed, int count)
{
    return fed.mid(qMax(0, int(fed.size()) - count));
}

QList<float> repeated(int count, float value)
{
    QList<float> values;
    for (int k = 0; k < count; ++k)
        values.append(value);
    return values;
}

// Fractions that differ from one column to the next, none of them 0.
QList<float> distinctFractions(int count, int seed = 0)
{
    QList<float> values;
    for (int k = 0; k < count; ++k)
        values.append(0.1f + 0.85f * float((k + seed) % 17) / 16.0f);
    return values;
}

class PaintCounter : public KyCpuInfoWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        KyCpuInfoWidget::paintEvent(event);
    }
};

} // namespace

class TestKyCpuInfoWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void metaObjectInterface();
    void nothingBeforeFirstSample();
    void firstSamples_data();
    void firstSamples();
    void barHeights_data();
    void barHeights();
    void historyKeepsOneMoreThanWidth();
    void shrinkingKeepsHistory();
    void defaultArgumentAppendsZero();
    void colourSets_data();
    void colourSets();
    void toggleMark_data();
    void toggleMark();
    void outOfRangeFractions_data();
    void outOfRangeFractions();
    void barTops_data();
    void barTops();
    void wholeRatiosScaleUp_data();
    void wholeRatiosScaleUp();
    void fractionalRatios_data();
    void fractionalRatios();
    void repaintIsScheduled();
    void unchangedGraphIsNotRepainted_data();
    void unchangedGraphIsNotRepainted();
    void routineDrawsWithoutWidget_data();
    void routineDrawsWithoutWidget();
    void rightToLeftMirrors();
};

void TestKyCpuInfoWidget::construction()
{
    KyCpuInfoWidget cell;
    QCOMPARE(cell.parentWidget(), static_cast<QWidget *>(nullptr));
    QVERIFY(cell.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(cell.hasMouseTracking());
    QCOMPARE(cell.minimumHeight(), 21);
    QCOMPARE(cell.maximumHeight(), 21);
    QCOMPARE(cell.height(), 21);
    QVERIFY(cell.isActive());
    QVERIFY(!cell.showToggleMark());
    QCOMPARE(cell.sizeHint(), QSize(30, 22));

    cell.resize(40, 30);
    for (int k = 0; k < 100; ++k)
        cell.addCpuInfo(0.5f);
    QCOMPARE(cell.height(), 21);
    QCOMPARE(cell.sizeHint(), QSize(30, 22));

    QWidget parent;
    KyCpuInfoWidget *child = new KyCpuInfoWidget(&parent);
    QCOMPARE(child->parentWidget(), &parent);
    QVERIFY(!child->isWindow());
}

void TestKyCpuInfoWidget::metaObjectInterface()
{
    const QMetaObject *mo = &KyCpuInfoWidget::staticMetaObject;
    QCOMPARE(mo->className(), "KyCpuInfoWidget");
    QCOMPARE(mo->superClass(), &QWidget::staticMetaObject);

    QStringList signatures;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        signatures.append(QString::fromLatin1(m.methodSignature()));
        QCOMPARE(m.methodType(), QMetaMethod::Slot);
        QCOMPARE(m.access(), QMetaMethod::Public);
        QCOMPARE(m.returnType(), int(QMetaType::Void));
    }
    signatures.sort();
    QCOMPARE(signatures, QStringList() << QStringLiteral("addCpuInfo()")
                                       << QStringLiteral("addCpuInfo(float)"));

    const int withArgument = mo->indexOfSlot("addCpuInfo(float)");
    QVERIFY(withArgument >= mo->methodOffset());
    QCOMPARE(mo->method(withArgument).parameterNames(), QList<QByteArray>() << "cupInfo");
    QVERIFY(mo->indexOfSlot("addCpuInfo()") >= mo->methodOffset());

    QCOMPARE(mo->propertyOffset(), mo->propertyCount());
    QCOMPARE(mo->enumeratorOffset(), mo->enumeratorCount());

    KyCpuInfoWidget cell;
    QCOMPARE(cell.qt_metacast("KyCpuInfoWidget"), static_cast<void *>(&cell));
    QCOMPARE(cell.qt_metacast("QWidget"), static_cast<void *>(static_cast<QWidget *>(&cell)));
    QCOMPARE(cell.qt_metacast("NoSuchClass"), static_cast<void *>(nullptr));
}

void TestKyCpuInfoWidget::nothingBeforeFirstSample()
{
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    cell.setShowToggleMark(true);
    const QImage image = render(cell);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), kSentinel);
}

void TestKyCpuInfoWidget::firstSamples_data()
{
    QTest::addColumn<int>("samples");
    QTest::newRow("one: its bar at x = W") << 1;
    QTest::newRow("two: the older bar under the border") << 2;
    QTest::newRow("three: the first bar at x = W - 2") << 3;
}

void TestKyCpuInfoWidget::firstSamples()
{
    QFETCH(int, samples);
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    QList<float> fed;
    feed(cell, fed, repeated(samples, 1.0f));
    const QImage image = render(cell);
    COMPARE_PICTURE(image, expectedPicture(fed, 40, 21, true));

    const int w = 40;
    for (int y = 1; y < 20; ++y) {
        for (int x = 1; x < w - 2; ++x)
            QVERIFY(image.pixel(x, y) != kActive.bars);
        QCOMPARE(image.pixel(w - 2, y) == kActive.bars, samples >= 3);
    }
    for (int y : { 3, 7, 11, 15, 19 }) {
        QCOMPARE(image.pixel(1, y), kActive.stripes);
        QCOMPARE(image.pixel(w - 3, y), kActive.stripes);
    }
    QCOMPARE(image.pixel(1, 2), kWhite);
    QCOMPARE(image.pixel(10, 5), kWhite);
    for (int x = 0; x < w; ++x) {
        QCOMPARE(image.pixel(x, 0), kActive.border);
        QCOMPARE(image.pixel(x, 20), kActive.border);
    }
    for (int y = 0; y < 21; ++y) {
        QCOMPARE(image.pixel(0, y), kActive.border);
        QCOMPARE(image.pixel(w - 1, y), kActive.border);
    }
}

void TestKyCpuInfoWidget::barHeights_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("top");
    QTest::newRow("1") << 1.0f << 0;
    QTest::newRow("0.5") << 0.5f << 10;
    QTest::newRow("0.25") << 0.25f << 15;
    QTest::newRow("0.1") << 0.1f << 18;
}

void TestKyCpuInfoWidget::barHeights()
{
    QFETCH(float, fraction);
    QFETCH(int, top);
    KyCpuInfoWidget cell;
    cell.resize(30, 21);
    QList<float> fed;
    feed(cell, fed, { fraction, 0.0f, 0.0f });
    const QImage image = render(cell);

    const int x = 30 - 2;
    for (int y = 1; y < 20; ++y)
        QCOMPARE(image.pixel(x, y) == kActive.bars, y >= top);
    COMPARE_PICTURE(image, expectedPicture(fed, 30, 21, true));
}

// Feeds a cell already holding a full history: it shows the newest
// samples across its width. Widening it to 60 without a new sample then
// shows how much was kept: 41 samples reach from x = 60 down to x = 20, and
// column 19 stays empty.
static void feedFullThenWiden(KyCpuInfoWidget &cell, QList<float> &fed, const QList<float> &samples)
{
    feed(cell, fed, samples);
    const int width = cell.width();
    QImage image = render(cell);
    COMPARE_PICTURE(image, expectedPicture(newest(fed, width), width, 21, true));
    for (int x = 1; x <= width - 2; ++x)
        QCOMPARE(image.pixel(x, 19), kActive.bars);

    cell.resize(60, 21);
    image = render(cell);
    COMPARE_PICTURE(image, expectedPicture(newest(fed, 41), 60, 21, true));
    QCOMPARE(image.pixel(20, 19), kActive.bars);
    QCOMPARE(image.pixel(19, 19), kActive.stripes);
}

void TestKyCpuInfoWidget::historyKeepsOneMoreThanWidth()
{
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    QList<float> fed;

    // Still growing: a wider cell later shows all of them.
    feed(cell, fed, distinctFractions(30));
    COMPARE_PICTURE(render(cell), expectedPicture(fed, 40, 21, true));

    feedFullThenWiden(cell, fed, distinctFractions(70, 5));
}

void TestKyCpuInfoWidget::shrinkingKeepsHistory()
{
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    QList<float> fed;
    feed(cell, fed, distinctFractions(50));

    cell.resize(20, 21);
    // One in, one out while narrow: still 41 samples.
    feedFullThenWiden(cell, fed, distinctFractions(7, 3));
    if (QTest::currentTestFailed())
        return;

    // And it grows again once there is room.
    feed(cell, fed, distinctFractions(10, 1));
    COMPARE_PICTURE(render(cell), expectedPicture(newest(fed, 51), 60, 21, true));
}

void TestKyCpuInfoWidget::defaultArgumentAppendsZero()
{
    KyCpuInfoWidget cell;
    cell.resize(30, 21);
    QList<float> fed;
    feed(cell, fed, repeated(10, 1.0f));

    cell.addCpuInfo();
    fed.append(0.0f);
    QVERIFY(QMetaObject::invokeMethod(&cell, "addCpuInfo"));
    fed.append(0.0f);
    QVERIFY(QMetaObject::invokeMethod(&cell, "addCpuInfo", Q_ARG(float, 0.5f)));
    fed.append(0.5f);
    cell.addCpuInfo();
    fed.append(0.0f);
    cell.addCpuInfo();
    fed.append(0.0f);

    const QImage image = render(cell);
    COMPARE_PICTURE(image, expectedPicture(fed, 30, 21, true));
    // Newest first from x = 30: 0, 0, 0.5, 0, 0, then the full bars.
    QCOMPARE(image.pixel(28, 10), kActive.bars);
    QCOMPARE(image.pixel(28, 9), kWhite);
    QCOMPARE(image.pixel(27, 19), kActive.stripes);
    QCOMPARE(image.pixel(26, 19), kActive.stripes);
    QCOMPARE(image.pixel(25, 1), kActive.bars);
}

void TestKyCpuInfoWidget::colourSets_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active") << true;
    QTest::newRow("inactive") << false;
}

void TestKyCpuInfoWidget::colourSets()
{
    QFETCH(bool, active);
    const Palette &p = paletteFor(active);
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    cell.setActive(active);
    QCOMPARE(cell.isActive(), active);
    QList<float> fed;
    feed(cell, fed, { 0.5f, 1.0f, 0.0f, 0.0f });

    const QImage image = render(cell);
    COMPARE_PICTURE(image, expectedPicture(fed, 40, 21, active));
    QCOMPARE(image.pixel(0, 0), p.border);
    QCOMPARE(image.pixel(39, 20), p.border);
    QCOMPARE(image.pixel(1, 3), p.stripes);
    QCOMPARE(image.pixel(1, 1), kWhite);
    QCOMPARE(image.pixel(38, 1), p.bars);
    QCOMPARE(image.pixel(37, 10), p.bars);
    QCOMPARE(image.pixel(37, 9), kWhite);
    QCOMPARE(image.pixel(36, 19), p.stripes);
    QCOMPARE(qAlpha(image.pixel(38, 1)), 255);
}

void TestKyCpuInfoWidget::toggleMark_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("active: cross") << true;
    QTest::newRow("inactive: tick") << false;
}

void TestKyCpuInfoWidget::toggleMark()
{
    QFETCH(bool, active);
    const Palette &p = paletteFor(active);
    const int w = 40;
    const int h = 21;
    KyCpuInfoWidget cell;
    cell.resize(w, h);
    cell.setActive(active);
    cell.setShowToggleMark(true);
    QVERIFY(cell.showToggleMark());
    QList<float> fed;
    feed(cell, fed, repeated(41, 0.0f));

    const QImage image = render(cell);
    // The 2-pixel box around (w - 19, h - 19) .. (w - 2, h - 2), over the
    // stripes, inside the border.
    for (int y : { h - 15, h - 10, h - 5 }) {
        QCOMPARE(image.pixel(w - 20, y), p.mark);
        QCOMPARE(image.pixel(w - 19, y), p.mark);
        QCOMPARE(image.pixel(w - 3, y), p.mark);
        QCOMPARE(image.pixel(w - 2, y), p.mark);
        QCOMPARE(image.pixel(w - 1, y), p.border);
    }
    for (int x : { w - 15, w - 10, w - 5 }) {
        QCOMPARE(image.pixel(x, h - 20), p.mark);
        QCOMPARE(image.pixel(x, h - 19), p.mark);
        QCOMPARE(image.pixel(x, h - 3), p.mark);
        QCOMPARE(image.pixel(x, h - 2), p.mark);
        QCOMPARE(image.pixel(x, h - 1), p.border);
    }
    QCOMPARE(image.pixel(w - 21, h - 9), kWhite);
    QCOMPARE(image.pixel(w - 20, 0), p.border);

    // Pixels on one symbol's strokes and off the other's.
    const QPoint crossOnly[] = { QPoint(w - 7, h - 7), QPoint(w - 14, h - 14) };
    const QPoint tickOnly[] = { QPoint(w - 5, h - 14), QPoint(w - 11, h - 4),
                                QPoint(w - 16, h - 8) };
    for (const QPoint &pt : crossOnly)
        QCOMPARE(image.pixel(pt) == p.mark, active);
    for (const QPoint &pt : tickOnly)
        QCOMPARE(image.pixel(pt) == p.mark, !active);
    QCOMPARE(image.pixel(w - 11, h - 11), active ? p.mark : kWhite);

    cell.setShowToggleMark(false);
    COMPARE_PICTURE(render(cell), expectedPicture(fed, w, h, active));
}

void TestKyCpuInfoWidget::outOfRangeFractions_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<bool>("fullBar");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << false;
    QTest::newRow("+inf") << inf << true;
    QTest::newRow("-inf") << -inf << false;
    QTest::newRow("1e30") << 1e30f << true;
    QTest::newRow("-1e30") << -1e30f << false;
    QTest::newRow("max float") << std::numeric_limits<float>::max() << true;
    QTest::newRow("lowest float") << std::numeric_limits<float>::lowest() << false;
    QTest::newRow("1.5") << 1.5f << true;
    QTest::newRow("just above 1") << 1.02f << true;
    QTest::newRow("-0.5") << -0.5f << false;
    QTest::newRow("0") << 0.0f << false;
    QTest::newRow("tiny") << 1e-30f << false;
}

void TestKyCpuInfoWidget::outOfRangeFractions()
{
    QFETCH(float, fraction);
    QFETCH(bool, fullBar);
    KyCpuInfoWidget cell;
    cell.resize(30, 21);
    QList<float> fed;
    feed(cell, fed, { 0.5f, fraction, 0.5f, 0.0f, 0.0f });

    const QImage image = render(cell);
    const int x = 30 - 3;
    for (int y = 1; y < 20; ++y)
        QCOMPARE(image.pixel(x, y) == kActive.bars, fullBar);
    // Its neighbours are drawn as usual.
    QCOMPARE(image.pixel(x - 1, 10), kActive.bars);
    QCOMPARE(image.pixel(x + 1, 10), kActive.bars);
    COMPARE_PICTURE(image, expectedPicture(fed, 30, 21, true));
}

void TestKyCpuInfoWidget::barTops_data()
{
    const float inf = std::numeric_limits<float>::infinity();
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("top");
    QTest::newRow("1: the top row") << 1.0f << 0;
    QTest::newRow("0.5") << 0.5f << 10;
    QTest::newRow("one row's worth") << 1.0f / 21.0f << 20;
    QTest::newRow("0: none") << 0.0f << -1;
    QTest::newRow("NaN: none") << std::numeric_limits<float>::quiet_NaN() << -1;
    QTest::newRow("-NaN: none") << -std::numeric_limits<float>::quiet_NaN() << -1;
    QTest::newRow("+inf") << inf << 0;
    QTest::newRow("-inf") << -inf << -1;
    QTest::newRow("max float") << std::numeric_limits<float>::max() << 0;
    QTest::newRow("lowest float") << std::numeric_limits<float>::lowest() << -1;
}

// Where a bar starts, for 21 rows; the values that no row can hold are
// settled before any conversion to int.
void TestKyCpuInfoWidget::barTops()
{
    QFETCH(float, fraction);
    QFETCH(int, top);
    QCOMPARE(kymeter::barTop(fraction, 21), top);
}

void TestKyCpuInfoWidget::wholeRatiosScaleUp_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<bool>("viaDevice"); // false: through a scaled painter
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<float>>("history");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("mark");

    struct Shape {
        const char *name;
        int width;
        QList<float> history;
    };
    QList<float> edges = distinctFractions(20);
    edges << 1.0f << 0.0f << 1.5f << -0.5f << 0.5f << 0.25f << 0.1f << 1.0f << 1.0f;
    const Shape shapes[] = {
        {"full", 40, distinctFractions(60)},
        {"three samples", 30, {1.0f, 0.5f, 0.25f}},
        {"edge values", 23, edges},
    };
    for (int ratio : {2, 3}) {
        for (const Shape &shape : shapes) {
            for (bool active : {true, false}) {
                for (bool mark : {false, true}) {
                    QTest::addRow("x%d %s %s%s", ratio, shape.name, active ? "active" : "inactive",
                                  mark ? " mark" : "")
                        << ratio << true << shape.width << shape.history << active << mark;
                }
            }
        }
    }
    QTest::newRow("x2 scaled painter") << 2 << false << 40 << distinctFractions(60) << true << true;
}

void TestKyCpuInfoWidget::wholeRatiosScaleUp()
{
    QFETCH(int, ratio);
    QFETCH(bool, viaDevice);
    QFETCH(int, width);
    QFETCH(QList<float>, history);
    QFETCH(bool, active);
    QFETCH(bool, mark);

    KyCpuInfoWidget cell;
    cell.resize(width, 21);
    cell.setActive(active);
    cell.setShowToggleMark(mark);
    for (float v : history)
        cell.addCpuInfo(v);
    const QImage one = render(cell);
    const int w = one.width();
    const int h = one.height();

    QImage scaled(w * ratio, h * ratio, QImage::Format_ARGB32);
    scaled.fill(kSentinel);
    if (viaDevice) {
        scaled.setDevicePixelRatio(ratio);
        cell.render(&scaled, QPoint(), QRegion(), QWidget::DrawChildren);
    } else {
        QPainter painter(&scaled);
        painter.scale(ratio, ratio);
        cell.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    // Nearest neighbour: device pixel (X, Y) is cell pixel (X / r, Y / r).
    // Inside the toggle mark's box the diagonal strokes are drawn afresh at
    // every ratio; everything else, the box included, is the same picture.
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x) {
            const int cx = x / ratio;
            const int cy = y / ratio;
            if (mark && cx >= w - 18 && cx < w - 3 && cy >= h - 18 && cy < h - 3)
                continue;
            if (scaled.pixel(x, y) != one.pixel(cx, cy))
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3, cell pixel (%4, %5) is %6")
                                     .arg(x).arg(y).arg(colourName(scaled.pixel(x, y)))
                                     .arg(cx).arg(cy).arg(colourName(one.pixel(cx, cy)))));
        }
    }
}

void TestKyCpuInfoWidget::fractionalRatios_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("offset"); // where the cell lies in the target, in cell pixels
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("active");

    for (qreal ratio : {1.25, 1.5, 1.75}) {
        for (int offset : {0, 1, 3}) {
            for (int width : {23, 40}) {
                QTest::addRow("%.2f at %d, %d wide", ratio, offset, width) << ratio << offset << width << true;
            }
        }
        QTest::addRow("%.2f inactive", ratio) << ratio << 1 << 23 << false;
    }
}

void TestKyCpuInfoWidget::fractionalRatios()
{
    QFETCH(qreal, ratio);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(bool, active);
    const Palette &p = paletteFor(active);
    const int height = 21;

    // The cell's edges on the device, rounded as Qt rounds widget geometry.
    const auto device = [ratio](int v) { return int(std::floor(v * ratio + 0.5)); };
    const int left = device(offset), right = device(offset + width);
    const int top = device(offset), bottom = device(offset + height);
    const int innerLeft = device(offset + 1), innerRight = device(offset + width - 1);
    const int innerTop = device(offset + 1), innerBottom = device(offset + height - 1);

    KyCpuInfoWidget cell;
    cell.resize(width, height);
    cell.setActive(active);
    const auto paint = [&]() {
        QImage image(right + 4, bottom + 4, QImage::Format_ARGB32);
        image.fill(kSentinel);
        image.setDevicePixelRatio(ratio);
        cell.render(&image, QPoint(offset, offset), QRegion(), QWidget::DrawChildren);
        return image;
    };

    // A fully busy history: a solid block of bars inside a closed border at
    // the cell's edges, and nothing outside the cell.
    for (int k = 0; k <= width; ++k)
        cell.addCpuInfo(1.0f);
    QImage image = paint();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb expected = kSentinel;
            if (x >= left && x < right && y >= top && y < bottom) {
                const bool inside = x >= innerLeft && x < innerRight && y >= innerTop && y < innerBottom;
                expected = inside ? p.bars : p.border;
            }
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y).arg(colourName(image.pixel(x, y)), colourName(expected))));
        }
    }

    // The newest sample lies right of the cell and the one before it under
    // the border: two full bars after idle ones show no bar at all, and
    // the stripes stay within the border's inside.
    for (int k = 0; k <= width; ++k)
        cell.addCpuInfo(0.0f);
    cell.addCpuInfo(1.0f);
    cell.addCpuInfo(1.0f);
    image = paint();
    int stripes = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            QVERIFY2(c != p.bars, qPrintable(QStringLiteral("bar at (%1, %2)").arg(x).arg(y)));
            if (c == p.stripes) {
                ++stripes;
                QVERIFY(x >= innerLeft && x < innerRight && y >= innerTop && y < innerBottom);
            }
        }
    }
    QVERIFY(stripes > 0);
}

void TestKyCpuInfoWidget::repaintIsScheduled()
{
    PaintCounter cell;
    cell.resize(40, 21);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QTest::qWait(20);

    cell.paints = 0;
    cell.addCpuInfo(0.5f);
    cell.addCpuInfo(0.5f);
    QCOMPARE(cell.paints, 0);
    QTRY_VERIFY(cell.paints > 0);

    // Setting a flag to the value it has is no reason to repaint.
    QTest::qWait(20);
    cell.paints = 0;
    cell.setActive(true);
    cell.setShowToggleMark(false);
    QTest::qWait(50);
    QCOMPARE(cell.paints, 0);

    cell.setActive(false);
    QCOMPARE(cell.paints, 0);
    QTRY_VERIFY(cell.paints > 0);
    cell.paints = 0;
    cell.setShowToggleMark(true);
    QTRY_VERIFY(cell.paints > 0);
}

int main(int argc, char **argv)
{
    // One widget pixel must be one image pixel whatever the session asks for.
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestKyCpuInfoWidget test;
    return QTest::qExec(&test, argc, argv);
}

// A Qt Quick item draws the cell into its own image with the routine
// alone: the same look and history must give the widget's pixels.
void TestKyCpuInfoWidget::unchangedGraphIsNotRepainted_data()
{
    // Few distinct values, so that long runs of one visible top come up:
    // 0 and 0.01 both show no bar, 1 and 1.5 both fill the inside.
    QTest::addColumn<int>("width");
    QTest::newRow("40 wide") << 40;
    QTest::newRow("3 wide") << 3;
    QTest::newRow("2 wide") << 2;
    QTest::newRow("right to left") << -40;
}

// A sample that the cell does not repaint for leaves every pixel as it
// was, and at widths with an inside every sample that changes a pixel is
// repainted for.
void TestKyCpuInfoWidget::unchangedGraphIsNotRepainted()
{
    QFETCH(int, width);
    static const float values[] = { 0.0f, 0.01f, 0.5f, 1.0f, 1.5f };
    QRandomGenerator rng(99);
    KyCpuInfoWidget cell;
    if (width < 0)
        cell.setLayoutDirection(Qt::RightToLeft);
    cell.resize(std::abs(width), 21);
    QList<float> fed;
    QImage before = render(cell);
    int skipped = 0;
    for (int step = 0; step < 400; ++step) {
        // Runs of one value, long enough to fill the graph.
        const float v = values[rng.bounded(5)];
        const int run = rng.bounded(4) == 0 ? 50 : 1 + int(rng.bounded(3));
        for (int i = 0; i < run; ++i) {
            feed(cell, fed, { v });
            const bool changes = kymeter::sampleChangesCell(fed, cell.size());
            const QImage after = render(cell);
            if (!changes) {
                ++skipped;
                QVERIFY2(after == before, qPrintable(QString::number(step)));
            } else if (cell.width() >= 3 && fed.size() > 1) {
                QVERIFY2(after != before, qPrintable(QString::number(step)));
            }
            before = after;
        }
    }
    QVERIFY(skipped > 0);
    QVERIFY(kymeter::sampleChangesCell({ 0.5f }, QSize(40, 21)));
}

void TestKyCpuInfoWidget::routineDrawsWithoutWidget_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("mark");
    QTest::newRow("active") << true << false;
    QTest::newRow("inactive with mark") << false << true;
    QTest::newRow("active with mark") << true << true;
}

void TestKyCpuInfoWidget::routineDrawsWithoutWidget()
{
    QFETCH(bool, active);
    QFETCH(bool, mark);
    KyCpuInfoWidget cell;
    cell.resize(33, 21);
    cell.setActive(active);
    cell.setShowToggleMark(mark);
    QList<float> fed;
    feed(cell, fed, distinctFractions(40));

    QImage drawn(cell.size(), QImage::Format_ARGB32);
    drawn.fill(kSentinel);
    {
        QPainter painter(&drawn);
        kymeter::paintCell(painter,
                           kymeter::cellLook(cell.size(), 1.0, active, mark, Qt::LeftToRight),
                           newest(fed, cell.width() + 1));
    }
    COMPARE_PICTURE(drawn, render(cell));
}

// Right to left, time runs the other way: the cell is its mirror image,
// the newest bar at the left.
void TestKyCpuInfoWidget::rightToLeftMirrors()
{
    KyCpuInfoWidget cell;
    cell.resize(30, 21);
    QList<float> fed;
    feed(cell, fed, distinctFractions(35));
    const QImage leftToRight = render(cell);
    cell.setLayoutDirection(Qt::RightToLeft);
    COMPARE_PICTURE(render(cell), leftToRight.mirrored(true, false));
}

#include "tst_kycpuinfowidget.moc"
