// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/cpuinfo of any architecture; only the first "cpu MHz" line counts.
#include "kyfuzz.h"
#include "kyprocparse_p.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    std::uint64_t hz = 0;
    if (kyproc::parseCpuInfoMHz(text, size, &hz)) {
        // Accepted only where a line starts with the key.
        bool keyAtLineStart = false;
        static const char kKey[] = "cpu MHz";
        const std::size_t keyLen = sizeof(kKey) - 1;
        for (std::size_t i = 0; i + keyLen <= size && !keyAtLineStart; ++i) {
            if ((i == 0 || text[i - 1] == '\n') && std::memcmp(text + i, kKey, keyLen) == 0)
                keyAtLineStart = true;
        }
        KY_FUZZ_CHECK(keyAtLineStart);
    }
    return 0;
}
