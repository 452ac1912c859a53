// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The sampler fed a sequence of arbitrary machines: processors coming and
// going (in the stat file and in the present list), counters that creep,
// jump, wrap past 2^32 and 2^64, step backwards, reset or vanish, readings
// that fail, and re-pointed roots. After every sample the properties the
// meter relies on must hold.
//
// Every ratio lies in [0, 1] and every busy fraction too, in either mode.
// In bounded mode (header bit 0 clear) no processor's counters move forward
// by 2^32 or more in total; in unbounded mode they may jump by any amount,
// and an advance of 2^31 or more must add nothing. Re-pointed roots (op
// 13) either come with a new sampler or, with op bit 7, under the live
// one, whose next reading must then be all zeros.
#include "kyfuzz.h"
#include "kymaccpustatus.h"
#include "kysysquery_p.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const unsigned kMaxCpu = 256;
const int kMaxReadings = 128;
const std::uint64_t kEpochBudget = 0xFFFFFFFFull;

// /proc/stat field count per line an old or new kernel prints.
const unsigned kFieldCounts[4] = {10, 10, 7, 4};

const char *const kBadPresent[] = {"", "\n", "x\n", "3-1\n", "0-\n", "-1\n", "0,,1\n", "1,0\n"};
const char *const kBadStat[] = {"", "cpu0 1 2\n", "intr 0\nctxt 0\n", "cpu0 a b c d\n", "cpu  1 2 3 4\n"};

struct Cpu {
    bool online = false;
    bool seen = false; // since the roots were last set
    std::uint64_t fields[8] = {};
    std::uint64_t budget = kEpochBudget;
};

class Machine
{
public:
    Machine(const kyfuzz::ScratchTree &tree, bool bounded) : m_tree(tree), m_bounded(bounded), m_cpus(kMaxCpu) {}

    std::vector<Cpu> &cpus() { return m_cpus; }

    bool anyOnline() const
    {
        for (const Cpu &c : m_cpus)
            if (c.online)
                return true;
        return false;
    }

    // Sets a counter the way the generator wants it, holding bounded mode's
    // promise that no processor's counters advance by 2^32 in an epoch.
    void setField(Cpu &c, unsigned f, std::uint64_t value)
    {
        if (m_bounded && c.seen && value > c.fields[f]) {
            std::uint64_t step = value - c.fields[f];
            if (step > c.budget)
                step = c.budget;
            c.budget -= step;
            value = c.fields[f] + step;
        }
        c.fields[f] = value;
    }

    void newEpoch()
    {
        m_everSeen = -1;
        for (Cpu &c : m_cpus) {
            c.seen = false;
            c.budget = kEpochBudget;
        }
    }

    // Writes the stat file for the online processors; false when it holds
    // no processor line (so the reading must fail).
    bool writeStat(unsigned fieldCount, bool descending)
    {
        std::string lines;
        std::uint64_t sum[8] = {};
        int highest = -1;
        for (unsigned k = 0; k < kMaxCpu; ++k) {
            const unsigned i = descending ? kMaxCpu - 1 - k : k;
            Cpu &c = m_cpus[i];
            if (!c.online)
                continue;
            // Fields this kernel does not print read as 0.
            for (unsigned f = fieldCount; f < 8; ++f)
                setField(c, f, 0);
            lines += "cpu" + std::to_string(i);
            for (unsigned f = 0; f < fieldCount; ++f) {
                const std::uint64_t v = f < 8 ? c.fields[f] : 0;
                lines += ' ' + std::to_string(v);
                if (f < 8)
                    sum[f] += v;
            }
            lines += '\n';
            c.seen = true;
            if (static_cast<int>(i) > highest)
                highest = static_cast<int>(i);
        }
        std::string text = "cpu ";
        for (unsigned f = 0; f < fieldCount; ++f)
            text += ' ' + std::to_string(f < 8 ? sum[f] : 0);
        text += '\n' + lines + "intr 0\nctxt 0\nbtime 0\nprocesses 1\nprocs_running 1\nprocs_blocked 0\n";
        m_tree.write(m_tree.procRoot() + "/stat", text);
        if (highest > m_everSeen)
            m_everSeen = highest;
        return highest >= 0;
    }

    void writeBadStat(unsigned which)
    {
        m_tree.write(m_tree.procRoot() + "/stat", kBadStat[which % (sizeof(kBadStat) / sizeof(kBadStat[0]))]);
    }

    void writePresent(const std::string &text, int highest)
    {
        m_tree.write(m_tree.cpuDir() + "/present", text);
        m_presentHighest = highest;
    }
    void removePresent()
    {
        m_tree.remove(m_tree.cpuDir() + "/present");
        m_presentHighest = -1;
    }

    // A reading that lists none of the counted processors is refused.
    bool listsCounted(unsigned n) const
    {
        for (unsigned i = 0; i < n && i < kMaxCpu; ++i)
            if (m_cpus[i].online)
                return true;
        return false;
    }

    // The layer was pointed at the tree afresh: nothing of the list kept.
    void forget()
    {
        m_keptHighest = -1;
        m_anySuccess = false;
    }

    // What the layer makes of a reading of the files as they stand (ok: the
    // stat file holds processor lines). The present list is taken only when
    // nothing usable is kept from it or the online set differs from that of
    // the last successful reading; the count comes from it, else from the
    // highest processor seen since the roots were set (one going offline
    // keeps its slot). Repeating a reading of unchanged files gives the
    // same answer, so one call stands for all of a step's readings.
    bool read(bool ok)
    {
        if (!ok)
            return false; // refused before the list is looked at
        std::vector<bool> listed(kMaxCpu);
        for (unsigned i = 0; i < kMaxCpu; ++i)
            listed[i] = m_cpus[i].online;
        if (m_keptHighest < 0 || !m_anySuccess || listed != m_lastListed)
            m_keptHighest = m_presentHighest;
        m_count = static_cast<unsigned>((m_keptHighest >= 0 ? m_keptHighest : m_everSeen) + 1);
        if (!listsCounted(m_count))
            return false;
        m_lastListed = listed;
        m_anySuccess = true;
        return true;
    }

    // The count of the last reading read() accepted.
    unsigned expectedCount() const { return m_count; }

private:
    const kyfuzz::ScratchTree &m_tree;
    bool m_bounded;
    std::vector<Cpu> m_cpus;
    int m_everSeen = -1;
    int m_presentHighest = -1;    // of the file as written (-1: unusable)
    int m_keptHighest = -1;       // as the layer last took it (-1: none)
    bool m_anySuccess = false;    // since the roots were set
    std::vector<bool> m_lastListed; // online set of the last successful reading
    unsigned m_count = 0;
};

std::uint64_t initialValue(kyfuzz::ByteReader &in)
{
    switch (in.u8() % 4) {
    case 0:
        return in.u8();
    case 1:
        return 0x100000000ull - in.u16() - 1; // just short of a 32-bit wrap
    case 2:
        return in.u32();
    default:
        return in.u64();
    }
}

// Small steady increments from a little generator, so that one input byte
// drives a whole line.
struct Steps {
    std::uint32_t state;
    unsigned next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state & 0xff;
    }
};

void mutateCpu(Machine &m, Cpu &c, kyfuzz::ByteReader &in, std::uint32_t salt)
{
    const unsigned op = in.u8();
    const unsigned field = (op >> 3) % 8;
    Steps steps{(op * 2654435761u) ^ salt ^ 0x9e3779b9u};
    switch (op % 8) {
    case 0:
    case 1:
    case 2:
        for (unsigned f = 0; f < 8; ++f)
            m.setField(c, f, c.fields[f] + steps.next());
        break;
    case 3:
        m.setField(c, field, c.fields[field] + in.u32()); // a jump
        break;
    case 4:
        m.setField(c, field, c.fields[field] - in.u16()); // a step back (may wrap below 0)
        break;
    case 5:
        for (unsigned f = 0; f < 8; ++f)
            m.setField(c, f, 0); // counters reset, as after a re-plug
        break;
    case 6:
        m.setField(c, field, in.u64());
        break;
    default:
        break; // an idle-less, tick-less interval
    }
}

std::string presentFrom(kyfuzz::ByteReader &in, int *highest)
{
    const unsigned ranges = 1 + in.u8() % 3;
    std::string text;
    unsigned next = 0;
    int hi = -1;
    for (unsigned r = 0; r < ranges; ++r) {
        const unsigned lo = next + in.u8() % 8;
        unsigned top = lo + in.u8() % 32;
        if (lo >= kMaxCpu)
            break;
        if (top >= kMaxCpu)
            top = kMaxCpu - 1;
        if (!text.empty())
            text += ',';
        text += std::to_string(lo);
        if (top != lo)
            text += '-' + std::to_string(top);
        hi = static_cast<int>(top);
        next = top + 2;
    }
    *highest = hi;
    return text + '\n';
}

// The count the layer reports for the files as they stand, which the
// sampler's records must match. Rereading unchanged files moves no counter,
// so this does not disturb the sampler's interval.
bool probeCount(unsigned *n)
{
    kysys::natural_t count = 0;
    kysys::processor_info_array_t array = nullptr;
    kysys::mach_msg_type_number_t cnt = 0;
    if (kysys::host_processor_info(kysys::mach_host_self(), kysys::PROCESSOR_CPU_LOAD_INFO, &count, &array, &cnt) !=
        kysys::KERN_SUCCESS)
        return false;
    kysys::vm_deallocate(kysys::mach_task_self(), reinterpret_cast<kysys::vm_address_t>(array),
                         cnt * sizeof(kysys::natural_t));
    *n = count;
    return true;
}

bool finiteNonNegative(double x) { return std::isfinite(x) && x >= 0; }
bool unitRange(double x) { return x >= 0 && x <= 1; }

void checkRecord(const CpuStatusOfAllProcs &r)
{
    const double values[5] = {r.systemLoad, r.userLoad, r.niceLoad, r.systemLoadNoNice, r.userLoadNoNice};
    for (double x : values)
        KY_FUZZ_CHECK(finiteNonNegative(x) && unitRange(x));
    KY_FUZZ_CHECK(r.systemLoad + r.niceLoad + r.userLoad <= 1 + 1e-9);
    KY_FUZZ_CHECK(r.systemLoadNoNice + r.userLoadNoNice <= 1 + 1e-9);
}

void checkRecords(const std::vector<CpuStatusOfAllProcs> &v, std::size_t before, std::size_t sentinels,
                  std::size_t expected, bool baseline)
{
    if (v.size() != before + expected)
        std::fprintf(stderr, "reading appended %zu records, expected %zu\n", v.size() - before, expected);
    KY_FUZZ_CHECK(v.size() == before + expected);
    for (std::size_t i = 0; i < sentinels; ++i)
        KY_FUZZ_CHECK(v[i].systemLoad == 7.0 && v[i].userLoadNoNice == 7.0);
    double busySum = 0;
    for (std::size_t i = before; i < v.size(); ++i) {
        const CpuStatusOfAllProcs &r = v[i];
        checkRecord(r);
        if (baseline)
            KY_FUZZ_CHECK(r.systemLoad == 0 && r.userLoad == 0 && r.niceLoad == 0 && r.systemLoadNoNice == 0 &&
                          r.userLoadNoNice == 0);
        busySum += r.systemLoad + r.niceLoad + r.userLoad;
    }
    KY_FUZZ_CHECK(busySum >= 0 && busySum <= static_cast<double>(expected) * (1 + 1e-9));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const kyfuzz::ScratchTree &tree = kyfuzz::ScratchTree::instance();
    kyfuzz::ByteReader in(data, size);

    const unsigned header = in.u8();
    const bool bounded = !(header & 1);
    const bool presentAbsent = header & 2;
    Machine m(tree, bounded);

    tree.write(tree.cpuDir() + "/cpu0/cpufreq/base_frequency", "2400000\n");
    const unsigned initial = 1 + in.u8() % 16;
    for (unsigned i = 0; i < initial; ++i) {
        Cpu &c = m.cpus()[i];
        c.online = true;
        const std::uint64_t base = initialValue(in);
        for (unsigned f = 0; f < 8; ++f)
            c.fields[f] = base + f * in.u8();
    }
    // The last processor may be present but offline when the sampler starts.
    if ((header & 0x10) && initial > 1)
        m.cpus()[initial - 1].online = false;
    if (presentAbsent)
        m.removePresent();
    else
        m.writePresent(initial == 1 ? "0\n" : "0-" + std::to_string(initial - 1) + "\n", static_cast<int>(initial) - 1);
    bool startOk = false;
    if (bounded || !(header & 4))
        startOk = m.writeStat(10, false);
    else
        m.writeBadStat(header >> 5);

    tree.use();
    m.forget();
    std::unique_ptr<KyMacCpuStatus> sampler(new KyMacCpuStatus);
    m.read(startOk);

    std::vector<CpuStatusOfAllProcs> v;
    for (int reading = 0; reading < kMaxReadings && !in.empty(); ++reading) {
        const unsigned op = in.u8();
        const unsigned kind = op & 0x0f;
        const unsigned fieldCount = kFieldCounts[(op >> 4) & 3];
        const bool descending = op & 0x40;
        const bool keepSampler = op & 0x80;
        bool allProcs = false;
        std::size_t sentinels = 0;

        switch (kind) {
        case 9: {
            Cpu &c = m.cpus()[in.u8() % kMaxCpu];
            c.online = !c.online;
            // A processor the layer has not seen yet arrives with whatever
            // its counters hold since boot.
            if (c.online && !c.seen) {
                const std::uint64_t base = initialValue(in);
                for (unsigned f = 0; f < 8; ++f)
                    c.fields[f] = base + f * in.u8();
            }
            break;
        }
        case 10:
            if (!presentAbsent) {
                int hi = -1;
                const std::string text = presentFrom(in, &hi);
                m.writePresent(text, hi);
            }
            break;
        case 11:
            if (!presentAbsent) {
                const unsigned which = in.u8() % (sizeof(kBadPresent) / sizeof(kBadPresent[0]));
                m.writePresent(kBadPresent[which], -1);
            }
            break;
        case 14:
            allProcs = true;
            break;
        case 15:
            sentinels = 1 + in.u8() % 3;
            break;
        default:
            break;
        }

        for (unsigned i = 0; i < kMaxCpu; ++i) {
            Cpu &c = m.cpus()[i];
            if (c.online)
                mutateCpu(m, c, in, static_cast<std::uint32_t>(reading * 257 + i));
        }

        bool ok;
        if (kind == 12) {
            m.writeBadStat(op >> 4);
            ok = false;
        } else {
            if (kind == 13 && bounded && !m.anyOnline())
                m.cpus()[0].online = true; // a fresh sampler starts from a good reading
            if (kind == 13) {
                if (!keepSampler)
                    sampler.reset();
                m.newEpoch();
            }
            ok = m.writeStat(fieldCount, descending);
            if (kind == 13) {
                tree.use();
                m.forget();
                if (!keepSampler)
                    sampler.reset(new KyMacCpuStatus);
            }
        }
        const bool accepted = m.read(ok);

        v.clear();
        for (std::size_t s = 0; s < sentinels; ++s)
            v.push_back(CpuStatusOfAllProcs{7.0, 7.0, 7.0, 7.0, 7.0});
        const std::size_t before = v.size();
        sampler->currentLoad(v, allProcs);

        unsigned n = 0;
        const bool probed = probeCount(&n);
        KY_FUZZ_CHECK(probed == accepted);
        if (probed)
            KY_FUZZ_CHECK(n == m.expectedCount());

        if (allProcs) {
            KY_FUZZ_CHECK(v.size() == before + (probed ? 1 : 0));
            for (std::size_t i = before; i < v.size(); ++i)
                checkRecord(v[i]);
        } else {
            checkRecords(v, before, sentinels, probed ? n : 0, kind == 13 && keepSampler);
        }
    }
    return 0;
}
