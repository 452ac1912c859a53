// Placeholder: the Linux system-query layer is being written.
#include "kysysquery.h"
#include "kysystemroots.h"

#include <cerrno>

namespace kysys {
host_t mach_host_self() { return 1; }
vm_map_t mach_task_self() { return 1; }
kern_return_t processor_set_default(host_t, processor_set_name_t *s) { *s = 2; return KERN_SUCCESS; }
kern_return_t host_processor_info(host_t, processor_flavor_t, natural_t *, processor_info_array_t *, mach_msg_type_number_t *) { return KERN_FAILURE; }
kern_return_t vm_deallocate(vm_map_t, vm_address_t, vm_size_t) { return KERN_SUCCESS; }
kern_return_t processor_set_statistics(processor_set_name_t, processor_set_flavor_t, processor_set_info_t, mach_msg_type_number_t *) { return KERN_FAILURE; }
int sysctl(int *, unsigned int, void *, std::size_t *, void *, std::size_t) { errno = ENOENT; return -1; }
int getloadavg(double[], int) { return -1; }
} // namespace kysys

void KySetSystemRoots(const char *, const char *) {}
const char *KyProcRoot() { return "/proc"; }
const char *KySysRoot() { return "/sys"; }
