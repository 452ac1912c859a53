// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Single-number sysfs values such as cpufreq's base_frequency.
#include "kyfuzz.h"
#include "kyprocparse_p.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    std::uint64_t value = 0;
    if (!kyproc::parseUnsigned(text, size, &value))
        return 0;
    // What was accepted must be digits (leading zeros allowed) spelling
    // exactly the value, then nothing but white space.
    std::size_t i = 0;
    while (i < size && text[i] == '0')
        ++i;
    std::size_t digitsEnd = i;
    while (digitsEnd < size && text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
        ++digitsEnd;
    KY_FUZZ_CHECK(digitsEnd > 0);
    const std::string digits(text + i, digitsEnd - i);
    KY_FUZZ_CHECK(digits == (value == 0 ? std::string() : std::to_string(value)));
    for (std::size_t k = digitsEnd; k < size; ++k) {
        const char c = text[k];
        KY_FUZZ_CHECK(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    }
    return 0;
}
