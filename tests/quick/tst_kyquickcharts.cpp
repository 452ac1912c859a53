// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The KQuickCharts example over a fixture machine: each processor's chart
// shows one bar per refresh, the newest first, as high as the busy
// fraction the model gave. Skipped where the charts' QML module is not
// installed for this Qt.
#include <QtTest>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "kycpuusagemodel.h"
#include "kyfixturemachine.h"

class TestKyQuickCharts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chartsTheBusyHistory();
};

namespace {

// How many pixels of column x in the band top .. top + h - 1 have the
// bars' colour.
int barHeight(const QImage &image, int x, int top, int h)
{
    int n = 0;
    for (int y = top; y < top + h; ++y) {
        const QColor c = image.pixelColor(x, y);
        n += qAbs(c.red() - 0x57) < 8 && qAbs(c.green() - 0xc9) < 8 && qAbs(c.blue() - 0x41) < 8;
    }
    return n;
}

} // namespace

void TestKyQuickCharts::chartsTheBusyHistory()
{
    KyFixtureMachine machine;
    QList<KyFixtureMachine::Cpu> cpus = KyFixtureMachine::plainCpus(2);
    machine.makeMachine(2);
    machine.use();

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
    QQmlComponent probe(&engine);
    probe.setData("import org.kde.quickcharts 1.0\nimport QtQml 2.15\nQtObject {}\n", QUrl());
    const std::unique_ptr<QObject> probed(probe.create());
    if (!probed)
        QSKIP(qPrintable(QStringLiteral("org.kde.quickcharts is not installed for Qt %1 (Debian 12: "
                                        "qml-module-org-kde-quickcharts, for Qt 5)")
                             .arg(QT_VERSION_MAJOR)));

    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(KY_QUICKCHARTS_EXAMPLE)));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *model = root->findChild<KyCpuUsageModel *>();
    QVERIFY(model);
    model->setRunning(false);

    // Three refreshes: the first processor 10, 50 and 90 % busy, the
    // second 30, 30 and 70 %.
    const int busy[3][2] = {{10, 30}, {50, 30}, {90, 70}};
    for (const auto &step : busy) {
        for (int i = 0; i < 2; ++i) {
            // Half user, half system: the chart shows the sum.
            cpus[i].user += quint64(step[i] / 2);
            cpus[i].system += quint64(step[i] - step[i] / 2);
            cpus[i].idle += quint64(100 - step[i]);
        }
        machine.setStat(cpus);
        model->refresh();
    }

    // The charts draw with shaders of their own: a window on X shows them.
    QQuickWindow window;
    auto *column = qobject_cast<QQuickItem *>(root.get());
    QVERIFY(column);
    column->setParentItem(window.contentItem());
    window.resize(480, 68);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(480, 68));

    // Two bands of 32 pixels, 4 apart; in each the bars from the left, the
    // newest sample first, each as high as its fraction of the band.
    for (int cpu = 0; cpu < 2; ++cpu) {
        QList<int> bars;
        int run = 0;
        for (int x = 0; x <= 480; ++x) {
            const int h = x < 480 ? barHeight(image, x, cpu * 36, 32) : 0;
            if (h > 0 && run == 0)
                bars.append(h);
            run = h;
        }
        QVERIFY2(bars.size() >= 3, qPrintable(QStringLiteral("processor %1: %2 bars").arg(cpu).arg(bars.size())));
        for (int k = 0; k < 3; ++k) {
            const int expected = qRound(busy[2 - k][cpu] / 100.0 * 32);
            QVERIFY2(qAbs(bars.at(k) - expected) <= 2, qPrintable(QStringLiteral("processor %1, bar %2: %3 pixels, not %4")
                                                                      .arg(cpu).arg(k).arg(bars.at(k)).arg(expected)));
        }
    }
}

QTEST_MAIN(TestKyQuickCharts)
#include "tst_kyquickcharts.moc"
