// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The node_exporter text parser and the helpers the JSON answers share.
#include "kyfleetparse_p.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kyfleet {

// Slots in m_machines are kept, not destroyed: m_used = 0 marks them free, and machineFor()
// refills them, so their strings and vectors keep their capacity. The index has to be emptied here
// because its keys view labels that the next answer overwrites.
void FleetReading::clear()
{
    m_used = 0;
    m_last = 0;
    m_processors = 0;
    m_index.clear();
}

MachineCounters *FleetReading::machineFor(std::string_view label)
{
    // The m_used test is needed after clear(): m_last is 0 then, and slot 0 still holds the label
    // of the previous answer.
    if (m_used && m_machines[m_last].label == label)
        return &m_machines[m_last];
    const auto found = m_index.find(label);
    if (found != m_index.end()) {
        m_last = found->second;
        return &m_machines[m_last];
    }
    // Reached for labels not yet known, so machines recorded before the limit go on receiving
    // series.
    if (m_used == kMaxMachines)
        return nullptr;
    // Grows when no slot from an earlier answer is left to refill. Appending to a deque does not
    // move existing elements, so the views in m_index stay valid even for short strings stored
    // inside the string object.
    if (m_used == m_machines.size())
        m_machines.emplace_back();
    MachineCounters &m = m_machines[m_used];
    m.label.assign(label.data(), label.size());
    m.ids.clear();
    m.cpus.clear();
    // The key must view the stored m.label, already assigned above, and not the parameter, which
    // may point into a buffer that does not outlive this reading.
    m_index.emplace(std::string_view(m.label), m_used);
    m_last = m_used++;
    return &m;
}

void FleetReading::add(std::string_view label, unsigned cpu, kyusage::Mode mode, double seconds)
{
    // mode indexes a ModeSeconds array below, so ModeCount, the answer of modeOfName() for an
    // unknown name, has to stop here.
    if (cpu >= kMaxCpus || mode < 0 || mode >= kyusage::ModeCount)
        return;
    // The machine is registered before the processor limits are tested, so one whose processors
    // are all skipped still counts in size(), with empty ids.
    MachineCounters *m = machineFor(label);
    if (!m)
        return;
    // Series come in processor order, or in the text order of their
    // numbers ("10" before "2"): the end, or a short search, finds the slot.
    auto at = m->ids.end();
    // With ids {0, 1, 10}, processor 11 goes straight to the end, while 2 is searched for and
    // lands before the 10.
    if (!m->ids.empty() && m->ids.back() >= cpu)
        at = std::lower_bound(m->ids.begin(), m->ids.end(), cpu);
    // The end test comes first so that the end iterator is not dereferenced. The limits apply to a
    // new processor; one already present can still be updated when they are reached.
    if (at == m->ids.end() || *at != cpu) {
        if (m->ids.size() == kMaxCpusPerMachine || m_processors == kMaxProcessors)
            return;
        // Inserting may reallocate ids and invalidate at, so the position is kept as an offset.
        // Using the same offset for cpus keeps both vectors parallel.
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
    // The position in this table is cast to kyusage::Mode, so the order must follow that enum's
    // values.
    static constexpr std::string_view names[kyusage::ModeCount] = {"user", "nice",    "system", "idle",
                                                                   "iowait", "irq", "softirq", "steal"};
    for (int m = 0; m < kyusage::ModeCount; ++m)
        if (name == names[m])
            return kyusage::Mode(m);
    return kyusage::ModeCount;
}

bool parseSampleValue(std::string_view text, double &value)
{
    // std::from_chars takes a minus sign but no plus, so one plus is removed by hand. The second
    // test stops "+-1" from being read as -1.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Comparing ptr with end refuses trailing text such as "1.5x". A number out of range for a
    // double sets ec and is refused too.
    return r.ec == std::errc() && r.ptr == end;
}

bool parseCpuNumber(std::string_view text, unsigned &cpu)
{
    // Five digits keep v below 100000, so the sum below cannot overflow. Leading zeros are
    // accepted: "00012" is 12.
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

namespace {

// Labels that matter, gathered while one series is read. The views point
// into the body or, for a value that held escapes, into the matching
// scratch string.
struct SeriesLabels {
    std::string_view cpu, mode;
    // These tell a missing label from an empty one. parse() resets the flags but not the views, so
    // cpu and mode mean something only while their flag is set.
    bool hasCpu = false, hasMode = false;
    // Separate buffers, so that unescaping a later label does not overwrite the text an earlier
    // view points to.
    std::string cpuBuf, modeBuf, otherBuf;
};

void deliver(FleetReading &out, std::string_view machine, std::string_view cpuText, std::string_view modeText,
             double value)
{
    unsigned cpu = 0;
    const kyusage::Mode mode = modeOfName(modeText);
    // An unknown mode or an unusable processor number drops the series quietly; the line was well
    // formed, so parsing goes on.
    if (mode == kyusage::ModeCount || !parseCpuNumber(cpuText, cpu))
        return;
    out.add(machine, cpu, mode, value);
}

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
    // Counting '\r' as blank lets lines ending in CRLF parse like the others.
    return c == ' ' || c == '\t' || c == '\r';
}

// A cursor over one line, without its newline. m_p only moves forward, so an object serves for a
// single parse() call.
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
        // Remembers whether a blank followed the name; after a label set the question is asked
        // again behind the brace. Thus "up 1" and "up{} 1" pass, and "up{}1" is refused.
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
        // What remains must be a timestamp, an optional minus and digits. It is checked for form
        // and then dropped.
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
            // Testing for the brace at the top of each round accepts both an empty set and a
            // trailing comma, as in {cpu="0",}.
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
            // If a label is repeated, the last value wins.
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
        // Without escapes the value is a view into the body and nothing is copied.
        if (m_p < m_end && *m_p == '"') {
            out = std::string_view(start, std::size_t(m_p - start));
            ++m_p;
            return true;
        }
        // Stopped at a backslash or at the end of the line: the part read so far is copied, and
        // the loop goes on unescaping from there. At the end of the line the loop does not run and
        // the value is unterminated.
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

// Lines are delivered to out as they are read, so after a failure out still holds the series
// before the bad line; callers have to look at ok first.
ParseResult parseExpositionText(const char *data, std::size_t size, std::string_view machineLabel,
                                FleetReading &out)
{
    out.clear();
    ParseResult r;
    // Shared by all lines to reuse the scratch strings. Its views are good until the next line is
    // parsed, which is why deliver() runs at once.
    SeriesLabels labels;
    const char *p = data;
    const char *const end = data + size;
    std::size_t lineNo = 0;
    while (p < end) {
        ++lineNo;
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        const char *q = p;
        // p moves on before the line is examined, so that the continue for blank and comment lines
        // cannot loop forever. A last line without a newline ends at end.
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
        // Checked after parsing, so a malformed line of an unrelated metric also fails the whole
        // text.
        if (name == kCpuMetric && labels.hasCpu && labels.hasMode)
            deliver(out, machineLabel, labels.cpu, labels.mode, value);
    }
    r.ok = true;
    return r;
}

} // namespace kyfleet
