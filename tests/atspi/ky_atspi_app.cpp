// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The program the screen-reader check talks to over AT-SPI: a meter
// ("widget": the panel, "quick": CpuMeter) over a fixture machine of eight
// processors whose load moves all the time, except cpu5's, which stays at
// 46 %. It refreshes four times a second and prints "ready" once shown.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "kycpuinfownd.h"
#include "kyfixturemachine.h"

#ifdef KY_QML_IMPORT_DIR
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#endif

namespace {

constexpr int kCpus = 8;
constexpr int kRefreshMs = 250;

// Advances every processor by 100 ticks: cpu5 spends 46 of them busy, the
// others a share that changes at every step.
void step(const KyFixtureMachine &machine, quint64 n)
{
    static quint64 busy[kCpus] = {};
    QList<KyFixtureMachine::Cpu> cpus;
    for (int i = 0; i < kCpus; ++i) {
        busy[i] += i == 5 ? 46 : (n * 37 + quint64(i) * 11) % 90 + 5;
        cpus.append(KyFixtureMachine::Cpu{i, 100 + busy[i], 0, 100, 1000 + 100 * n - busy[i], 0, 0, 0, 0});
    }
    machine.setStat(cpus);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ky_atspi_app"));
    const QString mode = app.arguments().value(1);

    KyFixtureMachine machine;
    machine.makeMachine(kCpus);
    machine.use();
    quint64 steps = 0;
    step(machine, ++steps);

    std::unique_ptr<QWidget> window;
#ifdef KY_QML_IMPORT_DIR
    QQmlEngine engine;
    std::unique_ptr<QObject> quick;
#endif
    // The counters move once after each refresh (the timer is started by
    // the meter's refresh signal), so that every refresh finds one step,
    // however late a loaded machine runs it.
    QTimer ticks;
    ticks.setSingleShot(true);
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&machine, &steps] { step(machine, ++steps); });
    if (mode == QLatin1String("widget")) {
        // The host's own field first, where the focus starts.
        window.reset(new QWidget);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLineEdit);
        auto *panel = new KyCpuInfoWnd;
        panel->setMinimumSize(8 * 24, 40);
        layout->addWidget(panel);
        // The panel's own clock, only faster.
        if (auto *clock = panel->findChild<QTimer *>())
            clock->setInterval(kRefreshMs);
        QObject::connect(panel, SIGNAL(totleCpuUsage(QString)), &ticks, SLOT(start()));
        window->show();
        window->activateWindow();
#ifdef KY_QML_IMPORT_DIR
    } else if (mode == QLatin1String("quick")) {
        engine.addImportPath(QStringLiteral(KY_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.0\nimport QtQuick.Window 2.0\nimport KyCpuUsage 1.0\n"
                          "Window { width: 192; height: 70; visible: true\n"
                          "    TextInput { width: 192; height: 30; focus: true }\n"
                          "    CpuMeter { y: 30; width: 192; height: 40; interval: "
                              + QByteArray::number(kRefreshMs) + " } }\n",
                          QUrl());
        quick.reset(component.create());
        auto *quickWindow = qobject_cast<QQuickWindow *>(quick.get());
        QObject *meter = quickWindow ? quickWindow->contentItem()->childItems().value(1) : nullptr;
        if (!meter) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 2;
        }
        QObject::connect(meter, SIGNAL(refreshed()), &ticks, SLOT(start()));
        quickWindow->requestActivate();
#endif
    } else {
        std::fprintf(stderr, "usage: ky_atspi_app widget|quick\n");
        return 2;
    }
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
