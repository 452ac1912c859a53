// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/<pid>/stat lines, whose command name may hold blanks, parentheses
// and newlines: the thread count and the fields the busy-task walk reads.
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
    kyproc::PidStat stat;
    const bool parsed = kyproc::parsePidStat(text, size, &stat);
    // One parser answers both: the thread count is the same field.
    KY_FUZZ_CHECK(parsed == kyproc::parsePidStatThreads(text, size, &threads));
    if (parsed) {
        KY_FUZZ_CHECK(stat.threads == threads && stat.fields >= 20);
        // The name lies inside the line, after "<pid> (" and before its ")".
        KY_FUZZ_CHECK(stat.name > text + 1 && stat.name + stat.nameLength < text + size);
        KY_FUZZ_CHECK(stat.name[-1] == '(' && stat.name[stat.nameLength] == ')');
    }
    return 0;
}
