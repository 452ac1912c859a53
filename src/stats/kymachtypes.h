// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The handful of Mach kernel types and constants the sampler and the
// aggregator are written against. On macOS they come from the system
// headers; everywhere else the library supplies the same names (in the
// kysys namespace) over its own implementation of the queries.
#ifndef KYMACHTYPES_H
#define KYMACHTYPES_H

#include <cstddef>
#include <cstdint>

#if defined(__APPLE__)

#include <mach/mach.h>
#include <mach/processor_info.h>
#include <sys/sysctl.h>
#include <stdlib.h>

namespace kysys {
using ::host_t;
using ::integer_t;
using ::kern_return_t;
using ::mach_msg_type_number_t;
using ::natural_t;
using ::processor_cpu_load_info_t;
using ::processor_flavor_t;
using ::processor_info_array_t;
using ::processor_set_flavor_t;
using ::processor_set_info_t;
using ::processor_set_load_info;
using ::processor_set_load_info_t;
using ::processor_set_name_t;
using ::vm_address_t;
using ::vm_map_t;
using ::vm_size_t;
} // namespace kysys

#else

namespace kysys {

typedef int integer_t;
typedef unsigned int natural_t;
typedef int kern_return_t;
typedef natural_t mach_port_t;
typedef mach_port_t host_t;
typedef mach_port_t processor_set_name_t;
typedef mach_port_t vm_map_t;
typedef std::uintptr_t vm_address_t;
typedef std::uintptr_t vm_size_t;
typedef int processor_flavor_t;
typedef int processor_set_flavor_t;
typedef integer_t *processor_info_array_t;
typedef integer_t *processor_set_info_t;
typedef natural_t mach_msg_type_number_t;

enum : kern_return_t {
    KERN_SUCCESS = 0,
    KERN_INVALID_ADDRESS = 1,
    KERN_INVALID_ARGUMENT = 4,
    KERN_FAILURE = 5,
    KERN_RESOURCE_SHORTAGE = 6
};

enum : processor_flavor_t { PROCESSOR_CPU_LOAD_INFO = 2 };
enum : processor_set_flavor_t { PROCESSOR_SET_LOAD_INFO = 4 };

enum { CPU_STATE_USER = 0, CPU_STATE_SYSTEM = 1, CPU_STATE_IDLE = 2, CPU_STATE_NICE = 3, CPU_STATE_MAX = 4 };

struct processor_cpu_load_info {
    natural_t cpu_ticks[CPU_STATE_MAX];
};
typedef processor_cpu_load_info *processor_cpu_load_info_t;

struct processor_set_load_info {
    integer_t task_count;
    integer_t thread_count;
    integer_t load_average;
    integer_t mach_factor;
};
typedef processor_set_load_info *processor_set_load_info_t;
enum : mach_msg_type_number_t { PROCESSOR_SET_LOAD_INFO_COUNT = 4 };

enum { CTL_HW = 6 };
enum { HW_NCPU = 3, HW_CPU_FREQ = 15 };

} // namespace kysys

#endif

#endif // KYMACHTYPES_H
