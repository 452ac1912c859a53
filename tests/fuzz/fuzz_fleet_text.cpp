// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A node_exporter /metrics page for the fleet meter.
#include "kyfleetparse_p.h"
#include "kyfuzz.h"
#include "kyfuzz_fleet.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    static kyfleet::FleetReading reused; // as the widget keeps it between answers
    const kyfleet::ParseResult r = kyfleet::parseExpositionText(text, size, "m", reused);
    KY_FUZZ_CHECK(r.ok == r.error.empty());
    if (!r.ok)
        return 0;
    KY_FUZZ_CHECK(reused.size() <= 1);
    kyFuzzCheckReading(reused);
    if (reused.size() == 1)
        KY_FUZZ_CHECK(reused.machine(0).label == "m");
    // Lines stand alone: a comment line after the page changes nothing, a
    // line that is no sample spoils it.
    std::string body(text, size);
    body += "\n# more\n";
    kyfleet::FleetReading fresh;
    KY_FUZZ_CHECK(kyfleet::parseExpositionText(body.data(), body.size(), "m", fresh).ok);
    KY_FUZZ_CHECK(fresh.size() == reused.size());
    body += "9\n";
    KY_FUZZ_CHECK(!kyfleet::parseExpositionText(body.data(), body.size(), "m", fresh).ok);
    return 0;
}
