// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/stat as any kernel, VM or container might print it, and worse.
#include "kyfuzz.h"
#include "kyprocparse_p.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    std::vector<kyproc::StatCpuLine> lines;
    // Stale contents must not leak into the result.
    lines.push_back(kyproc::StatCpuLine{12345, {1, 2, 3, 4, 5, 6, 7, 8}, 8});
    const bool ok = kyproc::parseProcStat(text, size, lines);
    if (ok) {
        KY_FUZZ_CHECK(!lines.empty());
        std::size_t newlines = 0;
        for (std::size_t i = 0; i < size; ++i)
            newlines += text[i] == '\n';
        KY_FUZZ_CHECK(lines.size() <= newlines + 1);
    }
    // Pure: the same bytes give the same answer.
    std::vector<kyproc::StatCpuLine> again;
    KY_FUZZ_CHECK(kyproc::parseProcStat(text, size, again) == ok);
    if (ok) {
        KY_FUZZ_CHECK(again.size() == lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            KY_FUZZ_CHECK(again[i].cpu == lines[i].cpu);
            KY_FUZZ_CHECK(again[i].columns == lines[i].columns && lines[i].columns >= 4);
            for (int f = 0; f < kyproc::StatFieldCount; ++f)
                KY_FUZZ_CHECK(again[i].fields[f] == lines[i].fields[f]);
        }
    }

    // The forks since boot come from a line that starts with the key.
    std::uint64_t forks = 0;
    if (kyproc::parseStatProcesses(text, size, &forks)) {
        bool keyed = false;
        for (std::size_t i = 0; i + 10 <= size && !keyed; ++i)
            keyed = (i == 0 || text[i - 1] == '\n') && std::memcmp(text + i, "processes", 9) == 0
                 && (text[i + 9] == ' ' || text[i + 9] == '\t');
        KY_FUZZ_CHECK(keyed);
    }
    return 0;
}
