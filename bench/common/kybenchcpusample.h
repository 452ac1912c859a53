// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One CPU sample per iteration (host_processor_info and vm_deallocate), the
// unit other per-refresh costs are set against.
#pragma once

#include <benchmark/benchmark.h>

#include "kysysquery_p.h"

// Runs the samples through the roots in force; *cpus receives the count.
inline void kyCpuSampleLoop(benchmark::State &state, kysys::natural_t *cpus)
{
    const kysys::host_t host = kysys::mach_host_self();
    const kysys::vm_map_t task = kysys::mach_task_self();
    kysys::natural_t count = 0;
    for (auto _ : state) {
        kysys::processor_info_array_t array = nullptr;
        kysys::mach_msg_type_number_t elements = 0;
        if (kysys::host_processor_info(host, kysys::PROCESSOR_CPU_LOAD_INFO, &count, &array, &elements) != kysys::KERN_SUCCESS) {
            state.SkipWithError("host_processor_info failed");
            break;
        }
        benchmark::DoNotOptimize(array[0]);
        kysys::vm_deallocate(task, reinterpret_cast<kysys::vm_address_t>(array), elements * sizeof(kysys::natural_t));
    }
    *cpus = count;
}
