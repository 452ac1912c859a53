// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Mach kernel types the public classes' members are declared with, from
// the system (macOS). Untested: no configuration we build compiles it.
#ifndef KYMACHTYPES_H
#define KYMACHTYPES_H

#include <mach/mach_types.h>

namespace kysys {
using ::host_t;
using ::mach_port_t;
using ::natural_t;
using ::processor_set_name_t;
} // namespace kysys

#endif // KYMACHTYPES_H
