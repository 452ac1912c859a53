// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Embeds the meter the way the README shows and prints one refresh.
#include <QApplication>
#include <QObject>
#include <QString>
#include <cstdio>
#include <string>

#include <kycpuinfownd.h>
#include <kycpumodelname.h>
#include <kymaccpustatus.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    KyCpuInfoWnd meter;
    QString last;
    QObject::connect(&meter, &KyCpuInfoWnd::totleCpuUsage, [&last](const QString &text) { last = text; });
    meter.resize(200, 30);
    meter.showCpuUsage();

    KyMacCpuStatus status;
    std::string speed;
    status.getCpuSpeed(speed);

    const std::string model = KyCpuModelName();

    std::printf("%s %s %s\n", qPrintable(last), speed.c_str(), model.c_str());
    return last.startsWith(QLatin1String("CPU:")) && !model.empty() ? 0 : 1;
}
