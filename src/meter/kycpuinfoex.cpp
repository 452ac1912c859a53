// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfoex.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <vector>

#include "kylog.h"
#include "kymaccpustatus.h"
#include "kysysquery.h"

using namespace kysys;

namespace {

// The failure line names this file and a fixed line number, as it always
// has, so that logs from different builds read alike.
const char kSourceFileName[] = "kycpuinfoex.cpp";
const int kCountFailureLine = 96;

} // namespace

int CKyCpuInfoEx::m_nCpuNumber = 0;

CKyCpuInfoEx::CKyCpuInfoEx()
    : m_pCpuStatus(nullptr)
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

    float total = 0.0f;
    for (const CpuStatusOfAllProcs &load : loads) {
        const float busy = float(load.systemLoad + load.niceLoad + load.userLoad);
        cpuUsages.enqueue(busy);
        total += busy;
    }

    // Without a known count (every count query failed) the records at hand
    // are the best divisor there is; none at all gives 0 rather than NaN.
    const int divisor = m_nCpuNumber != 0 ? m_nCpuNumber : int(loads.size());
    if (divisor == 0)
        return 0.0f;
    return total / float(divisor) * 100.0f;
}

int CKyCpuInfoEx::GetCpuNumber()
{
    if (m_nCpuNumber != 0)
        return m_nCpuNumber;

    int mib[2] = {CTL_HW, HW_NCPU};
    int count = 0;
    std::size_t length = sizeof count;
    if (kysys::sysctl(mib, 2, &count, &length, nullptr, 0) == 0 && count > 0) {
        m_nCpuNumber = count;
        return count;
    }

    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLocal8Bit();
    WriteLog(QStringLiteral("%s(%d) : %s %08x"), kSourceFileName, kCountFailureLine, now.constData(), 0u);
    WriteLog(QStringLiteral(""));
    return 1;
}
