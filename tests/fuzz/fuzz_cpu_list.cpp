// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// sysfs CPU lists (present, online, possible).
#include "kyfuzz.h"
#include "kyprocparse_p.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    unsigned count = 0xdeadbeef;
    unsigned highest = 0xdeadbeef;
    if (kyproc::parseCpuList(reinterpret_cast<const char *>(data), size, &count, &highest)) {
        // A list names at least one CPU and no more than 0..highest.
        KY_FUZZ_CHECK(count >= 1);
        KY_FUZZ_CHECK(static_cast<std::uint64_t>(count) <= static_cast<std::uint64_t>(highest) + 1);
    }
    return 0;
}
