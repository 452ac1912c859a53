// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The library's own additions to the system's Mach queries on macOS: the
// roots (read only by readKernelFile there) and their generation. Untested:
// no configuration we build compiles it.
#include "kysysquery.h"
#include "kysystemroots.h"

#include <atomic>

namespace kysys {

namespace {
std::atomic<std::uint64_t> g_roots{0};
void (*g_rootsChangedHook)() = nullptr;
} // namespace

// The system's counters do not depend on the roots, but a change still
// starts every sampler afresh, as on Linux.
std::uint64_t readingRoots() { return g_roots.load(); }

void setRootsChangedHook(void (*hook)()) { g_rootsChangedHook = hook; }

} // namespace kysys

void KySetSystemRoots(const char *procRoot, const char *sysRoot)
{
    kysys::setCurrentRoots(procRoot, sysRoot);
    ++kysys::g_roots;
    if (kysys::g_rootsChangedHook)
        kysys::g_rootsChangedHook();
}

const char *KyProcRoot() { return kysys::currentRoot(kysys::Root::Proc); }

const char *KySysRoot() { return kysys::currentRoot(kysys::Root::Sys); }
