// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Mach kernel interface from the system (macOS), under the names the
// library is written against. Untested: no configuration we build
// compiles it. Internal: not installed.
#ifndef KYMACHAPI_H
#define KYMACHAPI_H

#include <mach/mach.h>
#include <mach/processor_info.h>
#include <stdlib.h>
#include <sys/sysctl.h>
#include <xlocale.h> // uselocale() for the sampler's texts

#include "kymachtypes.h"

namespace kysys {
using ::integer_t;
using ::kern_return_t;
using ::mach_msg_type_number_t;
using ::processor_cpu_load_info_t;
using ::processor_flavor_t;
using ::processor_info_array_t;
using ::processor_set_flavor_t;
using ::processor_set_info_t;
using ::processor_set_load_info;
using ::processor_set_load_info_t;
using ::vm_address_t;
using ::vm_map_t;
using ::vm_size_t;

using ::getloadavg;
using ::host_processor_info;
using ::mach_host_self;
using ::processor_set_default;
using ::processor_set_statistics;
using ::sysctl;
using ::vm_deallocate;
inline vm_map_t mach_task_self() { return ::mach_task_self(); }
} // namespace kysys

#endif // KYMACHAPI_H
