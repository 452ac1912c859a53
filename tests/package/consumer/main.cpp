// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Embeds the meter the way the README shows and prints one refresh; finds
// the installed German catalogue from wherever the prefix lies.
#include <QApplication>
#include <QLocale>
#include <QObject>
#include <QString>
#include <cstdio>
#include <string>

#include <kycpuinfownd.h>
#include <kycpumodelname.h>
#include <kymaccpustatus.h>
#include <kytranslator.h>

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

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const bool translated = KyInstallTranslator();

    std::printf("%s %s %s, German catalogue %s\n", qPrintable(last), speed.c_str(), model.c_str(),
                translated ? "found" : "not found");
    return last.startsWith(QLatin1String("CPU:")) && !model.empty() && translated ? 0 : 1;
}
