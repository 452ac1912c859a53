// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYTRANSLATOR_H
#define KYTRANSLATOR_H

#include <QString>

#include "kycpuusage_export.h"

/// Loads the library's catalogue for the user's language and installs it
/// on the application, as QCoreApplication::installTranslator() does for a
/// host's own. The language is the first of QLocale().uiLanguages() (on
/// Linux the LANGUAGE list, then LC_ALL, LC_MESSAGES or LANG) that has a
/// catalogue; English anywhere before it means no catalogue, since the
/// texts are English as written ("en_US:de" gives English, "fr:de" French).
/// Call it on the GUI thread, once the application object exists and
/// before the meters are made: texts already shown keep their language.
///
/// The catalogue translates the texts the library makes up itself (the
/// hover texts, the accessible names, the fleet meter's status). The total
/// text ("CPU:45.68%"), the sampler's texts and the log lines stay as they
/// are in every language. Numbers in the translated texts follow QLocale()
/// with or without a catalogue.
///
/// With @p directory given, the catalogue is looked for there alone.
/// Otherwise the lookup tries, in order: the installed
/// `<datadir>/kycpuusage/translations/`, found relative to the loaded
/// library so that a moved install prefix still works; the same directory
/// under the prefix the library was built for; and `translations/` next to
/// the library file, which is where an uninstalled build keeps it. For
/// each directory QTranslator's usual fallbacks apply ("de_AT" tries
/// "de_AT", then "de").
///
/// A second call replaces the catalogue the first installed, so a host can
/// follow a change of QLocale::setDefault().
///
/// @param directory where to look instead of the default places.
/// @return true when a catalogue was found and installed; false when there
///     is no application object, English comes first, or no listed
///     language has a catalogue; then no catalogue of the library's is
///     installed.
KYCPUUSAGE_EXPORT bool KyInstallTranslator(const QString &directory = QString());

#endif // KYTRANSLATOR_H
