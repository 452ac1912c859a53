// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Hand-written parsers for the kernel's text files. No sscanf, strtoul or
// strtod: nothing here depends on the locale, every read is bounded by len,
// and a number too large for 64 bits is malformed rather than clamped.
#include "kyprocparse.h"

#include <cstring>
#include <limits>

namespace kyproc {

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one unsigned decimal number at p (at least one digit). False on no
// digit or on overflow of uint64. Where eight bytes are at hand, the digits
// among them are found and converted at once (SWAR, little-endian only);
// the rest goes digit by digit, and only a 20th significant digit needs an
// overflow check (a 21st never fits).
inline __attribute__((always_inline)) bool readU64(const char *&p, const char *end, std::uint64_t *value)
{
    const char *q = p;
    if (q >= end || !isDigit(*q))
        return false;
    std::uint64_t v = 0;
    unsigned digits = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - q >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, q, 8);
        // A byte is a digit when (byte ^ '0') < 10; the high bit of each
        // byte of m marks a non-digit (no carry crosses bytes).
        const std::uint64_t t = chunk ^ 0x3030303030303030ull;
        const std::uint64_t m = (((t & 0x7f7f7f7f7f7f7f7full) + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
        if (m) {
            // Fewer than eight digits (at least one: checked above).
            const unsigned k = static_cast<unsigned>(__builtin_ctzll(m)) >> 3;
            std::uint64_t d = chunk << (8 * (8 - k)); // the digits to the high bytes, zeros before
            d = ((d & 0x0f0f0f0f0f0f0f0full) * 2561) >> 8;
            d = ((d & 0x00ff00ff00ff00ffull) * 6553601) >> 16;
            d = ((d & 0x0000ffff0000ffffull) * 42949672960001ull) >> 32;
            p = q + k;
            *value = d;
            return true;
        }
    }
#endif
    for (; q < end && isDigit(*q); ++q) {
        const unsigned d = static_cast<unsigned>(*q - '0');
        if (digits >= 19) {
            // The 20th significant digit: v has 19 here; a 21st never fits.
            const std::uint64_t maxDiv10 = std::numeric_limits<std::uint64_t>::max() / 10;
            const unsigned maxLast = static_cast<unsigned>(std::numeric_limits<std::uint64_t>::max() % 10);
            if (digits > 19 || v > maxDiv10 || (v == maxDiv10 && d > maxLast))
                return false;
        }
        v = v * 10 + d;
        if (v != 0)
            ++digits; // leading zeros do not count
    }
    p = q;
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

// A decimal "123" or "123.456" at p. The digits are kept as an integer
// mantissa and a count of fraction digits, so that the value can be formed
// by one correctly rounded division when it is small enough: the same
// double strtod gives, whatever the locale. Longer texts (never printed by
// the kernel) get a value within a few units in the last place.
struct Decimal {
    std::uint64_t intPart;
    std::uint64_t mantissa; // every digit, while exact
    unsigned fracDigits;    // fraction digits folded into mantissa
    bool exact;
    std::uint64_t fracSignificant; // up to 18 significant fraction digits
    unsigned fracScale;            // fraction digits up to the last kept one
};

bool readDecimal(const char *&p, const char *end, Decimal *d)
{
    if (!readU64(p, end, &d->intPart))
        return false;
    d->mantissa = d->intPart;
    d->fracDigits = 0;
    d->exact = d->intPart < (std::uint64_t(1) << 53);
    d->fracSignificant = 0;
    d->fracScale = 0;
    if (p < end && *p == '.') {
        ++p;
        if (p >= end || !isDigit(*p))
            return false;
        const std::uint64_t limit = (std::uint64_t(1) << 53) - 1;
        unsigned position = 0;
        unsigned kept = 0;
        while (p < end && isDigit(*p)) {
            const unsigned digit = static_cast<unsigned>(*p - '0');
            ++position;
            if (d->exact) {
                if (d->mantissa <= (limit - digit) / 10 && d->fracDigits < 22) {
                    d->mantissa = d->mantissa * 10 + digit;
                    ++d->fracDigits;
                } else {
                    d->exact = false;
                }
            }
            if (kept < 18 && (kept > 0 || digit != 0) && position < 4000) {
                d->fracSignificant = d->fracSignificant * 10 + digit;
                d->fracScale = position;
                ++kept;
            } else if (kept == 0 && position < 4000) {
                d->fracScale = position;
            }
            ++p;
        }
    }
    return true;
}

double decimalToDouble(const Decimal &d)
{
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (d.exact)
        return static_cast<double>(d.mantissa) / kPow10[d.fracDigits];
    long double scale = 1.0L;
    for (unsigned i = 0; i < d.fracScale; ++i)
        scale *= 10.0L;
    return static_cast<double>(static_cast<long double>(d.intPart)
                               + static_cast<long double>(d.fracSignificant) / scale);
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
            out.push_back(line);
            any = true;
        }
        p = eol < end ? eol + 1 : end;
    }
    return any;
}

} // namespace

bool parseProcStat(const char *data, std::size_t len, std::vector<StatCpuLine> &out)
{
    // Nothing is left behind on failure: no partial list to mistake for one.
    if (parseProcStatLines(data, len, out))
        return true;
    out.clear();
    return false;
}

bool parseCpuList(const char *data, std::size_t len, unsigned *count, unsigned *highest)
{
    if (!data || !count || !highest)
        return false;
    const char *p = data;
    const char *end = data + len;
    while (end > p && isSpace(end[-1]))
        --end;
    if (p >= end)
        return false;
    std::uint64_t total = 0;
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
        total += std::uint64_t(hi) - lo + 1;
        prevHigh = hi;
        havePrev = true;
        if (p >= end)
            break;
        if (*p != ',')
            return false;
        ++p;
    }
    if (total > std::numeric_limits<unsigned>::max())
        return false;
    *count = static_cast<unsigned>(total);
    *highest = prevHigh;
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
    static const char kKey[] = "cpu MHz";
    const std::size_t keyLen = sizeof(kKey) - 1;
    const char *p = data;
    const char *const end = data + len;
    while (p < end) {
        const char *const eol = lineEnd(p, end);
        bool keyMatches = static_cast<std::size_t>(eol - p) >= keyLen;
        for (std::size_t i = 0; keyMatches && i < keyLen; ++i)
            keyMatches = p[i] == kKey[i];
        if (keyMatches) {
            const char *q = p + keyLen;
            while (q < eol && isBlank(*q))
                ++q;
            // "cpu MHz dynamic : ..." (s390) is another key: keep looking.
            if (q < eol && *q == ':') {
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
                while (q < eol && isSpace(*q))
                    ++q;
                if (q != eol)
                    return false;
                const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
                if (mhz > (max - micro) / 1000000u)
                    return false;
                *hz = mhz * 1000000u + micro;
                return true;
            }
        }
        p = eol < end ? eol + 1 : end;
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
        Decimal d;
        if (!readDecimal(p, end, &d))
            return false;
        values[i] = decimalToDouble(d);
    }
    if (p < end && !isSpace(*p))
        return false;
    for (int i = 0; i < 3; ++i)
        loads[i] = values[i];
    return true;
}

bool parsePidStatThreads(const char *data, std::size_t len, std::uint64_t *threads)
{
    if (!data || !threads)
        return false;
    const char *const end = data + len;
    const char *p = data;
    std::uint64_t pid = 0;
    if (!readU64(p, end, &pid))
        return false;
    if (end - p < 2 || p[0] != ' ' || p[1] != '(')
        return false;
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
    // Fields 3 (state) to 19 (nice) are skipped as tokens; field 20 is
    // num_threads.
    for (int field = 3; field <= 19; ++field) {
        if (p >= end || *p != ' ')
            return false;
        ++p;
        const char *tokenStart = p;
        while (p < end && !isSpace(*p))
            ++p;
        if (p == tokenStart)
            return false;
    }
    if (p >= end || *p != ' ')
        return false;
    ++p;
    std::uint64_t v = 0;
    if (!readU64(p, end, &v))
        return false;
    if (p < end && !isSpace(*p))
        return false;
    *threads = v;
    return true;
}

} // namespace kyproc
