// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A host in a process of its own, so that the environment it starts with
// (LANGUAGE, LANG, ...) is what QLocale reads: it installs the library's
// catalogue from the directory named on its command line and prints
// KyInstallTranslator's answer and the meter's accessible name.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "kytranslator.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kytranslatorprobe CATALOGUE_DIR\n");
        return 2;
    }
    const bool installed = KyInstallTranslator(args.at(1));
    std::printf("%s\n%s\n", installed ? "installed" : "none",
                QCoreApplication::translate("KyMeterAccessible", "CPU usage").toUtf8().constData());
    return 0;
}
