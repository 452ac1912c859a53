// The kernel queries the library makes, with the macOS names and calling
// conventions. Internal: not installed, not exported.
//
// Linux notes (what our implementation promises beyond the Mach contract):
// - host_processor_info(PROCESSOR_CPU_LOAD_INFO): one entry per present
//   processor, indexed by the kernel's CPU number; counters are kept
//   monotonic (a field that steps back adds nothing) and reported as their
//   low 32 bits. The array must go back through vm_deallocate.
// - sysctl(CTL_HW, HW_CPU_FREQ): with a 4-byte buffer the value must fit a
//   signed 32-bit int, else -1 with errno ENOMEM and *oldlenp set to 8; an
//   8-byte buffer receives the full value as a uint64_t.
// - sysctl(CTL_HW, HW_NCPU): the same count host_processor_info reports.
// - processor_set_statistics(PROCESSOR_SET_LOAD_INFO): processes and
//   threads visible in procfs.
// - getloadavg: procfs loadavg.
#ifndef KYSYSQUERY_H
#define KYSYSQUERY_H

#include "kymachtypes.h"

// Callers name the functions with the namespace (kysys::sysctl) so that
// glibc's own getloadavg never makes a call ambiguous; the constants and
// types are used unqualified through "using namespace kysys".
#if defined(__APPLE__)
namespace kysys {
using ::getloadavg;
using ::host_processor_info;
using ::mach_host_self;
using ::mach_task_self_;
using ::processor_set_default;
using ::processor_set_statistics;
using ::sysctl;
using ::vm_deallocate;
} // namespace kysys
#else
namespace kysys {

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
#endif

#endif // KYSYSQUERY_H
