// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The diagnostic log: WriteLog() and GetModuleName().
#ifndef KYLOG_H
#define KYLOG_H

#include <QString>

#include "kycpuusage_export.h"

/// Formats a printf-style message (at most 1023 bytes; longer ones are cut)
/// under the C locale, so that its numbers read "1.50" in every language
/// (wide strings, %ls, convert as ASCII), and appends it as one line, with nothing added, to `<tmp>/<exe>.1.log`:
/// the temporary directory (QDir::tempPath()) and the host executable's
/// name. Once that file holds 8192 bytes or more, `<tmp>/<exe>.2.log` is
/// refreshed as a full copy of it. Without an application object, or when
/// the file cannot be written safely (a link or someone else's file at that
/// name), nothing is written. Always returns 1.
///
/// Thread: any, but lines written at the same time from several threads or
/// processes may interleave their copies.
KYCPUUSAGE_EXPORT int WriteLog(QString format, ...);

/// Sets \a path to the host application's executable path, or empties it
/// when there is no application object.
KYCPUUSAGE_EXPORT void GetModuleName(QString &path);

#endif // KYLOG_H
