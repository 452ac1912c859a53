// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfoex.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kycpuinfoex_p.h"

#include "kylog.h"
#include "kymaccpustatus.h"
#include "kysamplerinterval_p.h"
#include "kysysquery_p.h"

using namespace kysys;

namespace {

// The failure line names this file and a fixed line number, so that logs
// from different builds read alike.
const char kSourceFileName[] = "kycpuinfoex.cpp";
const int kCountFailureLine = 96;

} // namespace

namespace kymodel {

const std::vector<kyusage::Split> *lastSplits(const CKyCpuInfoEx *aggregator)
{
    const CKyCpuInfoExPrivate *d = CKyCpuInfoExPrivate::get(aggregator);
    return d->sampled ? &d->splits : nullptr;
}

bool lastModeShares(const CKyCpuInfoEx *aggregator, std::vector<kyusage::ModeShares> &out)
{
    // The sampler's last reading is the one the splits were taken from:
    // only GetCpuUsage reads through it.
    if (!CKyCpuInfoExPrivate::get(aggregator)->sampled) {
        out.clear();
        return false;
    }
    return kysampler::lastModeShares(CKyCpuInfoExPrivate::sampler(aggregator), out);
}

float meanOverRan(const float *fractions, int count, const std::vector<kyusage::Split> &splits)
{
    float total = 0.0f;
    int ran = 0;
    for (int i = 0; i < count; ++i) {
        total += fractions[i];
        if (std::size_t(i) >= splits.size() || splits[std::size_t(i)].online)
            ++ran;
    }
    if (ran == 0)
        return 0.0f;
    return total / float(ran) * 100.0f;
}

} // namespace kymodel

int CKyCpuInfoEx::m_nCpuNumber = 0;

namespace {

// The count as GetCpuNumber() last saw m_nCpuNumber, and the roots
// generation (kysys::rootsGeneration) it belongs to. Other roots are
// another machine: the next count query asks it afresh, so a meter made
// afterwards gets its cells; live meters keep theirs. A value the host
// wrote since the last look belongs to the roots in force when it is
// first read. GUI thread, as the cache itself.
int g_countSeen = 0;
std::uint64_t g_countRoots = 0;

} // namespace

CKyCpuInfoEx::CKyCpuInfoEx()
    : m_pCpuStatus(nullptr)
    , d(new CKyCpuInfoExPrivate)
{
    GetCpuNumber();
    m_pCpuStatus = new KyMacCpuStatus;
}

CKyCpuInfoEx::~CKyCpuInfoEx()
{
    delete m_pCpuStatus;
    m_pCpuStatus = nullptr;
}

float CKyCpuInfoEx::GetCpuUsage(QQueue<float> &cpuUsages)
{
    std::vector<CpuStatusOfAllProcs> loads;
    m_pCpuStatus->currentLoad(loads, false);

    std::vector<float> fractions;
    fractions.reserve(loads.size());
    for (const CpuStatusOfAllProcs &load : loads) {
        const float busy = float(load.systemLoad + load.niceLoad + load.userLoad);
        cpuUsages.enqueue(busy);
        fractions.push_back(busy);
    }

    // The total is the mean over the processors that ran in the interval,
    // not the sum over the cached count: an offline processor (SMT off,
    // hot-unplugged) is no idle one, and a machine that reports more
    // processors than the cache holds must not read above 100 %. With every
    // counted processor online both come to the same number.
    if (loads.empty())
        return 0.0f;
    d->sampled = kysampler::lastInterval(m_pCpuStatus, d->splits);
    return kymodel::meanOverRan(fractions.data(), int(fractions.size()), d->splits);
}

int CKyCpuInfoEx::GetCpuNumber()
{
    const std::uint64_t roots = kysys::rootsGeneration();
    if (m_nCpuNumber != g_countSeen) {
        g_countSeen = m_nCpuNumber;
        g_countRoots = roots;
    }
    if (g_countRoots != roots) {
        m_nCpuNumber = g_countSeen = 0;
        g_countRoots = roots;
    }
    // A host may have written any number here; below 1 it is no count.
    if (m_nCpuNumber > 0)
        return m_nCpuNumber;

    int mib[2] = {CTL_HW, HW_NCPU};
    int count = 0;
    std::size_t length = sizeof count;
    if (kysys::sysctl(mib, 2, &count, &length, nullptr, 0) == 0 && count > 0) {
        m_nCpuNumber = g_countSeen = count;
        return count;
    }

    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLocal8Bit();
    WriteLog(QStringLiteral("%s(%d) : %s %08x"), kSourceFileName, kCountFailureLine, now.constData(), 0u);
    WriteLog(QStringLiteral(""));
    return 1;
}
