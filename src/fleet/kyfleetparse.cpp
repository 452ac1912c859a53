// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The two answer parsers. The JSON one is a scanner for the one shape a
// Prometheus instant query has, written by hand because a whole-document
// JSON tree for a large fleet costs several times what the meter needs; it
// still checks every byte of the document's grammar.
#include "kyfleetparse.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kyfleet {

void FleetReading::clear()
{
    m_used = 0;
    m_last = 0;
    m_processors = 0;
    m_index.clear();
}

MachineCounters *FleetReading::machineFor(std::string_view label)
{
    if (m_used && m_machines[m_last].label == label)
        return &m_machines[m_last];
    const auto found = m_index.find(label);
    if (found != m_index.end()) {
        m_last = found->second;
        return &m_machines[m_last];
    }
    if (m_used == kMaxMachines)
        return nullptr;
    if (m_used == m_machines.size())
        m_machines.emplace_back();
    MachineCounters &m = m_machines[m_used];
    m.label.assign(label.data(), label.size());
    m.ids.clear();
    m.cpus.clear();
    m_index.emplace(std::string_view(m.label), m_used);
    m_last = m_used++;
    return &m;
}

void FleetReading::add(std::string_view label, unsigned cpu, kyusage::Mode mode, double seconds)
{
    if (cpu >= kMaxCpus || mode < 0 || mode >= kyusage::ModeCount)
        return;
    MachineCounters *m = machineFor(label);
    if (!m)
        return;
    // Series come in processor order, or in the text order of their
    // numbers ("10" before "2"): the end, or a short search, finds the slot.
    auto at = m->ids.end();
    if (!m->ids.empty() && m->ids.back() >= cpu)
        at = std::lower_bound(m->ids.begin(), m->ids.end(), cpu);
    if (at == m->ids.end() || *at != cpu) {
        if (m->ids.size() == kMaxCpusPerMachine || m_processors == kMaxProcessors)
            return;
        const auto i = at - m->ids.begin();
        m->ids.insert(at, cpu);
        at = m->ids.begin() + i;
        m->cpus.insert(m->cpus.begin() + i, ModeSeconds{});
        ++m_processors;
    }
    m->cpus[std::size_t(at - m->ids.begin())][mode] = seconds;
}

kyusage::Mode modeOfName(std::string_view name)
{
    static constexpr std::string_view names[kyusage::ModeCount] = {"user", "nice",    "system", "idle",
                                                                   "iowait", "irq", "softirq", "steal"};
    for (int m = 0; m < kyusage::ModeCount; ++m)
        if (name == names[m])
            return kyusage::Mode(m);
    return kyusage::ModeCount;
}

bool parseSampleValue(std::string_view text, double &value)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end;
}

namespace {

bool parseCpuNumber(std::string_view text, unsigned &cpu)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v >= kMaxCpus)
        return false;
    cpu = v;
    return true;
}

// Labels that matter, gathered while one series is read. The views point
// into the body or, for a value that held escapes, into the matching
// scratch string.
struct SeriesLabels {
    std::string_view name, instance, cpu, mode;
    bool hasName = false, hasInstance = false, hasCpu = false, hasMode = false;
    std::string nameBuf, instanceBuf, cpuBuf, modeBuf, otherBuf;
};

void deliver(FleetReading &out, std::string_view machine, std::string_view cpuText, std::string_view modeText,
             double value)
{
    unsigned cpu = 0;
    const kyusage::Mode mode = modeOfName(modeText);
    if (mode == kyusage::ModeCount || !parseCpuNumber(cpuText, cpu))
        return;
    out.add(machine, cpu, mode, value);
}

// ---- JSON -------------------------------------------------------------

constexpr int kMaxDepth = 64;

void appendUtf8(std::string &s, unsigned cp)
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

class JsonScanner
{
public:
    JsonScanner(const char *data, std::size_t size, FleetReading &out)
        : m_begin(data), m_p(data), m_end(data + size), m_out(out)
    {
    }

    ParseResult run()
    {
        ParseResult r;
        std::string_view status, resultType;
        std::string statusBuf, resultTypeBuf, errorBuf, errorTypeBuf;
        std::string_view error, errorType;
        bool sawData = false;

        ws();
        if (!object([&](std::string_view key) {
                if (key == "status")
                    return string(status, statusBuf);
                if (key == "error")
                    return string(error, errorBuf);
                if (key == "errorType")
                    return string(errorType, errorTypeBuf);
                if (key == "data") {
                    sawData = true;
                    return data(resultType, resultTypeBuf);
                }
                return skipValue(0);
            }))
            return fail(r);
        ws();
        if (m_p != m_end)
            return fail(r, "text after the JSON document");
        if (status != "success") {
            if (status != "error") {
                r.error = "answer has no status \"success\"";
                return r;
            }
            r.serverError = true;
            r.error = "server error";
            if (!errorType.empty())
                r.error += ": " + std::string(errorType.substr(0, 60));
            if (!error.empty())
                r.error += ": " + std::string(error.substr(0, 200));
            return r;
        }
        if (!sawData || resultType != "vector") {
            r.error = "answer is not an instant vector";
            return r;
        }
        r.ok = true;
        return r;
    }

private:
    ParseResult fail(ParseResult &r, const char *why = nullptr)
    {
        r.ok = false;
        r.error = std::string("malformed JSON (") + (why ? why : m_why ? m_why : "syntax error") + " at byte "
                + std::to_string(std::size_t(m_p - m_begin)) + ")";
        return r;
    }

    bool err(const char *why)
    {
        if (!m_why)
            m_why = why;
        return false;
    }

    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool eat(char c)
    {
        ws();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // An object whose members' values are read by member(key); it must
    // consume exactly one value.
    template <typename Member>
    bool object(Member member)
    {
        if (!eat('{'))
            return err("expected an object");
        if (eat('}'))
            return true;
        std::string_view key;
        for (;;) {
            ws();
            if (!string(key, m_keyBuf))
                return err("expected a member name");
            if (!eat(':'))
                return err("expected a colon");
            ws();
            if (!member(key))
                return false;
            if (eat(','))
                continue;
            if (eat('}'))
                return true;
            return err("expected a comma or a closing brace");
        }
    }

    // A string at m_p. out views the body when the string holds no escape,
    // else buf, which receives the decoded text.
    bool string(std::string_view &out, std::string &buf)
    {
        if (m_p >= m_end || *m_p != '"')
            return err("expected a string");
        const char *start = ++m_p;
        // Fast path: plain ASCII up to the closing quote.
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                out = std::string_view(start, std::size_t(m_p - start));
                ++m_p;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++m_p;
        }
        buf.assign(start, std::size_t(m_p - start));
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                out = buf;
                return true;
            }
            if (c < 0x20)
                return err("control character in a string");
            if (c >= 0x80) {
                if (!utf8(buf))
                    return err("invalid UTF-8");
                continue;
            }
            if (c != '\\') {
                buf += char(c);
                ++m_p;
                continue;
            }
            if (++m_p >= m_end)
                break;
            const char e = *m_p++;
            switch (e) {
            case '"': buf += '"'; break;
            case '\\': buf += '\\'; break;
            case '/': buf += '/'; break;
            case 'b': buf += '\b'; break;
            case 'f': buf += '\f'; break;
            case 'n': buf += '\n'; break;
            case 'r': buf += '\r'; break;
            case 't': buf += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return err("bad \\u escape");
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return err("unpaired surrogate");
                    m_p += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return err("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return err("unpaired surrogate");
                }
                appendUtf8(buf, cp);
                break;
            }
            default:
                return err("bad escape");
            }
        }
        return err("unterminated string");
    }

    bool hex4(unsigned &v)
    {
        if (m_end - m_p < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // One well-formed UTF-8 sequence (no overlongs, no surrogates, at most
    // U+10FFFF), copied into buf.
    bool utf8(std::string &buf)
    {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        int n;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (m_end - m_p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            const unsigned char t = static_cast<unsigned char>(m_p[i]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        buf.append(m_p, std::size_t(n + 1));
        m_p += n + 1;
        return true;
    }

    bool number()
    {
        const char *p = m_p;
        if (p < m_end && *p == '-')
            ++p;
        if (p >= m_end)
            return err("expected a number");
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        } else {
            return err("expected a value");
        }
        if (p < m_end && *p == '.') {
            ++p;
            if (p >= m_end || *p < '0' || *p > '9')
                return err("bad number");
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= m_end || *p < '0' || *p > '9')
                return err("bad number");
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        m_p = p;
        return true;
    }

    bool literal(const char *word)
    {
        const std::size_t n = std::strlen(word);
        if (std::size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return err("expected a value");
        m_p += n;
        return true;
    }

    // Any value, checked and read past.
    bool skipValue(int depth)
    {
        if (depth > kMaxDepth)
            return err("nested too deeply");
        ws();
        if (m_p >= m_end)
            return err("expected a value");
        switch (*m_p) {
        case '{':
            return object([&](std::string_view) {
                return skipValue(depth + 1);
            });
        case '[':
            return array([&]() {
                return skipValue(depth + 1);
            });
        case '"': {
            std::string_view s;
            return string(s, m_junk);
        }
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    template <typename Element>
    bool array(Element element)
    {
        if (!eat('['))
            return err("expected an array");
        if (eat(']'))
            return true;
        for (;;) {
            ws();
            if (!element())
                return false;
            if (eat(','))
                continue;
            if (eat(']'))
                return true;
            return err("expected a comma or a closing bracket");
        }
    }

    bool data(std::string_view &resultType, std::string &resultTypeBuf)
    {
        return object([&](std::string_view key) {
            if (key == "resultType")
                return string(resultType, resultTypeBuf);
            if (key == "result")
                return array([&]() {
                    return series();
                });
            return skipValue(1);
        });
    }

    bool series()
    {
        SeriesLabels &l = m_labels;
        l.hasName = l.hasInstance = l.hasCpu = l.hasMode = false;
        std::string_view valueText;
        bool hasValue = false;
        const bool ok = object([&](std::string_view key) {
            if (key == "metric")
                return object([&](std::string_view label) {
                    if (label == "__name__") {
                        l.hasName = true;
                        return string(l.name, l.nameBuf);
                    }
                    if (label == "instance") {
                        l.hasInstance = true;
                        return string(l.instance, l.instanceBuf);
                    }
                    if (label == "cpu") {
                        l.hasCpu = true;
                        return string(l.cpu, l.cpuBuf);
                    }
                    if (label == "mode") {
                        l.hasMode = true;
                        return string(l.mode, l.modeBuf);
                    }
                    std::string_view ignored;
                    return string(ignored, l.otherBuf);
                });
            if (key == "value") {
                if (!eat('['))
                    return err("expected a [time, value] pair");
                ws();
                if (!number() || !eat(','))
                    return err("expected a [time, value] pair");
                ws();
                if (m_p >= m_end || *m_p != '"')
                    return err("expected a [time, value] pair");
                if (!string(valueText, m_valueBuf) || !eat(']'))
                    return err("expected a [time, value] pair");
                hasValue = true;
                return true;
            }
            return skipValue(3);
        });
        if (!ok)
            return false;
        if (!hasValue || !l.hasInstance || !l.hasCpu || !l.hasMode || (l.hasName && l.name != kCpuMetric))
            return true;
        double value = 0;
        if (!parseSampleValue(valueText, value))
            return err("bad sample value");
        deliver(m_out, l.instance, l.cpu, l.mode, value);
        return true;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    FleetReading &m_out;
    const char *m_why = nullptr;
    SeriesLabels m_labels;
    std::string m_keyBuf, m_junk, m_valueBuf;
};

// ---- text exposition format -------------------------------------------

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

class TextLine
{
public:
    TextLine(const char *p, const char *end) : m_p(p), m_end(end) {}

    // Reads one sample line; false with why set when it is not one.
    bool parse(SeriesLabels &l, std::string_view &name, double &value, const char *&why)
    {
        const char *start = m_p;
        if (m_p >= m_end || !isNameStart(*m_p))
            return why = "bad metric name", false;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        name = std::string_view(start, std::size_t(m_p - start));
        bool blank = blanks();
        l.hasCpu = l.hasMode = false;
        if (m_p < m_end && *m_p == '{') {
            ++m_p;
            if (!labels(l, why))
                return false;
            blank = blanks();
        }
        if (!blank)
            return why = "no blank before the value", false;
        const char *v = m_p;
        while (m_p < m_end && !isBlank(*m_p))
            ++m_p;
        if (!parseSampleValue(std::string_view(v, std::size_t(m_p - v)), value))
            return why = "bad sample value", false;
        blanks();
        if (m_p < m_end) {
            if (*m_p == '-')
                ++m_p;
            const char *digits = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == digits)
                return why = "bad timestamp", false;
            blanks();
            if (m_p < m_end)
                return why = "text after the timestamp", false;
        }
        return true;
    }

private:
    bool blanks()
    {
        const char *s = m_p;
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
        return m_p > s;
    }

    bool labels(SeriesLabels &l, const char *&why)
    {
        for (;;) {
            blanks();
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            const char *start = m_p;
            if (m_p >= m_end || !isNameStart(*m_p) || *m_p == ':')
                return why = "bad label name", false;
            while (m_p < m_end && isNameChar(*m_p) && *m_p != ':')
                ++m_p;
            const std::string_view label(start, std::size_t(m_p - start));
            blanks();
            if (m_p >= m_end || *m_p != '=')
                return why = "expected = after a label name", false;
            ++m_p;
            blanks();
            std::string_view value;
            std::string *buf = &l.otherBuf;
            if (label == "cpu")
                buf = &l.cpuBuf;
            else if (label == "mode")
                buf = &l.modeBuf;
            if (!quoted(value, *buf, why))
                return false;
            if (label == "cpu") {
                l.cpu = value;
                l.hasCpu = true;
            } else if (label == "mode") {
                l.mode = value;
                l.hasMode = true;
            }
            blanks();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                return true;
            }
            return why = "expected , or } in a label set", false;
        }
    }

    bool quoted(std::string_view &out, std::string &buf, const char *&why)
    {
        if (m_p >= m_end || *m_p != '"')
            return why = "label value not quoted", false;
        const char *start = ++m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (m_p < m_end && *m_p == '"') {
            out = std::string_view(start, std::size_t(m_p - start));
            ++m_p;
            return true;
        }
        buf.assign(start, std::size_t(m_p - start));
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '"') {
                out = buf;
                return true;
            }
            if (c != '\\') {
                buf += c;
                continue;
            }
            if (m_p >= m_end)
                break;
            const char e = *m_p++;
            if (e == '\\' || e == '"')
                buf += e;
            else if (e == 'n')
                buf += '\n';
            else
                return why = "bad escape in a label value", false;
        }
        return why = "unterminated label value", false;
    }

    const char *m_p;
    const char *m_end;
};

} // namespace

ParseResult parsePrometheusQuery(const char *data, std::size_t size, FleetReading &out)
{
    out.clear();
    JsonScanner scanner(data, size, out);
    return scanner.run();
}

ParseResult parseExpositionText(const char *data, std::size_t size, std::string_view machineLabel,
                                FleetReading &out)
{
    out.clear();
    ParseResult r;
    SeriesLabels labels;
    const char *p = data;
    const char *const end = data + size;
    std::size_t lineNo = 0;
    while (p < end) {
        ++lineNo;
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *q = p;
        p = nl ? nl + 1 : end;
        while (q < lineEnd && isBlank(*q))
            ++q;
        if (q == lineEnd || *q == '#')
            continue;
        TextLine line(q, lineEnd);
        std::string_view name;
        double value = 0;
        const char *why = nullptr;
        if (!line.parse(labels, name, value, why)) {
            r.error = std::string("malformed metrics text (") + why + " on line " + std::to_string(lineNo) + ")";
            return r;
        }
        if (name == kCpuMetric && labels.hasCpu && labels.hasMode)
            deliver(out, machineLabel, labels.cpu, labels.mode, value);
    }
    r.ok = true;
    return r;
}

} // namespace kyfleet
