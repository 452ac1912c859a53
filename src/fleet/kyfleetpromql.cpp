// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet meter's PromQL; see kyfleetpromql_p.h.
#include "kyfleetpromql_p.h"

#include <algorithm>

namespace kyfleet {

namespace {

// Turns label matchers, a machine label and a rate() window into PromQL text, and checks the
// settings text that goes into it. parseSelector() resolves each value to its plain bytes and
// selectorFor() writes them back through quoted(), so a value's original spelling does not matter.
// The query builders share selectorFor(), which gives their expressions the same choice of series.
// Label names are pasted in as they are, so isLabelName() has to hold for them first.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes cp as one to four UTF-8 bytes: 0x20AC becomes E2 82 AC. The caller has already refused
// surrogates and values above 0x10FFFF.
void appendUtf8(std::string &s, std::uint32_t cp)
{
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
}

// Reads the string literal at text[i], which is its opening quote; i ends
// past the closing one.
bool readLiteral(std::string_view text, std::size_t &i, std::string &out, std::string &why)
{
    const char quote = text[i++];
    if (quote == '`') {
        const std::size_t end = text.find('`', i);
        if (end == std::string_view::npos) {
            why = "unterminated string";
            return false;
        }
        out.assign(text.substr(i, end - i));
        i = end + 1;
        return true;
    }
    while (i < text.size()) {
        const char c = text[i++];
        if (c == quote)
            return true;
        if (c == '\n' || c == '\r') {
            why = "line break in a string";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= text.size())
            break;
        const char e = text[i++];
        switch (e) {
        case 'a': out += '\a'; continue;
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'v': out += '\v'; continue;
        case '\\': out += '\\'; continue;
        case '\'': out += '\''; continue;
        case '"': out += '"'; continue;
        default: break;
        }
        // An octal escape has no letter, so i steps back to read its first digit again as one of
        // three: \101 gives 65, an A.
        int digits = 0, base = 16;
        if (e == 'x')
            digits = 2;
        else if (e == 'u')
            digits = 4;
        else if (e == 'U')
            digits = 8;
        else if (e >= '0' && e <= '7')
            digits = 3, base = 8, --i;
        if (!digits || text.size() - i < std::size_t(digits)) {
            why = "bad escape in a string";
            return false;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < digits; ++k) {
            const int h = hexValue(text[i++]);
            // The base test refuses 8 and 9 in an octal escape, which hexValue() accepts.
            if (h < 0 || h >= base) {
                why = "bad escape in a string";
                return false;
            }
            v = v * std::uint32_t(base) + std::uint32_t(h);
        }
        if (e == 'x' || base == 8) {
            if (v > 0xFF) {
                why = "bad escape in a string";
                return false;
            }
            out += char(v);
        } else {
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                why = "bad escape in a string";
                return false;
            }
            appendUtf8(out, v);
        }
    }
    why = "unterminated string";
    return false;
}

std::string joined(const std::vector<Matcher> &matchers)
{
    std::string out;
    for (const Matcher &m : matchers) {
        if (!out.empty())
            out += ',';
        out += m.name + m.op + quoted(m.value);
    }
    return out;
}

// The selector's matchers, then the ones every query adds.
std::string selectorFor(const FleetQuery &q, const std::vector<std::string> &machines, std::string_view extra)
{
    std::vector<Matcher> all = q.selector;
    // PromQL treats a missing label as empty, so this drops series without the machine label. It
    // also keeps the matcher list from being empty, so extra can follow a comma.
    all.push_back({q.label, "!=", ""});
    if (!machines.empty()) {
        std::string alternatives;
        // Names are escaped for the regular expression here and for the string literal in
        // joined(): a.b goes out as a\\.b. Prometheus anchors =~ at both ends, so a longer name
        // that contains one of these does not match.
        for (const std::string &m : machines) {
            if (!alternatives.empty())
                alternatives += '|';
            alternatives += regexQuoted(m);
        }
        all.push_back({q.label, "=~", alternatives});
    }
    std::string out = "{" + joined(all);
    if (!extra.empty())
        out += "," + std::string(extra);
    return out + "}";
}

// rate() is taken per series before the sum, because it has to see each counter's own resets. The
// sum then adds up the modes that extra lets through.
std::string sumOfRates(const FleetQuery &q, const std::vector<std::string> &machines, std::string_view extra)
{
    return "sum by (" + q.label + ", cpu) (rate(node_cpu_seconds_total" + selectorFor(q, machines, extra) + "["
         + std::to_string(q.windowSeconds) + "s]))";
}

} // namespace

bool isLabelName(std::string_view name)
{
    if (name.empty() || !isNameStart(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), isNameChar);
}

bool parseSelector(std::string_view text, std::vector<Matcher> &out, std::string &why)
{
    out.clear();
    std::size_t i = 0;
    auto skipBlanks = [&]() {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        Matcher m;
        const std::size_t start = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        m.name.assign(text.substr(start, i - start));
        // The scan above also takes a leading digit and may take nothing; this check refuses both.
        // Positions in the messages count from 1.
        if (!isLabelName(m.name)) {
            why = "expected a label name at character " + std::to_string(start + 1);
            return false;
        }
        skipBlanks();
        const std::string_view rest = text.substr(i);
        // The two-character operators are tried before =, otherwise =~ would match as = and leave
        // the ~ where a quote is expected.
        for (const char *op : {"=~", "!~", "!=", "="}) {
            if (rest.substr(0, std::char_traits<char>::length(op)) == op) {
                m.op = op;
                break;
            }
        }
        if (m.op.empty()) {
            why = "expected =, !=, =~ or !~ at character " + std::to_string(i + 1);
            return false;
        }
        i += m.op.size();
        skipBlanks();
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'' && text[i] != '`')) {
            why = "expected a quoted value at character " + std::to_string(i + 1);
            return false;
        }
        if (!readLiteral(text, i, m.value, why))
            return false;
        out.push_back(std::move(m));
        skipBlanks();
        if (i >= text.size())
            break;
        if (text[i] != ',') {
            why = "expected a comma at character " + std::to_string(i + 1);
            return false;
        }
        // A trailing comma ends the loop after this, while a second comma fails as a missing label
        // name.
        ++i;
        skipBlanks();
    }
    return true;
}

std::string quoted(std::string_view value)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as C3 would be negative and
            // count as a control character. Bytes from 80 up pass unchanged; 1B becomes \x1b.
            if ((unsigned char)c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += hex[(unsigned char)c >> 4];
                out += hex[(unsigned char)c & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string regexQuoted(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// Adds up pairs of number and unit: 1m30s is 60000 + 30000 = 90000. ms is written only on success.
bool parseDuration(std::string_view text, std::int64_t &ms)
{
    struct Unit {
        std::string_view name;
        std::int64_t ms;
    };
    // Longest names first, so "ms" is not read as minutes.
    static constexpr Unit units[] = {{"ms", 1},          {"y", 31536000000}, {"w", 604800000}, {"d", 86400000},
                                     {"h", 3600000},     {"m", 60000},       {"s", 1000}};
    constexpr std::int64_t year = 31536000000;
    std::int64_t total = 0;
    std::size_t i = 0;
    if (text.empty())
        return false;
    while (i < text.size()) {
        std::int64_t n = 0;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + (text[i++] - '0');
            // Testing after each digit keeps n far from overflowing, however many digits follow.
            if (n > year)
                return false;
        }
        if (i == start)
            return false;
        const Unit *unit = nullptr;
        for (const Unit &u : units) {
            if (text.substr(i, u.name.size()) == u.name) {
                unit = &u;
                break;
            }
        }
        if (!unit)
            return false;
        i += unit->name.size();
        // Dividing first keeps the product in range: 366d is refused here, since a year holds 365
        // days.
        if (n > year / unit->ms)
            return false;
        total += n * unit->ms;
        if (total > year)
            return false;
    }
    if (total <= 0)
        return false;
    ms = total;
    return true;
}

std::int64_t rateWindowSeconds(std::int64_t scrapeMs)
{
    // Adding 999 rounds up: 20001 ms gives 80004 ms and so 81 s, while 15000 ms gives exactly 60.
    // A negative interval counts as 0.
    const std::int64_t four = (std::max<std::int64_t>(0, scrapeMs) * 4 + 999) / 1000;
    return std::max<std::int64_t>(60, four);
}

std::int64_t boundedScrapeMs(std::int64_t toldMs)
{
    return std::clamp(toldMs, kMinScrapeMs, kMaxScrapeMs);
}

std::string cpuSeries(const FleetQuery &q)
{
    return "node_cpu_seconds_total" + selectorFor(q, {}, "mode=\"idle\"");
}

std::string perCpuQuery(const FleetQuery &q, const std::vector<std::string> &machines)
{
    // The first half divides only where the total rate is above 0, which keeps 0/0 out. In the
    // second, the == filter keeps the other processors with their value 0, and subtracting 1 makes
    // it -1. Its parentheses are needed, as minus binds tighter than == in PromQL.
    const std::string all = sumOfRates(q, machines, {});
    return "(" + sumOfRates(q, machines, "mode!~\"idle|iowait\"") + " / (" + all + " > 0)) or ((" + all
         + " == 0) - 1)";
}

std::string topQuery(const FleetQuery &q, int rows, const std::string &recorded)
{
    std::string mean, machines;
    if (recorded.empty()) {
        mean = "avg by (" + q.label + ") (" + sumOfRates(q, {}, "mode!~\"idle|iowait\"") + " / ("
             + sumOfRates(q, {}, {}) + " > 0))";
        // Counting needs no rate(): every machine with a processor counter.
        machines = "count by (" + q.label + ") (node_cpu_seconds_total" + selectorFor(q, {}, {}) + ")";
    } else {
        const std::string series = recorded + selectorFor(q, {}, {});
        mean = "avg by (" + q.label + ") (" + series + ")";
        machines = "count by (" + q.label + ") (" + series + ")";
    }
    // The topk() samples carry the machine label and the count carries none, so the or keeps both.
    // The inner count by leaves one sample per machine for the outer count: three machines with
    // eight processors each give 3. When no series matches, both sides are empty.
    return "topk(" + std::to_string(std::max(1, rows)) + ", " + mean + ") or count(" + machines + ")";
}

std::string seriesSelector(const FleetQuery &q)
{
    return selectorFor(q, {}, {});
}

} // namespace kyfleet
