// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Parsers for the kernel's text files. Numbers go through std::from_chars:
// it ignores the locale, reads no further than it is told, and reports a
// number too large for its type instead of clamping it. Which texts count
// as numbers (plain digits, no sign or blanks) is checked here, before it.
#include "kyprocparse_p.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace kyproc {

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One unsigned decimal number at p (at least one digit; from_chars takes no
// sign for unsigned types). False on no digit or on overflow of uint64.
inline bool readU64(const char *&p, const char *end, std::uint64_t *value)
{
    std::uint64_t v = 0;
    const std::from_chars_result r = std::from_chars(p, end, v);
    if (r.ec != std::errc())
        return false;
    p = r.ptr;
    *value = v;
    return true;
}

bool readUnsignedInt(const char *&p, const char *end, unsigned *value)
{
    std::uint64_t v = 0;
    if (!readU64(p, end, &v) || v > std::numeric_limits<unsigned>::max())
        return false;
    *value = static_cast<unsigned>(v);
    return true;
}

inline const char *lineEnd(const char *p, const char *end)
{
    const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return nl ? static_cast<const char *>(nl) : end;
}

// Whether only white space is left of the line.
bool onlySpaceLeft(const char *q, const char *eol)
{
    while (q < eol && isSpace(*q))
        ++q;
    return q == eol;
}

// A decimal "123" or "123.456" at p: digits whose value fits 64 bits, and
// after a "." at least one more digit. from_chars would also take a sign, an exponent, "inf" or ".5",
// which no kernel prints, so the extent is found first and only that is
// converted (rounded as strtod rounds under the C locale).
bool readDecimal(const char *&p, const char *end, double *value)
{
    // The whole part must fit 64 bits, as every other number here.
    const char *q = p;
    std::uint64_t whole = 0;
    if (!readU64(q, end, &whole))
        return false;
    if (q < end && *q == '.') {
        ++q;
        if (q >= end || !isDigit(*q))
            return false;
        while (q < end && isDigit(*q))
            ++q;
    }
    double v = 0;
    const std::from_chars_result r = std::from_chars(p, q, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != q)
        return false;
    p = q;
    *value = v;
    return true;
}

} // namespace

namespace {

bool parseProcStatLines(const char *data, std::size_t len, std::vector<StatCpuLine> &out)
{
    out.clear();
    if (!data)
        return false;
    const char *p = data;
    const char *const end = data + len;
    bool any = false;
    while (p < end) {
        const char *const eol = lineEnd(p, end);
        if (eol - p >= 4 && p[0] == 'c' && p[1] == 'p' && p[2] == 'u' && isDigit(p[3])) {
            const char *q = p + 3;
            StatCpuLine line;
            if (!readUnsignedInt(q, eol, &line.cpu))
                return false;
            if (q >= eol || !isBlank(*q))
                return false; // "cpu12x" or a number with no fields
            unsigned fields = 0;
            for (;;) {
                while (q < eol && isBlank(*q))
                    ++q;
                if (q >= eol)
                    break;
                std::uint64_t v = 0;
                if (!readU64(q, eol, &v))
                    return false;
                if (q < eol && !isBlank(*q))
                    return false;
                // guest, guest_nice and anything newer are not kept.
                if (fields < StatFieldCount)
                    line.fields[fields] = v;
                ++fields;
            }
            // user nice system idle is the shortest line any kernel printed.
            if (fields < 4)
                return false;
            for (unsigned i = fields; i < StatFieldCount; ++i)
                line.fields[i] = 0;
            line.columns = fields;
            out.push_back(line);
            any = true;
        }
        p = eol < end ? eol + 1 : end;
    }
    return any;
}

} // namespace

bool nextKeyLine(const char *&p, const char *end, const char *key, const char **value, const char **eol)
{
    const std::size_t keyLen = std::strlen(key);
    while (p < end) {
        const char *const line = p;
        const char *const e = lineEnd(p, end);
        p = e < end ? e + 1 : end;
        if (static_cast<std::size_t>(e - line) >= keyLen && std::memcmp(line, key, keyLen) == 0) {
            const char *q = line + keyLen;
            while (q < e && isBlank(*q))
                ++q;
            *value = q;
            *eol = e;
            return true;
        }
    }
    return false;
}

bool parseProcStat(const char *data, std::size_t len, std::vector<StatCpuLine> &out)
{
    // Nothing is left behind on failure: no partial list to mistake for one.
    if (parseProcStatLines(data, len, out))
        return true;
    out.clear();
    return false;
}

bool forEachCpuRange(const char *data, std::size_t len, const std::function<void(unsigned, unsigned)> &each)
{
    if (!data)
        return false;
    const char *p = data;
    const char *end = data + len;
    while (end > p && isSpace(end[-1]))
        --end;
    if (p >= end)
        return false;
    bool havePrev = false;
    unsigned prevHigh = 0;
    for (;;) {
        unsigned lo = 0;
        if (!readUnsignedInt(p, end, &lo))
            return false;
        unsigned hi = lo;
        if (p < end && *p == '-') {
            ++p;
            if (!readUnsignedInt(p, end, &hi))
                return false;
            if (hi < lo)
                return false;
        }
        // The kernel prints ranges in ascending order, never overlapping.
        if (havePrev && lo <= prevHigh)
            return false;
        each(lo, hi);
        prevHigh = hi;
        havePrev = true;
        if (p >= end)
            return true;
        if (*p != ',')
            return false;
        ++p;
    }
}

bool parseCpuList(const char *data, std::size_t len, unsigned *count, unsigned *highest)
{
    if (!count || !highest)
        return false;
    std::uint64_t total = 0;
    unsigned high = 0;
    if (!forEachCpuRange(data, len, [&](unsigned lo, unsigned hi) {
            total += std::uint64_t(hi) - lo + 1;
            high = hi;
        }))
        return false;
    if (total > std::numeric_limits<unsigned>::max())
        return false;
    *count = static_cast<unsigned>(total);
    *highest = high;
    return true;
}

bool parseUnsigned(const char *data, std::size_t len, std::uint64_t *value)
{
    if (!data || !value)
        return false;
    const char *p = data;
    const char *const end = data + len;
    std::uint64_t v = 0;
    if (!readU64(p, end, &v))
        return false;
    while (p < end) {
        if (!isSpace(*p))
            return false;
        ++p;
    }
    *value = v;
    return true;
}

bool parseCpuInfoMHz(const char *data, std::size_t len, std::uint64_t *hz)
{
    if (!data || !hz)
        return false;
    const char *p = data;
    const char *const end = data + len;
    const char *q = nullptr, *eol = nullptr;
    while (nextKeyLine(p, end, "cpu MHz", &q, &eol)) {
        // "cpu MHz dynamic : ..." (s390) is another key: keep looking.
        if (q >= eol || *q != ':')
            continue;
        ++q;
        while (q < eol && isBlank(*q))
            ++q;
        std::uint64_t mhz = 0;
        if (!readU64(q, eol, &mhz))
            return false;
        std::uint64_t micro = 0; // millionths of a MHz, i.e. Hz
        if (q < eol && *q == '.') {
            ++q;
            if (q >= eol || !isDigit(*q))
                return false;
            unsigned digits = 0;
            while (q < eol && isDigit(*q)) {
                if (digits < 6) {
                    micro = micro * 10 + static_cast<unsigned>(*q - '0');
                    ++digits;
                }
                ++q;
            }
            for (; digits < 6; ++digits)
                micro *= 10;
        }
        if (!onlySpaceLeft(q, eol))
            return false;
        const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        if (mhz > (max - micro) / 1000000u)
            return false;
        *hz = mhz * 1000000u + micro;
        return true;
    }
    return false;
}

bool parseStatProcesses(const char *data, std::size_t len, std::uint64_t *forks)
{
    if (!data || !forks)
        return false;
    const char *p = data;
    const char *const end = data + len;
    const char *q = nullptr, *eol = nullptr;
    while (nextKeyLine(p, end, "processes", &q, &eol)) {
        if (!isBlank(q[-1]))
            continue; // a longer key, such as "processesx"
        std::uint64_t value = 0;
        if (!readU64(q, eol, &value) || !onlySpaceLeft(q, eol))
            return false;
        *forks = value;
        return true;
    }
    return false;
}

bool parseLoadAvg(const char *data, std::size_t len, double loads[3])
{
    if (!data || !loads)
        return false;
    const char *p = data;
    const char *const end = data + len;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p >= end || !isBlank(*p))
                return false;
            while (p < end && isBlank(*p))
                ++p;
        }
        if (!readDecimal(p, end, &values[i]))
            return false;
    }
    if (p < end && !isSpace(*p))
        return false;
    for (int i = 0; i < 3; ++i)
        loads[i] = values[i];
    return true;
}

bool parseLoadAvgThreads(const char *data, std::size_t len, std::uint64_t *threads)
{
    if (!data || !threads)
        return false;
    double loads[3];
    if (!parseLoadAvg(data, len, loads))
        return false;
    const char *p = data;
    const char *const end = data + len;
    // Past the three averages (parseLoadAvg has checked their form).
    for (int i = 0; i < 3; ++i) {
        while (p < end && isBlank(*p))
            ++p;
        while (p < end && !isSpace(*p))
            ++p;
    }
    if (p >= end || !isBlank(*p)) // the fourth field is on the same line
        return false;
    while (p < end && isBlank(*p))
        ++p;
    std::uint64_t running = 0, total = 0;
    if (!readU64(p, end, &running) || p >= end || *p != '/')
        return false;
    ++p;
    if (!readU64(p, end, &total) || (p < end && !isSpace(*p)))
        return false;
    *threads = total;
    return true;
}

bool parsePidStat(const char *data, std::size_t len, PidStat *out)
{
    if (!data || !out)
        return false;
    const char *const end = data + len;
    const char *p = data;
    std::uint64_t pid = 0;
    if (!readU64(p, end, &pid))
        return false;
    if (end - p < 2 || p[0] != ' ' || p[1] != '(')
        return false;
    const char *const nameStart = p + 2;
    // The command name may hold anything, ")" and newlines included, but
    // the fields after it never hold a ")": the last one closes the name.
    const char *close = end;
    for (const char *q = end; q > p + 1;) {
        --q;
        if (*q == ')') {
            close = q;
            break;
        }
    }
    if (close == end)
        return false;
    p = close + 1;
    PidStat s{};
    s.name = nameStart;
    s.nameLength = static_cast<std::size_t>(close - nameStart);
    // Field 3 (state) on: blank-separated tokens, the numeric ones read.
    int field = 2;
    while (p < end && *p == ' ') {
        ++p;
        ++field;
        const char *const tokenStart = p;
        std::uint64_t *number = nullptr;
        switch (field) {
        case 14: number = &s.utime; break;
        case 15: number = &s.stime; break;
        case 20: number = &s.threads; break;
        case 22: number = &s.startTime; break;
        case 39: number = &s.processor; break;
        default: break;
        }
        if (number) {
            if (!readU64(p, end, number) || (p < end && !isSpace(*p)))
                return false;
        } else {
            while (p < end && !isSpace(*p))
                ++p;
            if (p == tokenStart)
                return false;
        }
    }
    if (field < 20 || (p < end && !isSpace(*p)))
        return false;
    s.fields = field;
    *out = s;
    return true;
}

bool parsePidStatThreads(const char *data, std::size_t len, std::uint64_t *threads)
{
    PidStat s;
    if (!threads || !parsePidStat(data, len, &s))
        return false;
    *threads = s.threads;
    return true;
}

} // namespace kyproc
