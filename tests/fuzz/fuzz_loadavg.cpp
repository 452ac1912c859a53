// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/loadavg.
#include "kyfuzz.h"
#include "kyprocparse_p.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>

namespace {

// The i-th blank-separated token, or empty.
std::string token(const char *text, std::size_t size, int index)
{
    std::size_t p = 0;
    for (int i = 0;; ++i) {
        while (p < size && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        const std::size_t start = p;
        while (p < size && text[p] != ' ' && text[p] != '\t' && text[p] != '\n')
            ++p;
        if (i == index)
            return std::string(text + start, p - start);
        if (p >= size || text[p] == '\n')
            return std::string();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    double loads[3] = {-1, -1, -1};
    const bool averages = kyproc::parseLoadAvg(text, size, loads);
    // The thread total is the number after the "/" of the fourth token, and
    // only ever read from a text whose averages parse.
    std::uint64_t threads = 0;
    if (kyproc::parseLoadAvgThreads(text, size, &threads)) {
        KY_FUZZ_CHECK(averages);
        const std::string tok = token(text, size, 3);
        const std::size_t slash = tok.find('/');
        KY_FUZZ_CHECK(slash != std::string::npos && slash > 0);
        KY_FUZZ_CHECK(std::strtoull(tok.c_str() + slash + 1, nullptr, 10) == threads);
    }
    if (!averages)
        return 0;
    std::setlocale(LC_NUMERIC, "C");
    for (int i = 0; i < 3; ++i) {
        KY_FUZZ_CHECK(std::isfinite(loads[i]) && loads[i] >= 0);
        // With few enough digits the value is exactly what strtod gives.
        const std::string tok = token(text, size, i);
        KY_FUZZ_CHECK(!tok.empty());
        std::size_t digits = 0;
        for (char c : tok)
            digits += c >= '0' && c <= '9';
        if (digits <= 15)
            KY_FUZZ_CHECK(loads[i] == std::strtod(tok.c_str(), nullptr));
    }
    return 0;
}
