// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet benchmarks' answer: what Prometheus returns for
// node_cpu_seconds_total over 1000 machines of 64 processors.
#pragma once

#include <QByteArray>

#include <cstdio>

inline constexpr int kMachines = 1000;
inline constexpr int kCpus = 64;
inline const char *const kModes[] = {"idle", "iowait", "irq", "nice", "softirq", "steal", "system", "user"};

// Series in the order Prometheus returns them for this selector: sorted by
// their label sets, so by cpu first, then instance, then mode.
inline QByteArray fleetBody(int step)
{
    QByteArray out;
    out.reserve(90 << 20);
    out += "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[";
    bool first = true;
    char buf[512];
    for (int c = 0; c < kCpus; ++c)
        for (int m = 0; m < kMachines; ++m)
            for (int k = 0; k < 8; ++k) {
                const double v = 1000000.0 + 1000.0 * m + 10.0 * c + k + step * (0.37 * (k + 1) + 0.01 * m);
                const int n = std::snprintf(buf, sizeof buf,
                                            "%s{\"metric\":{\"__name__\":\"node_cpu_seconds_total\",\"cpu\":\"%d\","
                                            "\"instance\":\"host-%04d.example.org:9100\",\"job\":\"node\",\"mode\":\"%s\"},"
                                            "\"value\":[1766400000.123,\"%.2f\"]}",
                                            first ? "" : ",", c, m, kModes[k], v);
                out.append(buf, n);
                first = false;
            }
    out += "]}}";
    return out;
}
