// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A minimal host application for whole-process cost measurements: it runs
// a given number of one-second refreshes and exits, so that a parent can
// read its CPU time. Three shapes of host:
//   panel   the meter panel shown on its own, every cell at its full width
//   hidden  the same panel, never shown (sampling and the signal only)
//   bare    no meter at all: a one-second Qt timer, the floor of any Qt host
//   qml     the CpuMeter item alone in a Qt Quick window, every cell at its
//           full width (software scene graph, as the panel paints in software)
//   qml-stopped  that window with the meter's running set to false, and the
//           bare host's timer to count the seconds
#include <QApplication>
#include <QByteArray>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"

#ifdef KY_HOST_QML
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "kycpuusagemodel.h"
#endif

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kycpuusage-host panel|hidden|bare|qml|qml-stopped <refreshes>\n");
    return 2;
}

#ifdef KY_HOST_QML
// The meter in a window of its own, made as a QML application makes it.
struct QmlHost {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> meter;

    bool make(bool running)
    {
        engine.addImportPath(QStringLiteral(KY_HOST_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(running ? "import KyCpuUsage 1.0\nCpuMeter {}\n"
                                  : "import KyCpuUsage 1.0\nCpuMeter { running: false }\n",
                          QUrl());
        meter.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!meter) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        const int n = CKyCpuInfoEx::GetCpuNumber();
        meter->setParentItem(window.contentItem());
        meter->setSize(QSizeF(n * 40 + (n - 1) * 2 + 2, 23));
        window.resize(meter->size().toSize());
        window.show();
        return true;
    }
    KyCpuUsageModel *model() const { return meter->property("model").value<KyCpuUsageModel *>(); }
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return usage();
    const QByteArray mode(argv[1]);
    const int refreshes = std::atoi(argv[2]);
    const bool qml = mode == "qml" || mode == "qml-stopped";
    if (refreshes < 1 || (mode != "panel" && mode != "hidden" && mode != "bare" && !qml))
        return usage();
#ifdef KY_HOST_QML
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#else
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
#endif
#else
    if (qml) {
        std::fprintf(stderr, "kycpuusage-host: built without Qt Quick\n");
        return 2;
    }
#endif

    QApplication app(argc, argv);
    int seen = 0;
    auto countOne = [&]() {
        if (++seen >= refreshes)
            QCoreApplication::quit();
    };

    std::unique_ptr<KyCpuInfoWnd> panel;
    QTimer bare;
#ifdef KY_HOST_QML
    QmlHost quick;
    if (qml) {
        if (!quick.make(mode == "qml"))
            return 1;
        if (mode == "qml") {
            QObject::connect(quick.model(), &KyCpuUsageModel::refreshed, countOne);
        } else {
            QObject::connect(&bare, &QTimer::timeout, countOne);
            bare.start(1000);
        }
        return app.exec();
    }
#endif
    if (mode == "bare") {
        QObject::connect(&bare, &QTimer::timeout, countOne);
        bare.start(1000);
    } else {
        panel.reset(new KyCpuInfoWnd);
        QObject::connect(panel.get(), &KyCpuInfoWnd::totleCpuUsage, countOne);
        if (mode == "panel") {
            const int n = CKyCpuInfoEx::GetCpuNumber();
            panel->resize(n * 40 + (n - 1) * 2 + 2, 23);
            panel->show();
        }
    }
    return app.exec();
}
