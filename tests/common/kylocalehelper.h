// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Switches LC_NUMERIC to a German locale (decimal comma) for the life of
// the object. When the machine has none installed, one is made with
// localedef (from the locales package) in a temporary directory that
// LOCPATH then names. active() tells whether the switch happened.
#ifndef KYLOCALEHELPER_H
#define KYLOCALEHELPER_H

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <clocale>
#include <string>

class KyGermanNumericLocale
{
public:
    KyGermanNumericLocale()
    {
        const char *old = std::setlocale(LC_NUMERIC, nullptr);
        m_old = old ? old : "C";
        m_hadLocPath = qEnvironmentVariableIsSet("LOCPATH");
        m_oldLocPath = qgetenv("LOCPATH");
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_NUMERIC, name)) {
                m_active = true;
                return;
            }
        }
        if (!m_dir.isValid())
            return;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         m_dir.path() + QStringLiteral("/de_DE.UTF-8")});
        if (!localedef.waitForFinished(120000))
            return;
        qputenv("LOCPATH", QFile::encodeName(m_dir.path()));
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~KyGermanNumericLocale()
    {
        std::setlocale(LC_NUMERIC, m_old.c_str());
        if (m_hadLocPath)
            qputenv("LOCPATH", m_oldLocPath);
        else
            qunsetenv("LOCPATH");
    }
    KyGermanNumericLocale(const KyGermanNumericLocale &) = delete;
    KyGermanNumericLocale &operator=(const KyGermanNumericLocale &) = delete;

    bool active() const { return m_active; }

private:
    std::string m_old;
    bool m_hadLocPath = false;
    QByteArray m_oldLocPath;
    QTemporaryDir m_dir;
    bool m_active = false;
};

#endif // KYLOCALEHELPER_H
