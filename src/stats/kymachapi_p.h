// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Mach kernel interface the sampler and the aggregator are written
// against, with the macOS names, supplied by the library over its own
// implementation (src/stats/kysysquery_linux.cpp and its rooms): types,
// constants, and the queries themselves. Internal: not installed; hosts get
// only the member types (kymachtypes.h).
#ifndef KYMACHAPI_P_H
#define KYMACHAPI_P_H

#include <cstddef>
#include <cstdint>

#include "kymachtypes.h"


namespace kysys {

typedef int integer_t;
typedef int kern_return_t;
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

// The queries (contract: kysysquery_p.h).
host_t mach_host_self();
vm_map_t mach_task_self();
kern_return_t processor_set_default(host_t host, processor_set_name_t *default_set);
kern_return_t host_processor_info(host_t host, processor_flavor_t flavor,
                                  natural_t *out_processor_count,
                                  processor_info_array_t *out_processor_info,
                                  mach_msg_type_number_t *out_processor_infoCnt);
kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address, vm_size_t size);
kern_return_t processor_set_statistics(processor_set_name_t pset, processor_set_flavor_t flavor,
                                       processor_set_info_t info_out,
                                       mach_msg_type_number_t *info_outCnt);
int sysctl(int *name, unsigned int namelen, void *oldp, std::size_t *oldlenp,
           void *newp, std::size_t newlen);
int getloadavg(double loadavg[], int nelem);

} // namespace kysys

#endif // KYMACHAPI_P_H
