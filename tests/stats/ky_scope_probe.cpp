// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Prints the processors this process may run on, as the library reads them
// and as sched_getaffinity gives them, for a run under taskset.
#include <cstdio>
#include <vector>

#include <sched.h>

#include "kyprocessorscope_p.h"

namespace {

void print(const std::vector<unsigned> &cpus)
{
    for (std::size_t i = 0; i < cpus.size(); ++i)
        std::printf("%s%u", i ? "," : "", cpus[i]);
}

} // namespace

int main()
{
    std::vector<unsigned> scope;
    if (!kysys::readProcessorScope(scope))
        return 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    std::vector<unsigned> affinity;
    for (unsigned c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set))
            affinity.push_back(c);
    }
    std::printf("library ");
    print(scope);
    std::printf(" affinity ");
    print(affinity);
    std::printf("\n");
    return 0;
}
