// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A host's label matchers for the fleet meter: what is accepted comes back
// whole from the form the meter sends, and every machine name, quoted as a
// regular expression, stays one string literal.
#include "kyfleetpromql_p.h"
#include "kyfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<kyfleet::Matcher> matchers;
    std::string why;
    if (kyfleet::parseSelector(text, matchers, why)) {
        std::string sent;
        for (const kyfleet::Matcher &m : matchers) {
            KY_FUZZ_CHECK(kyfleet::isLabelName(m.name));
            sent += m.name + m.op + kyfleet::quoted(m.value) + ",";
        }
        std::vector<kyfleet::Matcher> again;
        KY_FUZZ_CHECK(kyfleet::parseSelector(sent, again, why));
        KY_FUZZ_CHECK(again.size() == matchers.size());
        for (std::size_t i = 0; i < again.size(); ++i)
            KY_FUZZ_CHECK(again[i].name == matchers[i].name && again[i].op == matchers[i].op
                          && again[i].value == matchers[i].value);
    } else {
        KY_FUZZ_CHECK(!why.empty());
    }

    // The input as a machine name: one literal that reads back as its
    // regular expression, with nothing after it.
    const std::string literal = "a=" + kyfleet::quoted(kyfleet::regexQuoted(text));
    std::vector<kyfleet::Matcher> one;
    KY_FUZZ_CHECK(kyfleet::parseSelector(literal, one, why));
    KY_FUZZ_CHECK(one.size() == 1 && one[0].value == kyfleet::regexQuoted(text));
    return 0;
}
