// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// /proc/cpuinfo and sysfs CPU lists as the hover text and the model-name
// query read them. The first byte picks the processor asked about; the rest
// is the text.
#include "kycpumodel_p.h"
#include "kyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned cpu = data[0];
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::size_t len = size - 1;

    // A name is one bounded line of printable text, blanks single and inside.
    const std::string name = kycpu::parseModelName(text, len);
    KY_FUZZ_CHECK(name.size() <= kMaxModelNameBytes);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        KY_FUZZ_CHECK(c >= 0x20 && c != 0x7f);
        if (c == ' ')
            KY_FUZZ_CHECK(i > 0 && i + 1 < name.size() && name[i + 1] != ' ');
    }

    std::uint64_t khz = 0;
    if (kycpu::parseCpuMHzOf(text, len, cpu, &khz))
        KY_FUZZ_CHECK(khz > 0 && khz <= kycpu::kMaxClockKHz);

    bool contains = false;
    if (kycpu::cpuListContains(text, len, cpu, &contains) && contains) {
        // A list that names a processor holds a number.
        bool found = false;
        for (std::size_t i = 0; i < len && !found; ++i)
            found = text[i] >= '0' && text[i] <= '9';
        KY_FUZZ_CHECK(found);
    }
    return 0;
}
