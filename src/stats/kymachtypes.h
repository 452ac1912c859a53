// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Mach kernel types the public classes' members are declared with:
// KyMacCpuStatus holds a host handle, a processor-set handle and a pointer
// to tick counters. The rest of the interface stays inside the library.
#ifndef KYMACHTYPES_H
#define KYMACHTYPES_H

namespace kysys {

/// An unsigned 32-bit kernel value, such as a cumulative tick counter.
typedef unsigned int natural_t;
/// A kernel port name (32 bits).
typedef natural_t mach_port_t;
/// The host handle, valid for the process's life.
typedef mach_port_t host_t;
/// The default processor set's handle.
typedef mach_port_t processor_set_name_t;

} // namespace kysys

#endif // KYMACHTYPES_H
