// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processor model name, a processor's clock and core type: parsing of
// the kernel's texts, and reading them through the system layer.
#include "kycpumodel_p.h"
#include "kycpumodelname.h"

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace kycpu {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A half-open range of bytes inside the caller's buffer. It owns nothing and has no terminating
// NUL, so it is valid only while that buffer lives, and every loop over it must stop at end.
struct Span {
    const char *begin;
    const char *end;

    bool empty() const { return begin == end; }
    // The test for end comes before the character is read, so a key shorter than word never leads
    // past the range. The final comparison rejects a key that merely begins with word: "CPU part"
    // is not "CPU".
    bool is(const char *word) const
    {
        const char *p = begin;
        for (; *word; ++word, ++p)
            if (p == end || *p != *word)
                return false;
        return p == end;
    }
};

// Both loops stop when the ends meet, so a range of nothing but blanks comes back as an empty
// Span.
Span trimmed(const char *b, const char *e)
{
    while (b < e && isBlank(*b))
        ++b;
    while (e > b && isBlank(e[-1]))
        --e;
    return Span{b, e};
}

// Calls f(key, value) for each "key : value" line, until f returns false.
template <typename F>
void forEachLine(const char *data, std::size_t len, F f)
{
    const char *p = data;
    const char *const end = data + len;
    while (p < end) {
        const char *eol = p;
        while (eol < end && *eol != '\n')
            ++eol;
        // The first colon splits the line, so a value may contain colons of its own.
        const char *colon = p;
        while (colon < eol && *colon != ':')
            ++colon;
        const Span key = trimmed(p, colon);
        // A line without a colon never reaches f. That includes the empty line between processor
        // blocks, so a caller has to recognise a new block by its keys.
        const Span value = colon < eol ? trimmed(colon + 1, eol) : Span{eol, eol};
        if (colon < eol && !f(key, value))
            return;
        // The last line may lack its newline; p then lands on end instead of one past it.
        p = eol < end ? eol + 1 : end;
    }
}

// Cuts a name longer than kMaxModelNameBytes there, where a UTF-8
// character starts, and leaves no blank at its end.
void bound(std::string &name)
{
    if (name.size() <= kMaxModelNameBytes)
        return;
    // The size check above guarantees that name[cut] exists. If a three-byte character starts at
    // byte 255, name[256] is a continuation byte, the cut moves back to 255 and the whole
    // character is dropped.
    std::size_t cut = kMaxModelNameBytes;
    // name[cut] is the first byte left out; a continuation byte there
    // belongs to a character that starts before the cut.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80)
        --cut;
    name.resize(cut);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
}

// The value as a name: control characters to blanks, runs of blanks to one,
// bounded. Only what the bound needs is looked at, however long the line.
std::string cleaned(const Span &value)
{
    std::string out;
    bool blank = false;
    // The loop runs until out is over the limit, not just at it: bound() needs the excess to see
    // that the name is too long and to look at the first byte left out.
    for (const char *p = value.begin; p < value.end && out.size() <= kMaxModelNameBytes; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == ' ') {
            blank = true;
            continue;
        }
        // A blank is written only once a visible character follows it, so leading and trailing
        // blanks vanish and "a", two tabs, "b" becomes "a b".
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += static_cast<char>(c);
    }
    bound(out);
    return out;
}

// The whole span must be a number that fits in unsigned; trailing text, a sign or an overflow
// fails, and *out is then left as it was.
bool parseUnsignedAs(const Span &s, int base, unsigned *out)
{
    const char *b = s.begin;
    // from_chars does not accept a "0x" prefix itself. "0x41" is parsed from "41" and gives 65; a
    // bare "0x" keeps its prefix and fails at the "x".
    if (base == 16 && s.end - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X'))
        b += 2;
    if (b == s.end)
        return false;
    unsigned v = 0;
    const std::from_chars_result r = std::from_chars(b, s.end, v, base);
    if (r.ec != std::errc() || r.ptr != s.end)
        return false;
    *out = v;
    return true;
}

struct PartName {
    unsigned implementer;
    unsigned part;
    const char *name;
};

// The cores one meets in desktops, boards and servers; anything else falls
// through to the "Hardware" name.
constexpr PartName kParts[] = {
    {0x41, 0xb76, "ARM1176"},
    {0x41, 0xc07, "ARM Cortex-A7"},
    {0x41, 0xc08, "ARM Cortex-A8"},
    {0x41, 0xc09, "ARM Cortex-A9"},
    {0x41, 0xc0f, "ARM Cortex-A15"},
    {0x41, 0xd03, "ARM Cortex-A53"},
    {0x41, 0xd04, "ARM Cortex-A35"},
    {0x41, 0xd05, "ARM Cortex-A55"},
    {0x41, 0xd07, "ARM Cortex-A57"},
    {0x41, 0xd08, "ARM Cortex-A72"},
    {0x41, 0xd09, "ARM Cortex-A73"},
    {0x41, 0xd0a, "ARM Cortex-A75"},
    {0x41, 0xd0b, "ARM Cortex-A76"},
    {0x41, 0xd0c, "ARM Neoverse-N1"},
    {0x41, 0xd0d, "ARM Cortex-A77"},
    {0x41, 0xd40, "ARM Neoverse-V1"},
    {0x41, 0xd41, "ARM Cortex-A78"},
    {0x41, 0xd44, "ARM Cortex-X1"},
    {0x41, 0xd46, "ARM Cortex-A510"},
    {0x41, 0xd47, "ARM Cortex-A710"},
    {0x41, 0xd48, "ARM Cortex-X2"},
    {0x41, 0xd49, "ARM Neoverse-N2"},
    {0x41, 0xd4b, "ARM Cortex-A78C"},
    {0x41, 0xd4f, "ARM Neoverse-V2"},
    {0x41, 0xd80, "ARM Cortex-A520"},
    {0x41, 0xd81, "ARM Cortex-A720"},
    {0x41, 0xd82, "ARM Cortex-X4"},
    {0x46, 0x001, "Fujitsu A64FX"},
    {0x48, 0xd01, "HiSilicon TaiShan v110"},
    {0x51, 0x800, "Qualcomm Kryo 2xx Gold"},
    {0x51, 0x801, "Qualcomm Kryo 2xx Silver"},
    {0x51, 0x802, "Qualcomm Kryo 3xx Gold"},
    {0x51, 0x803, "Qualcomm Kryo 3xx Silver"},
    {0x51, 0x804, "Qualcomm Kryo 4xx Gold"},
    {0x51, 0x805, "Qualcomm Kryo 4xx Silver"},
    {0x61, 0x022, "Apple M1 Icestorm"},
    {0x61, 0x023, "Apple M1 Firestorm"},
    {0xc0, 0xac3, "Ampere-1"},
};

} // namespace

std::string armPartName(unsigned implementer, unsigned part)
{
    for (const PartName &p : kParts)
        if (p.implementer == implementer && p.part == part)
            return p.name;
    return std::string();
}

// One pass gathers a candidate from each source, and the choice is made only afterwards, because a
// preferred key may stand below a less preferred one.
std::string parseModelName(const char *data, std::size_t len)
{
    std::string modelName, processor, hardware;
    // Parts, one per processor block: the implementer line comes first.
    std::vector<std::string> parts;
    bool allPartsKnown = true;
    unsigned implementer = 0;
    bool haveImplementer = false;
    forEachLine(data, len, [&](const Span &key, const Span &value) {
        if (value.empty())
            return true;
        if (key.is("model name")) {
            // Testing the stored name rather than a flag lets a later line count when an earlier
            // value was cleaned down to nothing.
            if (modelName.empty())
                modelName = cleaned(value);
        } else if (key.is("Processor")) {
            if (processor.empty())
                processor = cleaned(value);
        } else if (key.is("Hardware")) {
            if (hardware.empty())
                hardware = cleaned(value);
        } else if (key.is("CPU implementer")) {
            haveImplementer = parseUnsignedAs(value, 16, &implementer);
            if (!haveImplementer)
                allPartsKnown = false;
        } else if (key.is("CPU part")) {
            unsigned part = 0;
            const std::string name = haveImplementer && parseUnsignedAs(value, 16, &part)
                                         ? armPartName(implementer, part)
                                         : std::string();
            // An implementer serves one part only. Without this reset, a block lacking its own
            // implementer line would be paired with the previous block's.
            haveImplementer = false;
            if (name.empty()) {
                // One unknown part rules out the joined name for good, so a mixed machine is never
                // described by just some of its cores.
                allPartsKnown = false;
            } else {
                bool seen = false;
                for (const std::string &p : parts)
                    seen = seen || p == name;
                if (!seen)
                    parts.push_back(name);
            }
        }
        return true;
    });
    if (!modelName.empty())
        return modelName;
    if (!processor.empty())
        return processor;
    // allPartsKnown starts out true, so text without any part lines needs the second test to fall
    // through to hardware.
    if (allPartsKnown && !parts.empty()) {
        std::string joined;
        for (const std::string &p : parts)
            joined += (joined.empty() ? "" : " + ") + p;
        // The other candidates were bounded in cleaned(); this one is built here and needs its own
        // cut.
        bound(joined);
        return joined;
    }
    return hardware;
}

bool parseCpuMHzOf(const char *data, std::size_t len, unsigned cpu, std::uint64_t *khz)
{
    bool inBlock = false;
    bool found = false;
    double mhz = 0;
    forEachLine(data, len, [&](const Span &key, const Span &value) {
        // Case matters: the "Processor" line of older ARM kernels holds a name and does not start
        // a block.
        if (key.is("processor")) {
            unsigned n = 0;
            if (inBlock)
                return false; // the block ended without the line
            // A number that cannot be parsed counts as another processor's block, and the search
            // goes on.
            inBlock = parseUnsignedAs(value, 10, &n) && n == cpu;
            return true;
        }
        if (!inBlock || !key.is("cpu MHz"))
            return true;
        // Plain digits with an optional fraction: from_chars alone would also
        // take "inf", "nan", exponents and a sign.
        bool dot = false, digit = false;
        for (const char *p = value.begin; p < value.end; ++p) {
            if (*p == '.' && !dot)
                dot = true;
            else if (*p >= '0' && *p <= '9')
                digit = true;
            else
                return false;
        }
        // from_chars ignores the host's locale, so the decimal point is always a dot, and it needs
        // no terminating NUL.
        const std::from_chars_result r = std::from_chars(value.begin, value.end, mhz);
        found = digit && r.ec == std::errc() && r.ptr == value.end;
        return false;
    });
    // The upper limit is tested before rounding, which keeps the conversion to an integer within
    // range.
    if (!found || !(mhz > 0) || mhz * 1000.0 > double(kMaxClockKHz))
        return false;
    const std::uint64_t v = static_cast<std::uint64_t>(std::llround(mhz * 1000.0));
    // A positive value can still round to nothing: 0.0004 MHz is 0.4 kHz.
    if (v == 0)
        return false;
    *khz = v;
    return true;
}

// The return value says whether the list could be parsed; the answer itself is in *contains, which
// is written only on success.
bool cpuListContains(const char *data, std::size_t len, unsigned cpu, bool *contains)
{
    bool in = false;
    if (!kyproc::forEachCpuRange(data, len, [&](unsigned lo, unsigned hi) { in = in || (cpu >= lo && cpu <= hi); }))
        return false;
    *contains = in;
    return true;
}

std::string readModelName()
{
    std::string text;
    if (!kysys::readKernelFile(kysys::Root::Proc, "cpuinfo", text))
        return std::string();
    return parseModelName(text.data(), text.size());
}

bool readCurrentClockKHz(unsigned cpu, std::uint64_t *khz)
{
    std::string text;
    std::uint64_t value = 0;
    const std::string leaf = "devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_cur_freq";
    if (kysys::readKernelFile(kysys::Root::Sys, leaf, text)
        && kyproc::parseUnsigned(text.data(), text.size(), &value) && value > 0 && value <= kMaxClockKHz) {
        *khz = value;
        return true;
    }
    // A value rejected above may still be in value, but parseCpuMHzOf overwrites it whenever it
    // succeeds.
    if (kysys::readKernelFile(kysys::Root::Proc, "cpuinfo", text)
        && parseCpuMHzOf(text.data(), text.size(), cpu, &value)) {
        *khz = value;
        return true;
    }
    return false;
}

CoreType readCoreType(unsigned cpu)
{
    std::string core, atom;
    bool inCore = false, inAtom = false;
    // Both lists must be readable and well formed, since one alone cannot rule out a
    // contradiction.
    if (!kysys::readKernelFile(kysys::Root::Sys, "devices/cpu_core/cpus", core)
        || !kysys::readKernelFile(kysys::Root::Sys, "devices/cpu_atom/cpus", atom)
        || !cpuListContains(core.data(), core.size(), cpu, &inCore)
        || !cpuListContains(atom.data(), atom.size(), cpu, &inAtom))
        return CoreType::Unknown;
    if (inCore == inAtom)
        return CoreType::Unknown; // in neither, or in both: no answer to trust
    return inCore ? CoreType::Performance : CoreType::Efficiency;
}

} // namespace kycpu

std::string KyCpuModelName()
{
    // Inside the library an empty string means no name; only here does it become "Unknown".
    const std::string name = kycpu::readModelName();
    return name.empty() ? std::string("Unknown") : name;
}
