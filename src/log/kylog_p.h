// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYLOG_P_H
#define KYLOG_P_H

#include <QString>

// The first log file's path for an executable path and a temporary
// directory, or an empty string when the executable path yields none
// (empty, no "/", or its only "/" at position 0).
QString kyLogFilePath(const QString &executablePath, const QString &tempDir);

// The copy's path for a first log file's path: its last "1" (the
// generation digit of ".1.log") turned into "2".
QString kyLogCopyPath(const QString &logFilePath);

#endif // KYLOG_P_H
