// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The handful of Mach kernel types and constants the sampler and the
/// aggregator are written against. On macOS they come from the system
/// headers; everywhere else the library supplies the same names (in the
/// kysys namespace) over its own implementation of the queries. Installed
/// because KyMacCpuStatus's members use them; hosts need none of them.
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

/// The Mach kernel's types and constants, under their macOS names, for the
/// library's own implementation of the kernel queries. They mean what they
/// mean on macOS.
namespace kysys {

typedef int integer_t; ///< Mach's signed 32-bit integer.
typedef unsigned int natural_t; ///< Mach's unsigned 32-bit integer, the type of the tick counters.
typedef int kern_return_t; ///< A kernel call's result: KERN_SUCCESS or an error code.
typedef natural_t mach_port_t; ///< A kernel object's handle.
typedef mach_port_t host_t; ///< The host's handle.
typedef mach_port_t processor_set_name_t; ///< The default processor set's handle.
typedef mach_port_t vm_map_t; ///< A task's address-space handle.
typedef std::uintptr_t vm_address_t; ///< An address in a task's address space.
typedef std::uintptr_t vm_size_t; ///< A size in bytes in a task's address space.
typedef int processor_flavor_t; ///< Which processor records host_processor_info reports.
typedef int processor_set_flavor_t; ///< Which record processor_set_statistics reports.
typedef integer_t *processor_info_array_t; ///< The kernel's array of processor records; released with vm_deallocate.
typedef integer_t *processor_set_info_t; ///< Where processor_set_statistics writes its record.
typedef natural_t mach_msg_type_number_t; ///< A count of integer_t elements in a kernel reply.

/// \name Mach constants
/// Result codes, query flavours, tick-counter indices and sysctl names, with
/// macOS's values.
///@{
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

/// One processor's cumulative ticks, as host_processor_info reports them.
struct processor_cpu_load_info {
    natural_t cpu_ticks[CPU_STATE_MAX]; ///< Indexed by CPU_STATE_USER and the other CPU_STATE_ values.
};
typedef processor_cpu_load_info *processor_cpu_load_info_t; ///< Points at an array of such records.

/// The default processor set's statistics, as processor_set_statistics
/// reports them.
struct processor_set_load_info {
    integer_t task_count;   ///< Tasks (processes) in the system.
    integer_t thread_count; ///< Threads in the system.
    integer_t load_average; ///< Scaled load average; unused by the library.
    integer_t mach_factor;  ///< Scaled Mach factor; unused by the library.
};
typedef processor_set_load_info *processor_set_load_info_t; ///< Points at such a record.
enum : mach_msg_type_number_t { PROCESSOR_SET_LOAD_INFO_COUNT = 4 };

enum { CTL_HW = 6 };
enum { HW_NCPU = 3, HW_CPU_FREQ = 15 };
///@}

} // namespace kysys

#endif

#endif // KYMACHTYPES_H
