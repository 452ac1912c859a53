// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The meter panel, driven by fixture machines: its construction, how it
// shares its width out, what a refresh feeds and emits, and the
// meta-object that hosts connect to by name.
#include <QtTest>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <climits>
#include <clocale>
#include <memory>

#include "kycellreading_p.h"
#include "kycputooltip_p.h"
#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"
#include "kycpuinfownd.h"
#include "kycpuusagemodel.h"
#include "kyfixturemachine.h"
#include "kylayoutmath_p.h"
#include "kystackcolumn.h"

namespace {

const QRgb kBorder = qRgb(87, 201, 65);
const QRgb kBar = qRgb(133, 216, 117);
const QRgb kUnpainted = qRgb(255, 0, 255);
const QRgb kInactiveBorder = qRgb(133, 133, 133);

// A fixture machine with a panel embedded in a shown host window, as a host
// application would have it. Child widgets of a visible window get their
// resize events at once, and no top-level minimum size gets in the way of a
// narrow panel.
class Rig
{
public:
    explicit Rig(int cpuCount)
    {
        for (int i = 0; i < cpuCount; ++i)
            m_cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        machine.makeMachine(cpuCount);
        machine.use();
        // The count is cached per process; make this panel read our machine.
        CKyCpuInfoEx::m_nCpuNumber = 0;
        panel = new KyCpuInfoWnd;
        panel->setParent(&host);
        host.resize(600, 60);
        host.show();
    }

    void resizePanel(int width)
    {
        panel->resize(width, 30);
        settle();
    }

    // Lets the layout hand the cells their new widths.
    void settle() const { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

    // The cells in layout order, left to right.
    QList<KyCpuInfoWidget *> cells() const
    {
        QList<KyCpuInfoWidget *> out;
        QLayout *layout = panel->layout();
        for (int i = 0; layout && i < layout->count(); ++i)
            if (auto *cell = qobject_cast<KyCpuInfoWidget *>(layout->itemAt(i)->widget()))
                out.append(cell);
        return out;
    }

    // Advances one processor's counters: busy ticks go to user time.
    void advance(int cpu, quint64 busy, quint64 idle)
    {
        m_cpus[cpu].user += busy;
        m_cpus[cpu].idle += idle;
    }
    void advanceAll(quint64 busy, quint64 idle)
    {
        for (int i = 0; i < m_cpus.size(); ++i)
            advance(i, busy, idle);
    }
    void publish() const { machine.setStat(m_cpus); }

    // The cell as painted on its own, over a colour no cell ever uses.
    static QImage paint(KyCpuInfoWidget *cell)
    {
        QImage image(cell->size(), QImage::Format_RGB32);
        image.fill(kUnpainted);
        cell->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    KyFixtureMachine machine;
    QWidget host;
    KyCpuInfoWnd *panel = nullptr;

private:
    QList<KyFixtureMachine::Cpu> m_cpus;
};

QString lastText(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

// Counts the paint events each watched widget gets.
class PaintCounter : public QObject
{
public:
    QHash<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

} // namespace

class TestKyCpuInfoWnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void construction();
    void widths_data();
    void widths();
    void propertyHasSlotEffect();
    void widthArithmetic_data();
    void widthArithmetic();
    void hugeSpacing();
    void rowLengths_data();
    void rowLengths();
    void rows();
    void timerDrivesRefresh();
    void interval();
    void failedSampleFeedsNoCell_data();
    void failedSampleFeedsNoCell();
    void directCallSamplesAfresh();
    void cellsAndFractionsDiffer_data();
    void cellsAndFractionsDiffer();
    void refreshRepaintsEveryCell_data();
    void refreshRepaintsEveryCell();
    void offlineProcessorGoesGrey();
    void cellsShowTheModelsRows_data();
    void cellsShowTheModelsRows();
    void stackedModes();
    void notStackedByDefault();
    void unfedCellsReadOffline_data();
    void unfedCellsReadOffline();
    void timerRefreshPaintsAtOnce();
    void cellMovedOutIsStillRepainted();
    void cellDeletedByTheHost_data();
    void cellDeletedByTheHost();
    void noSignalAfterDestruction();
    void deletedByItsOwnSignal_data();
    void deletedByItsOwnSignal();
    void metaObject();
    void stringBasedConnections();
    void processorScope();
    void quotaOnceAsked();

private:
    QLocale m_defaultLocale;
};

void TestKyCpuInfoWnd::initTestCase()
{
    m_defaultLocale = QLocale();
}

void TestKyCpuInfoWnd::cleanup()
{
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(m_defaultLocale);
}

void TestKyCpuInfoWnd::construction()
{
    KyFixtureMachine machine;
    machine.makeMachine(4);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuInfoWnd panel;
    QVERIFY(!panel.parentWidget());
    QCOMPARE(panel.windowType(), Qt::Window);

    auto *layout = qobject_cast<QHBoxLayout *>(panel.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    QCOMPARE(layout->spacing(), 2);

    // Four cells, children of the panel, in processor order, then a stretch.
    QCOMPARE(layout->count(), 5);
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(layout->itemAt(i)->widget(), static_cast<QWidget *>(cells.at(i)));
        QCOMPARE(cells.at(i)->parentWidget(), static_cast<QWidget *>(&panel));
        QCOMPARE(layout->stretch(i), 0);
        QCOMPARE(int(layout->itemAt(i)->alignment()), 0);
    }
    QVERIFY(layout->itemAt(4)->spacerItem());
    QCOMPARE(layout->stretch(4), 0);

    const QList<QTimer *> timers = panel.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.at(0)->interval(), 1000);
    QVERIFY(timers.at(0)->isActive());
    QVERIFY(!timers.at(0)->isSingleShot());

    QCOMPARE(panel.maxInfoWidth(), 40);
    QCOMPARE(panel.property("maxInfoWidth").toInt(), 40);

    // No width is fixed until the panel first gets a size ...
    for (KyCpuInfoWidget *cell : cells) {
        QCOMPARE(cell->minimumWidth(), 0);
        QCOMPARE(cell->maximumWidth(), QWIDGETSIZE_MAX);
    }
    // ... which showing it gives.
    panel.show();
    const int share = qMin(40, (panel.width() - 2 - 3 * 2) / 4);
    QVERIFY(share > 0);
    for (KyCpuInfoWidget *cell : cells)
        QCOMPARE(cell->maximumWidth(), share);
}

void TestKyCpuInfoWnd::widths_data()
{
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<QList<int>>("caps"); // setMaxInfoWidth calls after the resize
    QTest::addColumn<int>("expected");

    QTest::newRow("4 cpus, 100 px") << 4 << 100 << QList<int>() << 23;
    QTest::newRow("4 cpus, 101 px truncates") << 4 << 101 << QList<int>() << 23;
    QTest::newRow("4 cpus, 200 px capped") << 4 << 200 << QList<int>() << 40;
    QTest::newRow("4 cpus, 200 px, cap 20") << 4 << 200 << QList<int>{20} << 20;
    QTest::newRow("4 cpus, 200 px, cap 20 then 1000") << 4 << 200 << QList<int>{20, 1000} << 48;
    QTest::newRow("1 cpu, 30 px") << 1 << 30 << QList<int>() << 28;
    QTest::newRow("1 cpu, 100 px capped") << 1 << 100 << QList<int>() << 40;
    // Narrower than margins and gaps: (5 - 2 - 6) / 4 truncates to 0.
    QTest::newRow("4 cpus, 5 px") << 4 << 5 << QList<int>() << 0;
    QTest::newRow("4 cpus, 8 px") << 4 << 8 << QList<int>() << 0;
}

void TestKyCpuInfoWnd::widths()
{
    QFETCH(int, cpus);
    QFETCH(int, panelWidth);
    QFETCH(QList<int>, caps);
    QFETCH(int, expected);

    Rig rig(cpus);
    rig.resizePanel(panelWidth);
    for (int cap : caps) {
        // The cap takes effect at once, with no resize in between.
        rig.panel->setMaxInfoWidth(cap);
        QCOMPARE(rig.panel->maxInfoWidth(), cap);
    }
    rig.settle();
    QCOMPARE(rig.panel->width(), panelWidth);

    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), cpus);
    // Packed against the left margin, two pixels apart, leftover width to
    // the right of the last.
    int x = 1;
    for (KyCpuInfoWidget *cell : cells) {
        QCOMPARE(cell->minimumWidth(), expected);
        QCOMPARE(cell->maximumWidth(), expected);
        QCOMPARE(cell->width(), expected);
        if (expected > 0) {
            QCOMPARE(cell->x(), x);
            x += expected + 2;
        }
    }
}

void TestKyCpuInfoWnd::propertyHasSlotEffect()
{
    Rig rig(4);
    rig.resizePanel(200);
    QVERIFY(rig.panel->setProperty("maxInfoWidth", 20));
    QCOMPARE(rig.panel->property("maxInfoWidth").toInt(), 20);
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(cell->maximumWidth(), 20);

    // The cap is taken as given; a resize never changes it.
    QVERIFY(rig.panel->setProperty("maxInfoWidth", -7));
    QCOMPARE(rig.panel->maxInfoWidth(), -7);
    QVERIFY(rig.panel->setProperty("maxInfoWidth", 1000));
    rig.resizePanel(100);
    QCOMPARE(rig.panel->maxInfoWidth(), 1000);
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(cell->width(), 23);

    // The share is handed over below zero unchanged: the cell is told -2
    // (and the toolkit, which allows no negative size, says so).
    const QRegularExpression negative(QStringLiteral("Negative sizes \\(-2,"));
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    QTest::ignoreMessage(QtWarningMsg, negative);
    rig.resizePanel(0);
}

void TestKyCpuInfoWnd::widthArithmetic_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("expected");

    QTest::newRow("4 in 100") << 100 << 4 << 2 << 40 << 23;
    QTest::newRow("4 in 101 truncates") << 101 << 4 << 2 << 40 << 23;
    QTest::newRow("4 in 200 capped") << 200 << 4 << 2 << 40 << 40;
    QTest::newRow("one cell") << 30 << 1 << 2 << 40 << 28;
    QTest::newRow("below zero, as it is") << 0 << 4 << 2 << 40 << -2;
    QTest::newRow("16 in a row of 500") << 500 << 16 << 2 << 40 << 29;
    // A host may set any spacing: (100 - 2 - 3 x 1073741823) / 4 overflows
    // int on the way.
    QTest::newRow("spacing INT_MAX / 2") << 100 << 4 << INT_MAX / 2 << 40 << -805306342;
    QTest::newRow("spacing INT_MAX, many cells") << 100 << 256 << INT_MAX << 40 << -2139095038;
    QTest::newRow("spacing INT_MIN") << INT_MAX << 4 << INT_MIN << INT_MAX << INT_MAX;
    QTest::newRow("clamped below") << INT_MIN << 1 << 2 << 40 << INT_MIN;
    QTest::newRow("no cells") << 100 << 0 << 2 << 40 << 40;
}

void TestKyCpuInfoWnd::widthArithmetic()
{
    QFETCH(int, width);
    QFETCH(int, cells);
    QFETCH(int, spacing);
    QFETCH(int, cap);
    QFETCH(int, expected);
    QCOMPARE(kymeter::cellWidth(width, cells, spacing, cap), expected);
}

// The same through a panel whose host set a huge spacing: no overflow (the
// sanitizer build stops on one), and the share below zero is handed on.
void TestKyCpuInfoWnd::hugeSpacing()
{
    Rig rig(4);
    rig.resizePanel(100);
    rig.panel->layout()->setSpacing(INT_MAX / 2);
    const QRegularExpression negative(QStringLiteral("Negative sizes \\(-805306342,"));
    for (int k = 0; k < 8; ++k)
        QTest::ignoreMessage(QtWarningMsg, negative);
    rig.panel->setMaxInfoWidth(40);
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(cell->width(), 0);
}

void TestKyCpuInfoWnd::rowLengths_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("lengths");

    QTest::newRow("64 in 4") << 64 << 4 << QList<int>{16, 16, 16, 16};
    QTest::newRow("10 in 4: the first rows longer") << 10 << 4 << QList<int>{3, 3, 2, 2};
    QTest::newRow("3 in 8: no empty rows") << 3 << 8 << QList<int>{1, 1, 1};
    QTest::newRow("4 in 0: one row") << 4 << 0 << QList<int>{4};
    QTest::newRow("4 in -3: one row") << 4 << -3 << QList<int>{4};
}

void TestKyCpuInfoWnd::rowLengths()
{
    QFETCH(int, cells);
    QFETCH(int, rows);
    QFETCH(QList<int>, lengths);
    const int used = kymeter::usedRows(cells, rows);
    QList<int> actual;
    for (int r = 0; r < used; ++r)
        actual.append(kymeter::rowLength(cells, rows, r));
    QCOMPARE(actual, lengths);
    QCOMPARE(kymeter::rowLength(cells, rows, used), 0);
}

// 64 processors in 4 rows of 16: each row shares the width among its own
// cells, the cells keep processor order, and each is fed its own processor.
void TestKyCpuInfoWnd::rows()
{
    Rig rig(64);
    QCOMPARE(rig.panel->rowCount(), 1);
    rig.panel->resize(500, 120);
    rig.panel->setRowCount(4);
    QCOMPARE(rig.panel->rowCount(), 4);
    rig.settle();

    const QList<KyCpuInfoWidget *> cells = rig.panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 64);
    // (500 - 2 - 15 x 2) / 16 = 29, under the cap; rows 21 + 2 apart.
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(cells.at(i)->width(), 29);
        QCOMPARE(cells.at(i)->x(), 1 + (i % 16) * (29 + 2));
        QCOMPARE(cells.at(i)->y(), 1 + (i / 16) * (21 + 2));
    }

    // Processor i spends i + 1 of every 100 ticks busy.
    for (int i = 0; i < 64; ++i)
        rig.advance(i, quint64(i + 1), quint64(99 - i));
    rig.publish();
    rig.panel->showCpuUsage();
    for (int i = 0; i < 64; ++i) {
        const kymeter::CellReading *reading = kymeter::cellReading(cells.at(i));
        QVERIFY(reading);
        QCOMPARE(reading->cpu, i);
        QCOMPARE(reading->busy, float((i + 1) / 100.0));
    }

    // The cap and later resizes apply per row; a narrower panel shrinks all.
    rig.panel->setMaxInfoWidth(20);
    for (KyCpuInfoWidget *cell : cells)
        QCOMPARE(cell->maximumWidth(), 20);
    rig.panel->setMaxInfoWidth(40);
    rig.panel->resize(300, 120); // (300 - 2 - 30) / 16 = 16
    rig.settle();
    for (KyCpuInfoWidget *cell : cells)
        QCOMPARE(cell->width(), 16);

    // Uneven rows: 64 in 5 rows is 13, 13, 13, 13, 12, so
    // (300 - 2 - 24) / 13 = 21, and the short row's cells are wider,
    // (300 - 2 - 22) / 12 = 23.
    rig.panel->setRowCount(5);
    QCOMPARE(rig.panel->rowCount(), 5);
    rig.settle();
    for (int i = 0; i < 64; ++i)
        QCOMPARE(cells.at(i)->width(), i < 52 ? 21 : 23);

    // Back to one row: today's layout, the widths shared over all 64.
    rig.panel->setRowCount(0);
    QCOMPARE(rig.panel->rowCount(), 1);
    auto *layout = qobject_cast<QHBoxLayout *>(rig.panel->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    QCOMPARE(layout->spacing(), 2);
    QCOMPARE(layout->count(), 65);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(layout->itemAt(i)->widget(), static_cast<QWidget *>(cells.at(i)));
    QVERIFY(layout->itemAt(64)->spacerItem());
    rig.settle();
    for (KyCpuInfoWidget *cell : cells)
        QCOMPARE(cell->width(), (300 - 2 - 63 * 2) / 64);

    // The host widens the gaps: every row takes them at the next resize.
    rig.panel->setRowCount(4);
    rig.panel->layout()->setSpacing(6);
    rig.panel->resize(500, 120); // (500 - 2 - 15 x 6) / 16 = 25
    rig.settle();
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(cells.at(i)->width(), 25);
        QCOMPARE(cells.at(i)->x(), 1 + (i % 16) * (25 + 6));
    }

    // More rows than cells: one cell a row.
    rig.panel->setRowCount(1000);
    QCOMPARE(rig.panel->rowCount(), 64);
}

void TestKyCpuInfoWnd::timerDrivesRefresh()
{
    Rig rig(4);
    rig.resizePanel(100);
    QSignalSpy spy(rig.panel, SIGNAL(totleCpuUsage(QString)));
    rig.advanceAll(1000, 0);
    rig.publish();

    QVERIFY(spy.wait(3000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastText(spy), QStringLiteral("CPU:100.00%"));
    // The tick fed every cell: each now paints its border.
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(Rig::paint(cell).pixel(0, 0), kBorder);
}

void TestKyCpuInfoWnd::interval()
{
    Rig rig(2);
    QCOMPARE(rig.panel->interval(), 1000);
    const int methods = rig.panel->metaObject()->methodCount();
    QSignalSpy spy(rig.panel, &KyCpuInfoWnd::totleCpuUsage);
    rig.panel->setInterval(20);
    QCOMPARE(rig.panel->interval(), 20);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 3, 900);
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(rig.panel->findChildren<QTimer *>().at(0)->interval(), 20);
    rig.panel->setInterval(0);
    QCOMPARE(rig.panel->interval(), 1);
    rig.panel->setInterval(-5);
    QCOMPARE(rig.panel->interval(), 1);
    // Plain member functions: the meta-object hosts connect to is the same.
    QCOMPARE(rig.panel->metaObject()->methodCount(), methods);
}

void TestKyCpuInfoWnd::failedSampleFeedsNoCell_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("malformed") << QByteArray("cpu0 this is not a stat file\n");
}

void TestKyCpuInfoWnd::failedSampleFeedsNoCell()
{
    QFETCH(QByteArray, stat);

    Rig rig(4);
    rig.resizePanel(100);
    QSignalSpy spy(rig.panel, &KyCpuInfoWnd::totleCpuUsage);
    rig.machine.write(QStringLiteral("proc/stat"), stat);
    rig.panel->showCpuUsage();

    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastText(spy), QStringLiteral("CPU: 0.00%"));
    // A cell with no history paints nothing at all.
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(Rig::paint(cell).pixel(0, 0), kUnpainted);

    // Once the machine reads again, the next refresh feeds every cell.
    rig.advanceAll(1000, 0);
    rig.publish();
    rig.panel->showCpuUsage();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastText(spy), QStringLiteral("CPU:100.00%"));
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(Rig::paint(cell).pixel(0, 0), kBorder);
}

void TestKyCpuInfoWnd::directCallSamplesAfresh()
{
    Rig rig(4);
    rig.resizePanel(100);
    QSignalSpy spy(rig.panel, &KyCpuInfoWnd::totleCpuUsage);

    // Processors 0 and 2 fully busy, 1 and 3 idle: 50 % in total.
    rig.advance(0, 1000, 0);
    rig.advance(1, 0, 1000);
    rig.advance(2, 1000, 0);
    rig.advance(3, 0, 1000);
    rig.publish();
    rig.panel->showCpuUsage();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastText(spy), QStringLiteral("CPU:50.00%"));

    // Each call measures only since the previous one: nothing moved since.
    rig.panel->showCpuUsage();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastText(spy), QStringLiteral("CPU: 0.00%"));
    rig.panel->showCpuUsage();
    QCOMPARE(spy.count(), 3);

    // One history entry per call: the first call's sample is now the third
    // newest, drawn at x = W - 2, full height on the busy processors only.
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QImage image = Rig::paint(cells.at(i));
        const int w = image.width();
        QCOMPARE(w, 23);
        const bool busy = (i % 2) == 0;
        QCOMPARE(image.pixel(w - 2, 10) == kBar, busy);
        QCOMPARE(image.pixel(w - 2, 1) == kBar, busy);
        QVERIFY(image.pixel(w - 3, 10) != kBar);
    }
}

void TestKyCpuInfoWnd::cellsAndFractionsDiffer_data()
{
    QTest::addColumn<int>("cachedCount");
    QTest::addColumn<QString>("text");
    // The total is the mean over the processors that ran, whatever count
    // was cached. More cells than the machine reports processors: the
    // extra ones wait.
    QTest::newRow("6 cells, 4 fractions") << 6 << "CPU:100.00%";
    // Fewer cells: the extra fractions are left over, and the total still
    // cannot pass 100 %.
    QTest::newRow("2 cells, 4 fractions") << 2 << "CPU:100.00%";
}

void TestKyCpuInfoWnd::cellsAndFractionsDiffer()
{
    QFETCH(int, cachedCount);
    QFETCH(QString, text);

    KyFixtureMachine machine;
    QList<KyFixtureMachine::Cpu> cpus;
    for (int i = 0; i < 4; ++i)
        cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    machine.makeMachine(4);
    machine.use();
    // A count cached earlier in the process that no longer matches.
    CKyCpuInfoEx::m_nCpuNumber = cachedCount;
    QWidget host;
    auto *panel = new KyCpuInfoWnd;
    panel->setParent(&host);
    host.resize(600, 60);
    host.show();
    panel->resize(400, 30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), cachedCount);
    QSignalSpy spy(panel, &KyCpuInfoWnd::totleCpuUsage);
    for (KyFixtureMachine::Cpu &cpu : cpus)
        cpu.user += 1000;
    machine.setStat(cpus);
    panel->showCpuUsage();

    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastText(spy), text);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(Rig::paint(cells.at(i)).pixel(0, 0), i < 4 ? kBorder : kUnpainted);
}

void TestKyCpuInfoWnd::refreshRepaintsEveryCell_data()
{
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("one cell") << 1 << 1;
    QTest::newRow("four cells, twice") << 4 << 2;
    QTest::newRow("many cells") << 64 << 1;
}

// However the panel schedules the repaints of the cells it feeds, each of
// them is painted again through the window's backing store, and the picture
// there shows the newest samples.
void TestKyCpuInfoWnd::refreshRepaintsEveryCell()
{
    QFETCH(int, cpus);
    QFETCH(int, refreshes);
    Rig rig(cpus);
    rig.host.resize(cpus * 6 + 10, 60);
    rig.resizePanel(cpus * 6 + 2);
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), cpus);
    QTRY_VERIFY(rig.host.isVisible());
    QCoreApplication::processEvents();

    PaintCounter counter;
    for (KyCpuInfoWidget *cell : cells)
        cell->installEventFilter(&counter);
    for (int r = 0; r < refreshes; ++r) {
        rig.advanceAll(1000, 0);
        rig.publish();
        rig.panel->showCpuUsage();
    }
    for (KyCpuInfoWidget *cell : cells)
        QTRY_VERIFY2(counter.paints.value(cell) >= 1, qPrintable(QString::number(cells.indexOf(cell))));
}

// A processor that drops out of /proc/stat (hot-unplugged) while still
// present: its cell goes grey and out of the total, and comes back with the
// processor. What the panel fed each cell is on record throughout.
void TestKyCpuInfoWnd::offlineProcessorGoesGrey()
{
    typedef KyFixtureMachine::Cpu Cpu;
    KyFixtureMachine machine;
    QList<Cpu> cpus;
    for (int i = 0; i < 4; ++i)
        cpus.append(Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    machine.makeMachine(4);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;
    QWidget host;
    auto *panel = new KyCpuInfoWnd;
    panel->setParent(&host);
    host.resize(600, 60);
    host.show();
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), 4);
    for (KyCpuInfoWidget *cell : cells)
        QVERIFY(!kymeter::cellReading(cell));
    QSignalSpy spy(panel, &KyCpuInfoWnd::totleCpuUsage);

    // Each step: which processors are listed, then the expected total.
    struct Step {
        QList<int> listed;
        QString text;
    };
    const Step steps[] = {
        {{0, 1, 2, 3}, QStringLiteral("CPU:25.00%")},
        {{0, 2, 3}, QStringLiteral("CPU:33.33%")}, // cpu1 gone: the mean over three
        {{0, 2, 3}, QStringLiteral("CPU:33.33%")},
        {{0, 1, 2, 3}, QStringLiteral("CPU:25.00%")}, // back, measured from its return
    };
    for (const Step &step : steps) {
        QList<Cpu> listed;
        for (int i : step.listed) {
            // cpu0 busy, the others idle; an unlisted one stands still.
            cpus[i].user += i == 0 ? 100 : 0;
            cpus[i].idle += i == 0 ? 0 : 100;
            listed.append(cpus[i]);
        }
        machine.setStat(listed);
        panel->showCpuUsage();
        QCOMPARE(lastText(spy), step.text);
        for (int i = 0; i < 4; ++i) {
            const bool online = step.listed.contains(i);
            QCOMPARE(cells.at(i)->isActive(), online);
            QCOMPARE(Rig::paint(cells.at(i)).pixel(0, 0), online ? kBorder : kInactiveBorder);
            const kymeter::CellReading *reading = kymeter::cellReading(cells.at(i));
            QVERIFY(reading);
            QCOMPARE(reading->cpu, i);
            QCOMPARE(reading->online, online);
            QCOMPARE(reading->busy, i == 0 ? 1.0f : 0.0f);
            QCOMPARE(reading->user, i == 0 ? 1.0 : 0.0);
            QCOMPARE(reading->system + reading->nice, 0.0);
        }
    }

    // An immediate second call sees no ticks anywhere: too short to tell,
    // so nobody goes grey.
    panel->showCpuUsage();
    QCOMPARE(lastText(spy), QStringLiteral("CPU: 0.00%"));
    for (KyCpuInfoWidget *cell : cells) {
        QVERIFY(cell->isActive());
        QVERIFY(kymeter::cellReading(cell)->online);
    }
}

void TestKyCpuInfoWnd::unfedCellsReadOffline_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("stillFed"); // cells fed after the change
    QTest::newRow("roots moved to a smaller tree") << "roots" << 2;
    QTest::newRow("present list shrunk") << "present" << 2;
    QTest::newRow("/proc/stat unreadable") << "unreadable" << 0;
}

// Cells the panel no longer feeds keep their frozen graph, but neither
// their hover text nor their accessible value may pass the last reading
// off as live: they read as an offline processor does.
void TestKyCpuInfoWnd::unfedCellsReadOffline()
{
    QFETCH(QString, change);
    QFETCH(int, stillFed);

    Rig rig(4);
    rig.resizePanel(200);
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), 4);
    // Every processor 60 % busy for a few refreshes.
    for (int k = 0; k < 4; ++k) {
        rig.advanceAll(60, 40);
        rig.publish();
        rig.panel->showCpuUsage();
    }
    QList<QImage> frozen;
    for (KyCpuInfoWidget *cell : cells)
        frozen.append(Rig::paint(cell));

    // After the change the machine reports two processors, or none.
    KyFixtureMachine smaller;
    if (change == QLatin1String("roots")) {
        smaller.makeMachine(2);
        smaller.use();
    } else if (change == QLatin1String("present")) {
        rig.machine.setPresent("0-1");
    }

    // The new tree starts from its own counters, the old one from where the
    // four refreshes left it.
    const quint64 user = change == QLatin1String("roots") ? 100 : 340;
    const quint64 idle = change == QLatin1String("roots") ? 1000 : 1160;
    QAccessible::setActive(true);
    for (int k = 1; k <= 3; ++k) {
        QList<KyFixtureMachine::Cpu> two;
        for (int i = 0; i < 2; ++i)
            two.append(KyFixtureMachine::Cpu{i, user + quint64(k) * 60, 0, 100, idle + quint64(k) * 40,
                                             0, 0, 0, 0});
        if (change == QLatin1String("roots"))
            smaller.setStat(two);
        else if (change == QLatin1String("present"))
            rig.machine.setStat(two);
        else
            rig.machine.write(QStringLiteral("proc/stat"), QByteArray());
        rig.panel->showCpuUsage();

        for (int i = 0; i < cells.size(); ++i) {
            const bool fed = i < stillFed;
            kymeter::TooltipFacts facts;
            QVERIFY(kymeter::cellFacts(cells.at(i), false, &facts));
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(cells.at(i));
            QVERIFY(face && face->valueInterface());
            const double value = face->valueInterface()->currentValue().toDouble();
            if (fed) {
                // A new tree's first interval has no baseline yet.
                if (k > 1 || change != QLatin1String("roots"))
                    QCOMPARE(value, 60.0);
                continue;
            }
            QCOMPARE(kymeter::tooltipText(facts), QStringLiteral("CPU %1: offline").arg(i));
            QCOMPARE(value, 0.0);
            QVERIFY(face->state().disabled);
            // The graph itself stays as it was, colours included.
            QVERIFY(cells.at(i)->isActive());
            QCOMPARE(Rig::paint(cells.at(i)), frozen.at(i));
        }
    }
    QAccessible::setActive(false);
    rig.machine.use();
}

void TestKyCpuInfoWnd::cellsShowTheModelsRows_data()
{
    QTest::addColumn<int>("cpuCount");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("splits, nice") << 3 << QStringList{QStringLiteral("30/10/60/0 80/0/20/0 10/10/70/10")};
    QTest::newRow("offline, back, none ran")
        << 3
        << QStringList{QStringLiteral("50/0/50/0 0/0/0/0 100/0/0/0"), QStringLiteral("50/0/50/0 x 100/0/0/0"),
                       QStringLiteral("50/0/50/0 20/0/80/0 100/0/0/0"), QStringLiteral("0/0/0/0 0/0/0/0 0/0/0/0")};
    QTest::newRow("SMT off") << 4 << QStringList{QStringLiteral("100/0/0/0 x 100/0/0/0 x")};
    QTest::newRow("unfed cells") << 3 << QStringList{QStringLiteral("50/0/50/0 20/0/80/0 10/0/90/0"),
                                                      QStringLiteral("present=0 30/0/70/0 -")};
}

// Each cell shows its processor's row of a model on the same machine, and
// the signal carries the model's total: the rules themselves are the
// model's (tst_kycpuusagemodel).
void TestKyCpuInfoWnd::cellsShowTheModelsRows()
{
    QFETCH(int, cpuCount);
    QFETCH(QStringList, steps);

    KyFixtureMachine machine;
    machine.makeMachine(cpuCount);
    QList<KyFixtureMachine::Cpu> cpus;
    for (int i = 0; i < cpuCount; ++i)
        cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    KyCpuInfoWnd panel;
    KyCpuUsageModel model;
    model.setRunning(false);
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), model.rowCount());
    QSignalSpy totals(&panel, &KyCpuInfoWnd::totleCpuUsage);
    for (const QString &step : steps) {
        machine.setStat(machine.advance(cpus, step));
        panel.showCpuUsage();
        model.refresh();

        QCOMPARE(lastText(totals), model.total());
        for (int i = 0; i < cpuCount; ++i) {
            const kymeter::CellReading *r = kymeter::cellReading(cells.at(i));
            QVERIFY(r);
            const QModelIndex row = model.index(i);
            QCOMPARE(r->cpu, row.data(KyCpuUsageModel::CpuRole).toInt());
            QCOMPARE(r->busy, row.data(KyCpuUsageModel::BusyRole).toFloat());
            QCOMPARE(r->user, row.data(KyCpuUsageModel::UserRole).toDouble());
            QCOMPARE(r->system, row.data(KyCpuUsageModel::SystemRole).toDouble());
            QCOMPARE(r->nice, row.data(KyCpuUsageModel::NiceRole).toDouble());
            QCOMPARE(r->online, row.data(KyCpuUsageModel::OnlineRole).toBool());
            // An unfed cell keeps its frozen graph in its last colours.
            if (i < model.fedRows())
                QCOMPARE(cells.at(i)->isActive(), r->online);
        }
    }
}

namespace {

// Two processors: cpu0 runs user, nice and system and waits on I/O, cpu1
// runs user, irq and softirq and has time stolen; each refresh is 100
// ticks, half of them busy, on both.
void tickModes(QList<KyFixtureMachine::Cpu> &cpus)
{
    KyFixtureMachine::Cpu &a = cpus[0];
    a.user += 20, a.nice += 10, a.system += 20, a.iowait += 10, a.idle += 40;
    KyFixtureMachine::Cpu &b = cpus[1];
    b.user += 10, b.irq += 10, b.softirq += 10, b.steal += 20, b.idle += 50;
}

} // namespace

// Stacked, every cell is fed its processor's shares per mode and draws
// them bottom to top; samples fed while it was off keep the plain bar.
void TestKyCpuInfoWnd::stackedModes()
{
    Rig rig(2);
    rig.resizePanel(100);
    QList<KyFixtureMachine::Cpu> cpus = KyFixtureMachine::plainCpus(2);
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), 2);
    const int w = cells.at(0)->width();
    QCOMPARE(w, 40);

    rig.panel->setStackedModes(true);
    QVERIFY(rig.panel->stackedModes());
    for (const KyCpuInfoWidget *cell : cells)
        QVERIFY(cell->stackedModes());
    for (int k = 0; k < 4; ++k) {
        tickModes(cpus);
        rig.machine.setStat(cpus);
        rig.panel->showCpuUsage();
    }
    // A cell 21 high: the shares summed so far, v, end at row trunc(21 - 21 v).
    const QByteArray first("uuuunnssssww"), second("uuiiqqtttt");
    QCOMPARE(kyStackColumn(*cells.at(0), Rig::paint(cells.at(0)), w - 2), first);
    QCOMPARE(kyStackColumn(*cells.at(1), Rig::paint(cells.at(1)), w - 2), second);
    QCOMPARE(kyStackColumn(*cells.at(0), Rig::paint(cells.at(0)), w - 3), first); // from construction

    // Off: plain bars, fed no shares; on again, the samples fed while off
    // stay plain and the earlier ones stack again.
    rig.panel->setStackedModes(false);
    QVERIFY(!rig.panel->stackedModes());
    for (int k = 0; k < 3; ++k) {
        tickModes(cpus);
        rig.machine.setStat(cpus);
        rig.panel->showCpuUsage();
    }
    for (KyCpuInfoWidget *cell : cells) {
        QVERIFY(!cell->stackedModes());
        QCOMPARE(kyStackColumn(*cell, Rig::paint(cell), w - 3), QByteArray(10, 'b'));
    }
    rig.panel->setStackedModes(true);
    for (KyCpuInfoWidget *cell : cells)
        QCOMPARE(kyStackColumn(*cell, Rig::paint(cell), w - 2), QByteArray(10, 'b'));
    QCOMPARE(kyStackColumn(*cells.at(0), Rig::paint(cells.at(0)), w - 3), first);
    QCOMPARE(kyStackColumn(*cells.at(1), Rig::paint(cells.at(1)), w - 3), second);
}

// Never asked, the panel on a machine with every mode draws what a cell fed
// only the busy fractions draws, and hands its cells no shares at all.
void TestKyCpuInfoWnd::notStackedByDefault()
{
    Rig rig(2);
    rig.resizePanel(100);
    QList<KyFixtureMachine::Cpu> cpus = KyFixtureMachine::plainCpus(2);
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QVERIFY(!rig.panel->stackedModes());
    QList<KyCpuInfoWidget *> plain;
    for (KyCpuInfoWidget *cell : cells) {
        plain.append(new KyCpuInfoWidget(&rig.host));
        plain.last()->setFixedWidth(cell->width());
    }
    for (int k = 0; k < 4; ++k) {
        tickModes(cpus);
        rig.machine.setStat(cpus);
        rig.panel->showCpuUsage();
        for (int i = 0; i < cells.size(); ++i)
            plain.at(i)->addCpuInfo(kymeter::cellReading(cells.at(i))->busy);
    }
    for (int i = 0; i < cells.size(); ++i) {
        QVERIFY(!cells.at(i)->stackedModes());
        QVERIFY(KyCpuInfoWidgetPrivate::get(cells.at(i))->modes.isEmpty());
        QCOMPARE(Rig::paint(cells.at(i)), Rig::paint(plain.at(i)));
    }
    QCOMPARE(kyStackColumn(*cells.at(0), Rig::paint(cells.at(0)), cells.at(0)->width() - 2), QByteArray(10, 'b'));
}

// The panel's own once-a-second refresh paints its cells before it
// returns; a direct call only schedules the paint, so that calls in a row
// paint once.
void TestKyCpuInfoWnd::timerRefreshPaintsAtOnce()
{
    Rig rig(2);
    rig.resizePanel(100);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.host));
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (KyCpuInfoWidget *cell : rig.cells())
        cell->installEventFilter(&counter);
    const auto paints = [&]() {
        int total = 0;
        for (KyCpuInfoWidget *cell : rig.cells())
            total += counter.paints.value(cell);
        return total;
    };

    rig.advanceAll(50, 50);
    rig.publish();
    rig.panel->showCpuUsage();
    QCOMPARE(paints(), 0);
    QTRY_COMPARE(paints(), 2);
    // The second sample's bar lies under the border: nothing to paint. The
    // third, below, brings the first sample's bar into view.
    rig.advanceAll(50, 50);
    rig.publish();
    rig.panel->showCpuUsage();
    QTest::qWait(20);
    QCOMPARE(paints(), 2);

    // A slot connected after the panel's runs when the refresh has
    // returned, before the event loop gets another turn.
    QTimer *timer = rig.panel->findChild<QTimer *>();
    QVERIFY(timer);
    int paintsOnReturn = -1;
    connect(timer, &QTimer::timeout, this, [&]() { paintsOnReturn = paints(); });
    rig.advanceAll(50, 50);
    rig.publish();
    QTRY_VERIFY_WITH_TIMEOUT(paintsOnReturn >= 0, 3000);
    QCOMPARE(paintsOnReturn, 4);
}

// A host that moves a cell into a window of its own still has it fed by
// the panel: the cell must be repainted where it now is, not as part of
// the panel.
void TestKyCpuInfoWnd::cellMovedOutIsStillRepainted()
{
    Rig rig(2);
    rig.resizePanel(100);
    KyCpuInfoWidget *moved = rig.cells().at(1);
    QWidget elsewhere;
    moved->setParent(&elsewhere);
    moved->move(0, 0);
    elsewhere.resize(60, 30);
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    PaintCounter counter;
    moved->installEventFilter(&counter);
    for (int r = 0; r < 3; ++r) {
        rig.advance(1, quint64(20 + 30 * r), quint64(80 - 30 * r));
        rig.advance(0, 10, 90);
        rig.publish();
        counter.paints.clear();
        rig.panel->showCpuUsage();
        QTRY_VERIFY(counter.paints.value(moved) > 0);
    }
    // The panel owns its cells to the end, and deletes them itself.
    moved->setParent(rig.panel);
}

void TestKyCpuInfoWnd::cellDeletedByTheHost_data()
{
    QTest::addColumn<bool>("movedFirst");
    QTest::newRow("deleted in the panel") << false;
    QTest::newRow("deleted after moving it elsewhere") << true;
}

// A host may delete a cell, the panel's child, whenever it likes. The
// panel goes on feeding the others, processor i still to cell i, through
// every refresh and every call that reaches the cells, and to its end.
void TestKyCpuInfoWnd::cellDeletedByTheHost()
{
    QFETCH(bool, movedFirst);
    Rig rig(4);
    rig.resizePanel(4 * 40 + 3 * 2 + 2);
    const QList<KyCpuInfoWidget *> cells = rig.cells();
    QCOMPARE(cells.size(), 4);
    QPointer<KyCpuInfoWidget> doomed = cells.at(1);
    QWidget elsewhere;
    if (movedFirst)
        doomed->setParent(&elsewhere);
    delete doomed.data();
    QVERIFY(doomed.isNull());

    QSignalSpy refreshed(rig.panel, &KyCpuInfoWnd::totleCpuUsage);
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 4; ++i)
            rig.advance(i, quint64(10 * (i + 1)), quint64(100 - 10 * (i + 1)));
        rig.publish();
        rig.panel->showCpuUsage();
    }
    QCOMPARE(refreshed.count(), 3);
    for (int i : {0, 2, 3}) {
        const kymeter::CellReading *reading = kymeter::cellReading(cells.at(i));
        QVERIFY(reading);
        QCOMPARE(reading->cpu, i);
        QCOMPARE(reading->busy, float(i + 1) / 10.0f);
    }

    // The timer's refresh, the widths, the rows and the colours.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 4, 3000);
    rig.panel->setMaxInfoWidth(30);
    QCOMPARE(cells.at(3)->width(), 30);
    rig.panel->setRowCount(2);
    QCOMPARE(rig.panel->rowCount(), 2);
    rig.panel->setColorsFromPalette(true);
    QVERIFY(rig.panel->colorsFromPalette());
    QVERIFY(cells.at(0)->colorsFromPalette());
    rig.settle();
}

void TestKyCpuInfoWnd::noSignalAfterDestruction()
{
    KyFixtureMachine machine;
    machine.makeMachine(4);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    QPointer<KyCpuInfoWnd> panel = new KyCpuInfoWnd;
    QSignalSpy spy(panel.data(), &KyCpuInfoWnd::totleCpuUsage);
    // The timer works while the panel lives...
    QVERIFY(spy.wait(3000));
    QCOMPARE(spy.count(), 1);

    // ... and falls silent with it, though more ticks would have been due.
    panel->deleteLater();
    QTest::qWait(2500);
    QVERIFY(panel.isNull());
    QCOMPARE(spy.count(), 1);
}

void TestKyCpuInfoWnd::deletedByItsOwnSignal_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("the panel's refresh") << true;
    QTest::newRow("a direct call") << false;
}

// A host may delete a shown panel from a slot of its signal; the cells'
// repaint, which comes after the signal, must not touch it then.
void TestKyCpuInfoWnd::deletedByItsOwnSignal()
{
    QFETCH(bool, byTimer);
    KyFixtureMachine machine;
    machine.makeMachine(4);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    QPointer<KyCpuInfoWnd> panel = new KyCpuInfoWnd;
    panel->resize(4 * 40 + 3 * 2 + 2, 23);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.data()));
    int seen = 0;
    connect(panel.data(), &KyCpuInfoWnd::totleCpuUsage, panel.data(), [&]() {
        ++seen;
        delete panel.data();
    });
    if (byTimer)
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 3000);
    else
        panel->showCpuUsage();
    QVERIFY(panel.isNull());
    QCOMPARE(seen, 1);
    QCoreApplication::processEvents();
}

void TestKyCpuInfoWnd::metaObject()
{
    const QMetaObject &mo = KyCpuInfoWnd::staticMetaObject;
    QCOMPARE(QByteArray(mo.className()), QByteArray("KyCpuInfoWnd"));
    QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);

    QCOMPARE(mo.methodCount() - mo.methodOffset(), 3);
    const QMetaMethod signal = mo.method(mo.methodOffset());
    QCOMPARE(signal.methodSignature(), QByteArray("totleCpuUsage(QString)"));
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    // Qt 5 and 6 declare every signal public (Qt 4's were protected).
    QCOMPARE(signal.access(), QMetaMethod::Public);
    QCOMPARE(signal.parameterNames(), QList<QByteArray>{"strTotleCpuUsage"});

    const QMetaMethod setCap = mo.method(mo.methodOffset() + 1);
    QCOMPARE(setCap.methodSignature(), QByteArray("setMaxInfoWidth(int)"));
    QCOMPARE(setCap.methodType(), QMetaMethod::Slot);
    QCOMPARE(setCap.access(), QMetaMethod::Public);
    QCOMPARE(setCap.parameterNames(), QList<QByteArray>{"value"});

    const QMetaMethod refresh = mo.method(mo.methodOffset() + 2);
    QCOMPARE(refresh.methodSignature(), QByteArray("showCpuUsage()"));
    QCOMPARE(refresh.methodType(), QMetaMethod::Slot);
    QCOMPARE(refresh.access(), QMetaMethod::Public);
    QVERIFY(refresh.parameterNames().isEmpty());

    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 1);
    const QMetaProperty cap = mo.property(mo.propertyOffset());
    QCOMPARE(QByteArray(cap.name()), QByteArray("maxInfoWidth"));
    QCOMPARE(QByteArray(cap.typeName()), QByteArray("int"));
    QVERIFY(cap.isReadable());
    QVERIFY(cap.isWritable());
    QVERIFY(cap.isDesignable());
    QVERIFY(cap.isScriptable());
    QVERIFY(cap.isStored());
    QVERIFY(!cap.isResettable());
    QVERIFY(!cap.hasNotifySignal());
    QVERIFY(!cap.isConstant());
    QVERIFY(!cap.isFinal());
    QVERIFY(!cap.isUser());

    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 0);
    QCOMPARE(mo.classInfoCount() - mo.classInfoOffset(), 0);
    QCOMPARE(mo.constructorCount(), 0);

    KyFixtureMachine machine;
    machine.makeMachine(4);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuInfoWnd panel;
    QCOMPARE(panel.qt_metacast("KyCpuInfoWnd"), static_cast<void *>(&panel));
    QCOMPARE(panel.qt_metacast("QWidget"), static_cast<void *>(static_cast<QWidget *>(&panel)));
    QVERIFY(!panel.qt_metacast("KyCpuInfoWidget"));
}

namespace {
class Receiver : public QObject
{
    Q_OBJECT
public:
    QStringList texts;
public Q_SLOTS:
    void take(const QString &text) { texts.append(text); }
Q_SIGNALS:
    void capChanged(int value);
    void refreshWanted();
};
} // namespace

void TestKyCpuInfoWnd::stringBasedConnections()
{
    Rig rig(4);
    rig.resizePanel(200);
    Receiver receiver;
    QVERIFY(QObject::connect(rig.panel, SIGNAL(totleCpuUsage(QString)), &receiver, SLOT(take(QString))));
    QVERIFY(QObject::connect(&receiver, SIGNAL(capChanged(int)), rig.panel, SLOT(setMaxInfoWidth(int))));
    QVERIFY(QObject::connect(&receiver, SIGNAL(refreshWanted()), rig.panel, SLOT(showCpuUsage())));

    rig.advanceAll(75, 925);
    rig.publish();
    Q_EMIT receiver.refreshWanted();
    QCOMPARE(receiver.texts, QStringList{QStringLiteral("CPU: 7.50%")});

    Q_EMIT receiver.capChanged(20);
    QCOMPARE(rig.panel->maxInfoWidth(), 20);
    for (KyCpuInfoWidget *cell : rig.cells())
        QCOMPARE(cell->maximumWidth(), 20);

    // By name through the meta-object, as a script or a designer would.
    QVERIFY(QMetaObject::invokeMethod(rig.panel, "setMaxInfoWidth", Q_ARG(int, 30)));
    QCOMPARE(rig.panel->maxInfoWidth(), 30);
    QVERIFY(QMetaObject::invokeMethod(rig.panel, "showCpuUsage"));
    QCOMPARE(receiver.texts.size(), 2);
    QVERIFY(QMetaObject::invokeMethod(rig.panel, "totleCpuUsage", Q_ARG(QString, QStringLiteral("CPU:12.34%"))));
    QCOMPARE(receiver.texts.last(), QStringLiteral("CPU:12.34%"));
}

// Under "taskset -c 3,5" on six processors: two cells, for processors 3
// and 5, sharing the width, the total over them, and screen readers told
// the kernel's numbers.
void TestKyCpuInfoWnd::processorScope()
{
    Rig rig(6);
    rig.machine.write(QStringLiteral("proc/self/status"), "Name:\tx\nCpus_allowed_list:\t3,5\n");
    rig.resizePanel(60);
    QCOMPARE(rig.cells().size(), 6);
    QCOMPARE(rig.panel->processorScope(), KyCpuUsageModel::WholeMachine);
    const QList<KyCpuInfoWidget *> all = rig.panel->findChildren<KyCpuInfoWidget *>();
    rig.panel->setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    rig.settle();
    QCOMPARE(rig.panel->processorScope(), KyCpuUsageModel::AllowedProcessors);
    const QList<KyCpuInfoWidget *> shown = rig.cells();
    QCOMPARE(shown.size(), 2);
    for (KyCpuInfoWidget *cell : shown) {
        QVERIFY(cell->isVisible());
        QCOMPARE(cell->width(), (60 - 2 - 2) / 2);
    }
    int visible = 0;
    for (KyCpuInfoWidget *cell : all)
        visible += cell->isVisible() ? 1 : 0;
    QCOMPARE(visible, 2);

    QSignalSpy spy(rig.panel, &KyCpuInfoWnd::totleCpuUsage);
    for (int i = 0; i < 6; ++i)
        rig.advance(i, quint64(10 * (i + 1)), quint64(100 - 10 * (i + 1)));
    rig.publish();
    rig.panel->showCpuUsage();
    QCOMPARE(lastText(spy), QStringLiteral("CPU:50.00%"));
    QCOMPARE(kymeter::cellReading(shown.at(0))->cpu, 3);
    QCOMPARE(kymeter::cellReading(shown.at(1))->cpu, 5);
    QCOMPARE(kymeter::cellReading(shown.at(1))->busy, 0.6f);
    QVERIFY(!kymeter::cellReading(all.at(0))); // out of the scope, never fed

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(rig.panel);
    QVERIFY(face);
    QCOMPARE(face->childCount(), 2);
    QVERIFY2(face->child(0)->text(QAccessible::Name).contains(QLatin1Char('3')),
             qPrintable(face->child(0)->text(QAccessible::Name)));
    QVERIFY(face->child(1)->text(QAccessible::Name).contains(QLatin1Char('5')));

    // Rows are shared among the shown cells; the whole machine again
    // brings every cell back.
    rig.panel->setRowCount(2);
    QCOMPARE(rig.panel->rowCount(), 2);
    rig.panel->setProcessorScope(KyCpuUsageModel::WholeMachine);
    rig.settle();
    visible = 0;
    for (KyCpuInfoWidget *cell : all)
        visible += cell->isVisible() ? 1 : 0;
    QCOMPARE(visible, 6);
    QCOMPARE(rig.panel->rowCount(), 2);
    QCOMPARE(face->childCount(), 6);
}

// A panel reads no cgroup file until its host asks about the quota; then
// its model's text and signal tell it, the first refresh a baseline.
void TestKyCpuInfoWnd::quotaOnceAsked()
{
    Rig rig(2);
    rig.machine.write(QStringLiteral("proc/self/cgroup"), "0::/box\n");
    rig.machine.write(QStringLiteral("proc/self/mountinfo"),
                      "29 24 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
    rig.machine.write(QStringLiteral("sys/fs/cgroup/box/cpu.max"), "150000 100000\n");
    rig.machine.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), "usage_usec 1000\n");
    // Two refreshes with the quota's CPU time moving: a model that sampled
    // would have a share by now.
    rig.panel->showCpuUsage();
    rig.machine.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), "usage_usec 3000\n");
    QTest::qWait(20);
    rig.panel->showCpuUsage();

    const KyCpuUsageModel *model = rig.panel->usageModel();
    QVERIFY(model);
    QCOMPARE(model->quotaShare(), -1.0);
    QSignalSpy changed(model, &KyCpuUsageModel::quotaChanged);
    rig.panel->showCpuUsage();
    QCOMPARE(rig.panel->quotaText(), QString());
    rig.machine.write(QStringLiteral("sys/fs/cgroup/box/cpu.stat"), "usage_usec 5000\n");
    QTest::qWait(20);
    rig.panel->showCpuUsage();
    QCOMPARE(changed.size(), 1);
    QVERIFY(model->quotaShare() > 0);
    QVERIFY2(rig.panel->quotaText().startsWith(QStringLiteral("Quota: ")), qPrintable(rig.panel->quotaText()));
    QVERIFY(rig.panel->quotaText().endsWith(QStringLiteral(" of 1.5 CPUs")));
    QCOMPARE(rig.panel->quotaText(), model->quotaText());
}

QTEST_MAIN(TestKyCpuInfoWnd)
#include "tst_kycpuinfownd.moc"
