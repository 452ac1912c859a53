// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// Where the library reads the kernel's files from.
#ifndef KYSYSTEMROOTS_H
#define KYSYSTEMROOTS_H

#include "kycpuusage_export.h"

/// Points the library at a procfs and a sysfs root (defaults: /proc and
/// /sys). A host in a container can name the machine's own mounted
/// elsewhere (say /host/proc and /host/sys); tests name fixture trees.
/// Either argument may be null or empty, which restores that default; the
/// strings are copied. The call drops everything the library remembers of
/// earlier readings (open files, per-processor counters): every live
/// sampler's next reading is a fresh baseline of zeros, and the cached
/// processor count (CKyCpuInfoEx::m_nCpuNumber) is taken afresh by the next
/// meter. Call it from the GUI thread, the one that drives the meters.
KYCPUUSAGE_EXPORT void KySetSystemRoots(const char *procRoot, const char *sysRoot);

/// The procfs root in force, never null. The library owns the text; the
/// pointer stays valid for the life of the process, also across later
/// KySetSystemRoots calls, so a host may save it and set it back. Any
/// thread.
KYCPUUSAGE_EXPORT const char *KyProcRoot();
/// The sysfs root in force; as KyProcRoot().
KYCPUUSAGE_EXPORT const char *KySysRoot();

#endif // KYSYSTEMROOTS_H
