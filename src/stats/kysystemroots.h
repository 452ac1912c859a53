// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// Where the library reads the kernel's files from.
#ifndef KYSYSTEMROOTS_H
#define KYSYSTEMROOTS_H

#include "kycpuusage_export.h"

/// Where the library reads the kernel's files from. The defaults are /proc
/// and /sys. A host that runs in a container can point the library at the
/// machine's own procfs and sysfs mounted elsewhere (say /host/proc and
/// /host/sys); tests point it at fixture trees.
///
/// Either argument may be null or empty, which restores that default; the
/// strings are copied. The call drops everything the library remembers
/// about earlier readings (open files, per-processor counters), so samplers
/// built before it should be rebuilt after it. Call it from the thread that
/// drives the meter, before or between samples.
KYCPUUSAGE_EXPORT void KySetSystemRoots(const char *procRoot, const char *sysRoot);

/// The procfs root in force, never null. The library owns the string; it
/// stays valid until the next KySetSystemRoots().
KYCPUUSAGE_EXPORT const char *KyProcRoot();
/// The sysfs root in force, never null; owned as KyProcRoot()'s is.
KYCPUUSAGE_EXPORT const char *KySysRoot();

#endif // KYSYSTEMROOTS_H
