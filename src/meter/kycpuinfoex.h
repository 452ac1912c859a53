// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#ifndef KYCPUINFOEX_H
#define KYCPUINFOEX_H

#include <QQueue>

#include "kycpuusage_export.h"

class KyMacCpuStatus;

// Turns the sampler's records into busy fractions and a total percentage,
// and caches the processor count for the whole process.
class KYCPUUSAGE_EXPORT CKyCpuInfoEx
{
public:
    CKyCpuInfoEx();
    ~CKyCpuInfoEx();

    CKyCpuInfoEx(const CKyCpuInfoEx &) = delete;
    CKyCpuInfoEx &operator=(const CKyCpuInfoEx &) = delete;

    // Appends one busy fraction (0 to 1) per processor to cpuUsages and
    // returns 100 x their sum / the cached processor count.
    float GetCpuUsage(QQueue<float> &cpuUsages);

    // The processor count, never less than 1.
    static int GetCpuNumber();

private:
    KyMacCpuStatus *m_pCpuStatus;

public:
    // 0 until the first successful count query, then that count.
    static int m_nCpuNumber;
};

#endif // KYCPUINFOEX_H
