// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYCPUMODELNAME_H
#define KYCPUMODELNAME_H

#include <cstddef>
#include <string>

#include "kycpuusage_export.h"

/// The longest name KyCpuModelName() returns, in bytes.
constexpr std::size_t kMaxModelNameBytes = 256;

/// The processor's model name as the kernel reports it, e.g. "Intel(R)
/// Core(TM) i7-12700H" or, on ARM machines without a "model name" line, a
/// name made from the processor parts the kernel lists (or the board's
/// "Hardware" name). "Unknown" when the kernel names none.
///
/// Reads /proc/cpuinfo below the roots of KySetSystemRoots on every call
/// (nothing is cached). Safe to call from any thread. The text is 8-bit,
/// as the kernel prints it, and belongs to the caller. It is at most
/// kMaxModelNameBytes long: a longer name is cut there, at the start of a
/// UTF-8 character (and without a blank at the end).
///
/// KyMacCpuStatus::getCpuName() is unaffected and keeps answering "Unknown".
KYCPUUSAGE_EXPORT std::string KyCpuModelName();

#endif // KYCPUMODELNAME_H
