// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// For the host runs that look for this process among the busiest tasks:
// the machine's own roots, this process's command name as procfs gives it,
// and a spin that keeps one processor busy.
#ifndef KYHOSTPROCESS_H
#define KYHOSTPROCESS_H

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include "kycpuinfoex.h"
#include "kysystemroots.h"

// Points the library at the machine's own files and returns this process's
// command name (empty where /proc/self/comm cannot be read).
inline QString kyUseHostAsSelf()
{
    KySetSystemRoots(nullptr, nullptr);
    CKyCpuInfoEx::m_nCpuNumber = 0;
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(comm.readAll().trimmed());
}

// Busy on this thread for ms milliseconds.
inline void kySpin(int ms)
{
    QElapsedTimer spin;
    spin.start();
    volatile unsigned long n = 0;
    while (spin.elapsed() < ms)
        n = n + 1;
}

#endif // KYHOSTPROCESS_H
