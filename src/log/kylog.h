// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYLOG_H
#define KYLOG_H

#include <QString>

#include "kycpuusage_export.h"

// Appends the printf-style message as one line to <tmp>/<exe>.1.log and,
// once that file holds 8192 bytes or more, refreshes <tmp>/<exe>.2.log as a
// full copy of it. Always returns 1.
KYCPUUSAGE_EXPORT int WriteLog(QString format, ...);

// The host application's executable path (empty without an application).
KYCPUUSAGE_EXPORT void GetModuleName(QString &path);

#endif // KYLOG_H
