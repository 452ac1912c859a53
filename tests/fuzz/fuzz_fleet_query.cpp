// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A Prometheus API answer for the fleet meter, read as each of its three
// kinds: instant vector, range matrix and target list.
#include "kyfleetjson_p.h"
#include "kyfuzz.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    kyfleet::AnswerNotes notes;

    std::vector<kyfleet::Sample> samples;
    const kyfleet::ParseResult r = kyfleet::parseInstantVector(body, "instance", samples, notes);
    KY_FUZZ_CHECK(r.ok == r.error.empty());
    KY_FUZZ_CHECK(r.ok || samples.empty());
    KY_FUZZ_CHECK(!r.serverError || !r.ok);
    for (const kyfleet::Sample &s : samples)
        KY_FUZZ_CHECK(s.cpu >= -1 && s.cpu < int(kyfleet::kMaxCpus) && (s.hasMachine || s.machine.empty()));

    std::vector<kyfleet::RangeSeries> series;
    const kyfleet::ParseResult m = kyfleet::parseRangeMatrix(body, "instance", series, notes);
    KY_FUZZ_CHECK(m.ok == m.error.empty());
    // One document is never both kinds.
    KY_FUZZ_CHECK(!(r.ok && m.ok));
    for (const kyfleet::RangeSeries &s : series)
        KY_FUZZ_CHECK(s.cpu >= 0 && s.times.size() == s.values.size());

    std::int64_t ms = 0;
    std::string why;
    const std::vector<kyfleet::Matcher> selector = {{"job", "=", "node"}, {"env", "=~", "prod|stage("}};
    if (kyfleet::parseScrapeInterval(body, selector, ms, why))
        KY_FUZZ_CHECK(ms > 0 && ms <= 31536000000);
    else
        KY_FUZZ_CHECK(!why.empty());
    return 0;
}
