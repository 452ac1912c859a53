// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel in real windows as hosts place it: inside a scroll area that
// has been scrolled (by the user, or by the host while a refresh is under
// way), cut off by a parent smaller than it, and partly under an opaque
// sibling. After each refresh, what the platform shows (grabbed
// from the X server) must be what grab() renders afresh. Refreshes mix
// cells whose new sample changes no pixel (and are not repainted) with
// cells that change. ctest runs this under Xvfb on xcb at scale factors 1
// and 2; on the offscreen platform it compares the window with itself.

#include <QtTest>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"
#include "kywindowgrab.h"

namespace {

const int kCpus = 8;

// A fixture machine feeding a panel that a host window holds somewhere.
class Rig
{
public:
    Rig()
    {
        for (int i = 0; i < kCpus; ++i)
            m_cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
        machine.makeMachine(kCpus);
        machine.use();
        CKyCpuInfoEx::m_nCpuNumber = 0;
        panel = new KyCpuInfoWnd;
        // Refreshes come when the test makes them, through the panel's own
        // timer: the path a running meter takes.
        timer = panel->findChild<QTimer *>();
        timer->stop();
        window.move(30, 30);
    }

    // Processor i gets busy ticks out of 100; a load that stays the same
    // leaves its cell's pixels as they were once the graph is flat.
    void refresh(const std::function<int(int)> &busy)
    {
        for (int i = 0; i < kCpus; ++i) {
            const int b = busy(i);
            m_cpus[i].user += quint64(b);
            m_cpus[i].idle += quint64(100 - b);
        }
        machine.setStat(m_cpus);
        QSignalSpy refreshed(panel, &KyCpuInfoWnd::totleCpuUsage);
        timer->start(0);
        QVERIFY(refreshed.wait(5000));
        timer->stop();
    }

    KyFixtureMachine machine;
    QWidget window;
    KyCpuInfoWnd *panel = nullptr;
    QTimer *timer = nullptr;

private:
    QList<KyFixtureMachine::Cpu> m_cpus;
};

int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

enum class Placement { OpaqueScrolled, Scrolled, ScrolledBack, ScrolledDown, ScrollBars, ScrolledInRefresh, Clipped, Covered };

} // namespace

Q_DECLARE_METATYPE(Placement)

class TestKyPanelWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenShowsWhatGrabRenders_data();
    void screenShowsWhatGrabRenders();
};

void TestKyPanelWindow::screenShowsWhatGrabRenders_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::newRow("scroll area, scrolled once") << Placement::Scrolled;
    QTest::newRow("scroll area, opaque panel, scrolled once") << Placement::OpaqueScrolled;
    QTest::newRow("scroll area, scrolled there and back") << Placement::ScrolledBack;
    QTest::newRow("scroll area, scrolled down by a pixel") << Placement::ScrolledDown;
    QTest::newRow("scroll area with its scroll bars, scrolled to the bottom") << Placement::ScrollBars;
    QTest::newRow("scroll area, scrolled by the host during a refresh") << Placement::ScrolledInRefresh;
    QTest::newRow("parent narrower than the panel") << Placement::Clipped;
    QTest::newRow("opaque sibling over the panel") << Placement::Covered;
}

void TestKyPanelWindow::screenShowsWhatGrabRenders()
{
    QFETCH(Placement, placement);
    Rig rig;
    QScrollArea *area = nullptr;
    switch (placement) {
    case Placement::OpaqueScrolled:
        rig.panel->setAutoFillBackground(true);
        Q_FALLTHROUGH();
    case Placement::Scrolled:
    case Placement::ScrolledBack:
    case Placement::ScrolledDown:
    case Placement::ScrolledInRefresh:
        area = new QScrollArea(&rig.window);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(rig.panel);
        rig.panel->resize(330, 23);
        area->setGeometry(0, 0, 138, 16);
        rig.window.resize(138, 16);
        break;
    case Placement::ScrollBars: {
        // The view exactly 138 x 16 beside both bars: shorter than a cell.
        area = new QScrollArea(&rig.window);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(rig.panel);
        rig.panel->resize(330, 23);
        const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        area->setGeometry(0, 0, 138 + bar, 16 + bar);
        rig.window.resize(area->size());
        break;
    }
    case Placement::Clipped: {
        QWidget *frame = new QWidget(&rig.window);
        frame->setGeometry(5, 4, 150, 14);
        rig.panel->setParent(frame);
        rig.panel->setGeometry(-11, -3, 330, 23);
        rig.window.resize(170, 24);
        break;
    }
    case Placement::Covered: {
        rig.panel->setParent(&rig.window);
        rig.panel->setGeometry(3, 2, 330, 23);
        QWidget *cover = new QWidget(&rig.window);
        cover->setAutoFillBackground(true);
        cover->setGeometry(60, 8, 95, 30);
        rig.window.resize(340, 30);
        break;
    }
    }
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    QCOMPARE(rig.window.devicePixelRatioF(),
             qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());

    // Flat graphs first: every cell's next idle sample then changes nothing.
    for (int r = 0; r < 45; ++r)
        rig.refresh([](int i) { return i % 2 ? 0 : 100; });
    kyOnScreen(rig.window);
    if (placement == Placement::ScrolledDown) {
        area->verticalScrollBar()->setValue(1);
        QCOMPARE(area->verticalScrollBar()->value(), 1);
        kyOnScreen(rig.window);
    } else if (placement == Placement::ScrollBars) {
        QCOMPARE(area->viewport()->size(), QSize(138, 16));
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(area->verticalScrollBar()->value() > 0);
        kyOnScreen(rig.window);
    } else if (placement == Placement::ScrolledInRefresh) {
        // Between the refresh's feeding the cells and its repaint of them.
        QObject::connect(rig.panel, &KyCpuInfoWnd::totleCpuUsage, area, [area] {
            QScrollBar *bar = area->horizontalScrollBar();
            bar->setValue(bar->value() == 0 ? 13 : 0);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() == 0 ? 5 : 0);
        });
    } else if (area) {
        area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(area->horizontalScrollBar()->value() > 0);
        kyOnScreen(rig.window);
        if (placement == Placement::ScrolledBack) {
            area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            kyOnScreen(rig.window);
        }
    }

    // Some cells stay flat (no repaint), the others change on every refresh.
    for (int r = 0; r < 6; ++r) {
        rig.refresh([r](int i) { return i % 3 == 0 ? (r * 37 + i * 11) % 100 : (i % 2 ? 0 : 100); });
        const QImage shown = kyOnScreen(rig.window);
        const QImage expected = kyRendered(rig.window);
        QCOMPARE(shown.size(), expected.size());
        if (shown != expected)
            QFAIL(qPrintable(QStringLiteral("refresh %1: %2 of %3 x %4 pixels differ")
                                 .arg(r)
                                 .arg(differingPixels(shown, expected))
                                 .arg(shown.width())
                                 .arg(shown.height())));
    }
}

QTEST_MAIN(TestKyPanelWindow)
#include "tst_kypanelwindow.moc"
