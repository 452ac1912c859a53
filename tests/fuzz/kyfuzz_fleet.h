// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What every fleet reading must be, whatever answer made it: within the
// stated bounds, each machine once, its processors ascending and distinct.
#ifndef KYFUZZ_FLEET_H
#define KYFUZZ_FLEET_H

#include "kyfleetparse_p.h"
#include "kyfuzz.h"

inline void kyFuzzCheckReading(const kyfleet::FleetReading &r)
{
    KY_FUZZ_CHECK(r.size() <= kyfleet::kMaxMachines);
    std::size_t processors = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const kyfleet::MachineCounters &m = r.machine(i);
        KY_FUZZ_CHECK(m.cpus.size() == m.ids.size());
        KY_FUZZ_CHECK(!m.ids.empty() && m.ids.size() <= kyfleet::kMaxCpusPerMachine);
        KY_FUZZ_CHECK(m.ids.back() < kyfleet::kMaxCpus);
        for (std::size_t c = 1; c < m.ids.size(); ++c)
            KY_FUZZ_CHECK(m.ids[c - 1] < m.ids[c]);
        processors += m.ids.size();
        for (std::size_t j = 0; j < i; ++j)
            KY_FUZZ_CHECK(r.machine(j).label != m.label);
    }
    KY_FUZZ_CHECK(processors <= kyfleet::kMaxProcessors);
}

#endif // KYFUZZ_FLEET_H
