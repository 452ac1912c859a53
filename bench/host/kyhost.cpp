// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A minimal host application for whole-process cost measurements: it runs
// a given number of one-second refreshes and exits, so that a parent can
// read its CPU time. Three shapes of host:
//   panel   the meter panel shown on its own, every cell at its full width
//   hidden  the same panel, never shown (sampling and the signal only)
//   bare    no meter at all: a one-second Qt timer, the floor of any Qt host
#include <QApplication>
#include <QByteArray>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kycpuusage-host panel|hidden|bare <refreshes>\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return usage();
    const QByteArray mode(argv[1]);
    const int refreshes = std::atoi(argv[2]);
    if (refreshes < 1 || (mode != "panel" && mode != "hidden" && mode != "bare"))
        return usage();

    QApplication app(argc, argv);
    int seen = 0;
    auto countOne = [&]() {
        if (++seen >= refreshes)
            QCoreApplication::quit();
    };

    std::unique_ptr<KyCpuInfoWnd> panel;
    QTimer bare;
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
