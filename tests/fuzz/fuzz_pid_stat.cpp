// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/<pid>/stat lines, whose command name may hold blanks, parentheses
// and newlines.
#include "kyfuzz.h"
#include "kyprocparse_p.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    std::uint64_t threads = 0;
    if (kyproc::parsePidStatThreads(text, size, &threads)) {
        // The line needs a pid, a name in parentheses and 18 fields after
        // it: at least "1 () " plus 18 one-character fields and blanks.
        KY_FUZZ_CHECK(size >= 5 + 18 * 2 - 1);
        KY_FUZZ_CHECK(text[0] >= '0' && text[0] <= '9');
    }
    return 0;
}
