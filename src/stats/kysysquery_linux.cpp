// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Mach and BSD queries the sampler and the aggregator make, answered by
// the default system layer (kysyslayer_p.h) from procfs and sysfs, and the
// roots the host points it at.
#include "kysysquery_p.h"
#include "kysyslayer_p.h"
#include "kysystemroots.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace kysys {

namespace {

// The handles are plain tokens that the functions below compare for equality. No resource stands
// behind them, so there is nothing to release.
constexpr host_t kHostHandle = 1;
constexpr vm_map_t kTaskHandle = 1;
constexpr processor_set_name_t kDefaultSetHandle = 2;

// Compares in 64 bits before narrowing, so 3,000,000,000 comes out as 2,147,483,647 instead of
// wrapping to a negative count.
integer_t clampToInt(std::uint64_t v)
{
    return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<integer_t>(v);
}

} // namespace

SystemLayer &defaultLayer()
{
    // Built on the first call, with the roots in force at that moment. Later root changes reach it
    // through setRoots(), since this initializer runs only once.
    static SystemLayer *const instance = new SystemLayer(currentRoot(Root::Proc), currentRoot(Root::Sys));
    return *instance;
}

host_t mach_host_self() { return kHostHandle; }

vm_map_t mach_task_self() { return kTaskHandle; }

kern_return_t processor_set_default(host_t host, processor_set_name_t *default_set)
{
    if (host != kHostHandle || !default_set)
        return KERN_INVALID_ARGUMENT;
    *default_set = kDefaultSetHandle;
    return KERN_SUCCESS;
}

kern_return_t host_processor_info(host_t host, processor_flavor_t flavor,
                                  natural_t *out_processor_count,
                                  processor_info_array_t *out_processor_info,
                                  mach_msg_type_number_t *out_processor_infoCnt)
{
    if (host != kHostHandle || flavor != PROCESSOR_CPU_LOAD_INFO || !out_processor_count
        || !out_processor_info || !out_processor_infoCnt)
        return KERN_INVALID_ARGUMENT;
    return defaultLayer().readTicks(out_processor_count, out_processor_info, out_processor_infoCnt);
}

// The size is ignored because the layer identifies an array by its address alone.
kern_return_t vm_deallocate(vm_map_t target_task, vm_address_t address, vm_size_t /*size*/)
{
    if (target_task != kTaskHandle)
        return KERN_INVALID_ARGUMENT;
    if (address == 0)
        return KERN_SUCCESS;
    return defaultLayer().releaseTicks(reinterpret_cast<natural_t *>(address));
}

const natural_t *processorModeTicks(const processor_info_array_t info)
{
    // The layer keeps its arrays as natural_t, so the pointer is cast back to that type before the
    // lookup by address.
    return info ? defaultLayer().modeTicks(reinterpret_cast<const natural_t *>(info)) : nullptr;
}

kern_return_t processor_set_statistics(processor_set_name_t pset, processor_set_flavor_t flavor,
                                       processor_set_info_t info_out,
                                       mach_msg_type_number_t *info_outCnt)
{
    if (pset != kDefaultSetHandle || flavor != PROCESSOR_SET_LOAD_INFO || !info_out || !info_outCnt
        || *info_outCnt < PROCESSOR_SET_LOAD_INFO_COUNT)
        return KERN_INVALID_ARGUMENT;
    std::uint64_t tasks = 0, threads = 0;
    // The counts go to locals first, so a failure leaves the caller's structure and its element
    // count untouched.
    if (!defaultLayer().tasks(&tasks, &threads))
        return KERN_FAILURE;
    processor_set_load_info *info = reinterpret_cast<processor_set_load_info *>(info_out);
    info->task_count = clampToInt(tasks);
    info->thread_count = clampToInt(threads);
    info->load_average = 0;
    info->mach_factor = 0;
    *info_outCnt = PROCESSOR_SET_LOAD_INFO_COUNT;
    return KERN_SUCCESS;
}

int sysctl(int *name, unsigned int namelen, void *oldp, std::size_t *oldlenp,
           void *newp, std::size_t /*newlen*/)
{
    if (!name || namelen != 2) {
        errno = EINVAL;
        return -1;
    }
    // The name is checked before newp, so an attempt to write an unknown name reports ENOTSUP, not
    // EPERM.
    if (name[0] != CTL_HW || (name[1] != HW_NCPU && name[1] != HW_CPU_FREQ)) {
        errno = ENOTSUP;
        return -1;
    }
    if (newp) {
        errno = EPERM; // both values are read-only
        return -1;
    }
    if (!oldlenp) {
        errno = EINVAL;
        return -1;
    }

    SystemLayer &l = defaultLayer();
    if (name[1] == HW_NCPU) {
        unsigned n = 0;
        // The count is read before oldp is looked at, so even a query for the size alone fails
        // with ENOENT when there is no count.
        if (!l.processorCount(&n)) {
            errno = ENOENT;
            return -1;
        }
        if (!oldp) {
            *oldlenp = sizeof(int);
            return 0;
        }
        if (*oldlenp < sizeof(int)) {
            *oldlenp = sizeof(int);
            errno = ENOMEM;
            return -1;
        }
        const int value = static_cast<int>(n);
        // Copied bytewise, since oldp is an untyped buffer that need not be aligned for an int.
        std::memcpy(oldp, &value, sizeof value);
        *oldlenp = sizeof(int);
        return 0;
    }

    std::uint64_t hz = 0;
    if (!l.frequency(&hz)) {
        errno = ENOENT;
        return -1;
    }
    // 2 GHz fits a signed 32-bit int and needs 4 bytes; 3.6 GHz is above 2,147,483,647 and needs
    // 8.
    const bool fitsInt = hz <= static_cast<std::uint64_t>(INT32_MAX);
    const std::size_t needed = fitsInt ? sizeof(std::int32_t) : sizeof(std::uint64_t);
    if (!oldp) {
        *oldlenp = needed;
        return 0;
    }
    // A buffer of 8 bytes or more gets the 64-bit form even when the value would fit 4, so the
    // caller must take the width written from *oldlenp.
    if (*oldlenp >= sizeof(std::uint64_t)) {
        std::memcpy(oldp, &hz, sizeof hz);
        *oldlenp = sizeof(std::uint64_t);
        return 0;
    }
    if (*oldlenp >= sizeof(std::int32_t) && fitsInt) {
        const std::int32_t value = static_cast<std::int32_t>(hz);
        std::memcpy(oldp, &value, sizeof value);
        *oldlenp = sizeof(std::int32_t);
        return 0;
    }
    *oldlenp = needed;
    // Reached with a buffer under 4 bytes, or one of 4 to 7 bytes when the value needs 8. *oldlenp
    // now holds the size to retry with.
    errno = ENOMEM;
    return -1;
}

int getloadavg(double loadavg[], int nelem)
{
    double values[3];
    const int got = defaultLayer().loadAverages(values);
    // This test comes before the nelem one, so an unreadable file gives -1 even when nothing was
    // asked for, while a malformed one still gives 0 there.
    if (got < 0)
        return -1;
    if (nelem <= 0)
        return 0; // as glibc: nothing asked, nothing stored
    if (!loadavg || got == 0)
        return -1;
    // Asking for 5 stores and returns 3; asking for 2 stores only the first two.
    const int count = nelem > 3 ? 3 : nelem;
    for (int i = 0; i < count; ++i)
        loadavg[i] = values[i];
    return count;
}

std::uint64_t rootsGeneration()
{
    return defaultLayer().rootsGeneration();
}

} // namespace kysys

void KySetSystemRoots(const char *procRoot, const char *sysRoot)
{
    // The roots must be stored first: defaultLayer() may build the layer right here, and both it
    // and setRoots() take the stored values, with null or empty arguments already resolved to the
    // defaults.
    kysys::setCurrentRoots(procRoot, sysRoot);
    kysys::defaultLayer().setRoots(kysys::currentRoot(kysys::Root::Proc), kysys::currentRoot(kysys::Root::Sys));
}

const char *KyProcRoot()
{
    // Answers from the stored root, so asking does not create the layer.
    return kysys::currentRoot(kysys::Root::Proc);
}

const char *KySysRoot()
{
    return kysys::currentRoot(kysys::Root::Sys);
}
