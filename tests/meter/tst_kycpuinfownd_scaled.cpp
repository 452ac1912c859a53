// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The panel on a screen scaled by 1.5, as QT_SCALE_FACTOR=1.5 gives it: a
// grab of the whole panel, with one row and with two, must show every cell
// closed and solid, at its own place, and nothing of the cells between them.
#include <QtTest>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cmath>

#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"

namespace {

const qreal kScale = 1.5;
const QRgb kBorder = qRgb(87, 201, 65);
const QRgb kBar = qRgb(133, 216, 117);

// Widget geometry on the device, rounded as Qt rounds it.
int device(int v)
{
    return int(std::floor(v * kScale + 0.5));
}

QString colourName(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class TestKyCpuInfoWndScaled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busyPanel_data();
    void busyPanel();
};

void TestKyCpuInfoWndScaled::busyPanel_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("panelWidth");
    // Both give cells 23 wide: (101 - 2 - 3 x 2) / 4 and (50 - 2 - 2) / 2.
    QTest::newRow("one row") << 1 << 101;
    QTest::newRow("two rows") << 2 << 50;
}

void TestKyCpuInfoWndScaled::busyPanel()
{
    QFETCH(int, rows);
    QFETCH(int, panelWidth);

    const int cpuCount = 4;
    QList<KyFixtureMachine::Cpu> cpus;
    for (int i = 0; i < cpuCount; ++i)
        cpus.append(KyFixtureMachine::Cpu{i, 100, 0, 100, 1000, 0, 0, 0, 0});
    KyFixtureMachine machine;
    machine.makeMachine(cpuCount);
    machine.use();
    CKyCpuInfoEx::m_nCpuNumber = 0;

    QWidget host;
    auto *panel = new KyCpuInfoWnd;
    panel->setParent(&host);
    panel->setRowCount(rows);
    host.resize(300, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(host.devicePixelRatioF(), kScale);
    // Odd widths and odd offsets: the cells' logical edges fall between
    // device pixels.
    panel->resize(panelWidth, 60);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // Fully busy for longer than the cells are wide.
    for (int k = 0; k < 50; ++k) {
        for (KyFixtureMachine::Cpu &cpu : cpus)
            cpu.user += 100;
        machine.setStat(cpus);
        panel->showCpuUsage();
    }

    const QImage image = panel->grab().toImage();
    QCOMPARE(image.devicePixelRatio(), kScale);
    const QList<KyCpuInfoWidget *> cells = panel->findChildren<KyCpuInfoWidget *>();
    QCOMPARE(cells.size(), cpuCount);

    QImage owner(image.size(), QImage::Format_RGB32); // which cell a pixel is in, as a colour
    owner.fill(Qt::black);
    for (int i = 0; i < cells.size(); ++i) {
        const QRect g = cells.at(i)->geometry();
        QCOMPARE(g.width(), 23);
        const int left = device(g.left()), right = device(g.left() + g.width());
        const int top = device(g.top()), bottom = device(g.top() + g.height());
        const int innerLeft = device(g.left() + 1), innerRight = device(g.left() + g.width() - 1);
        const int innerTop = device(g.top() + 1), innerBottom = device(g.top() + g.height() - 1);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const bool inside = x >= innerLeft && x < innerRight && y >= innerTop && y < innerBottom;
                const QRgb expected = inside ? kBar : kBorder;
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("cell %1: device pixel (%2, %3) is %4, expected %5")
                                         .arg(i).arg(x).arg(y)
                                         .arg(colourName(image.pixel(x, y)), colourName(expected))));
                owner.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    // Between and around the cells only the panel shows: no hidden newest
    // column right of a border, no bar below one.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (owner.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            const QRgb c = image.pixel(x, y);
            if (c == kBar || c == kBorder)
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) outside every cell is %3")
                                     .arg(x).arg(y).arg(colourName(c))));
        }
    }
}

int main(int argc, char **argv)
{
    // The scale a user sets for a high-density screen; it must be in the
    // environment before the application reads it.
    qputenv("QT_SCALE_FACTOR", "1.5");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestKyCpuInfoWndScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kycpuinfownd_scaled.moc"
