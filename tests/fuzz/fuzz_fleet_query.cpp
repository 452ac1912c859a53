// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A Prometheus instant-query answer for the fleet meter.
#include "kyfleetparse.h"
#include "kyfuzz.h"
#include "kyfuzz_fleet.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    static kyfleet::FleetReading reused; // as the widget keeps it between answers
    const kyfleet::ParseResult r = kyfleet::parsePrometheusQuery(text, size, reused);
    KY_FUZZ_CHECK(r.ok == r.error.empty());
    if (!r.ok)
        return 0;
    kyFuzzCheckReading(reused);

    // A fresh reading agrees; whitespace may follow the document, nothing else may.
    std::string body(text, size);
    kyfleet::FleetReading fresh;
    KY_FUZZ_CHECK(kyfleet::parsePrometheusQuery(body.data(), body.size(), fresh).ok);
    KY_FUZZ_CHECK(fresh.size() == reused.size());
    body += " \n";
    KY_FUZZ_CHECK(kyfleet::parsePrometheusQuery(body.data(), body.size(), fresh).ok);
    body += "x";
    KY_FUZZ_CHECK(!kyfleet::parsePrometheusQuery(body.data(), body.size(), fresh).ok);
    return 0;
}
