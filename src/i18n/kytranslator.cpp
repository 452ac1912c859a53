// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Finding and installing the library's translation catalogue.
#include "kytranslator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <dlfcn.h>

namespace {

const char kTranslatorName[] = "kycpuusage_translator";

// The directory of the file this function was loaded from: the shared
// library, or the program when the library's objects are linked in.
QString loadedFromDir()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&loadedFromDir), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QStringList searchDirs(const QString &directory)
{
    if (!directory.isEmpty())
        return {directory};
    QStringList dirs;
    const QString here = loadedFromDir();
    if (!here.isEmpty())
        dirs << QDir::cleanPath(here + QStringLiteral("/" KY_TRANSLATIONS_FROM_LIBDIR));
    dirs << QStringLiteral(KY_TRANSLATIONS_INSTALL_DIR);
    if (!here.isEmpty())
        dirs << here + QStringLiteral("/translations");
    return dirs;
}

} // namespace

bool KyInstallTranslator(const QString &directory)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    QTranslator *old = app->findChild<QTranslator *>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly);
    if (old) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    // A child of the application, so that it goes with it.
    QTranslator *translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(kTranslatorName));
    // The user's languages in their order of preference. The texts are
    // written in English, so English in the list ends the search with
    // them as they are: QTranslator::load(QLocale()) would pass it by and
    // take the next language that has a catalogue. Names Qt cannot place
    // (an unknown language, "C") have none and are passed by.
    const QStringList dirs = searchDirs(directory);
    for (const QString &name : QLocale().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            break;
        if (language.language() == QLocale::C)
            continue;
        for (const QString &dir : dirs) {
            if (translator->load(language, QStringLiteral(KY_CATALOGUE_NAME), QStringLiteral("_"), dir)) {
                QCoreApplication::installTranslator(translator);
                return true;
            }
        }
    }
    delete translator;
    return false;
}
