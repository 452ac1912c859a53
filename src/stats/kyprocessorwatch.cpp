// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One look at who is busy on each processor and how hot it is.
#include "kyprocessorwatch_p.h"

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"
#include "kysyslayer_p.h"
#include "kysysquery_p.h"
#include "kyusagemath_p.h"

#include <algorithm>
#include <new>
#include <string>

namespace kysys {

namespace {

// Each listed processor's ticks, all modes summed, by CPU number (0 for a
// processor not listed). False when the file cannot be read or parsed, or
// names a processor beyond kMaxCpus.
bool readProcessorTicks(std::vector<std::uint64_t> &ticks)
{
    std::string text;
    std::vector<kyproc::StatCpuLine> lines;
    if (!readKernelFile(Root::Proc, "stat", text) || !kyproc::parseProcStat(text.data(), text.size(), lines))
        return false;
    ticks.clear();
    for (const kyproc::StatCpuLine &line : lines) {
        if (line.cpu >= kMaxCpus)
            return false;
        if (line.cpu >= ticks.size())
            ticks.resize(std::size_t(line.cpu) + 1, 0);
        std::uint64_t sum = 0;
        for (std::uint64_t field : line.fields)
            sum = field > UINT64_MAX - sum ? UINT64_MAX : sum + field;
        // 0 marks a processor not listed; one that has counted nothing yet
        // has no interval either way.
        ticks[line.cpu] = sum;
    }
    return true;
}

} // namespace

bool ProcessorWatch::look()
{
    try {
        const std::uint64_t generation = rootsGeneration();
        if (generation != m_generation) {
            m_generation = generation;
            m_ticks.clear();
            m_interval.clear();
            m_temperatures.clear();
            m_count = 0;
        }
        // The ticks first, then the walk: both bracket the same interval
        // to within one walk's time, and the share is held at 1.
        std::vector<std::uint64_t> ticks;
        const bool statOk = readProcessorTicks(ticks);
        const bool walked = m_tasks.sample();
        if (!statOk && !walked)
            return false;
        m_interval.assign(ticks.size(), 0);
        for (std::size_t i = 0; i < ticks.size() && i < m_ticks.size(); ++i)
            if (ticks[i] != 0 && m_ticks[i] != 0)
                m_interval[i] = kyusage::counterDelta(ticks[i], m_ticks[i]);
        m_ticks.swap(ticks);
        m_count = std::max(m_count, unsigned(m_ticks.size()));
        m_temperatures = m_heat.refresh(m_count);
        return true;
    } catch (const std::bad_alloc &) {
        m_ticks.clear();
        m_interval.clear();
        return false;
    }
}

std::vector<BusyTask> ProcessorWatch::busiest(unsigned processor) const
{
    if (processor >= m_interval.size() || m_interval[processor] == 0)
        return {};
    return m_tasks.busiest(processor, m_interval[processor]);
}

Temperature ProcessorWatch::temperature(unsigned processor) const
{
    return processor < m_temperatures.size() ? m_temperatures[processor] : Temperature();
}

} // namespace kysys
