// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The usage aggregator CKyCpuInfoEx and the processor count.
#ifndef KYCPUINFOEX_H
#define KYCPUINFOEX_H

#include <QQueue>

#include <memory>

#include "kycpuusage_export.h"

class KyMacCpuStatus;
struct CKyCpuInfoExPrivate;

/// Turns the sampler's records into busy fractions and a total percentage,
/// and caches the processor count for the whole process.
///
/// It owns one KyMacCpuStatus, created with it (which takes the first
/// sample) and deleted with it. Not copyable.
///
/// Thread: one thread at a time per object; the panel uses it on the GUI
/// thread. The processor-count cache is shared by all objects and is not
/// synchronised.
class KYCPUUSAGE_EXPORT CKyCpuInfoEx
{
public:
    /// Fills the processor-count cache if it is empty, then creates the
    /// sampler, which takes the first sample.
    CKyCpuInfoEx();
    /// Deletes the sampler.
    ~CKyCpuInfoEx();

    /// Not copyable: the object owns its sampler.
    CKyCpuInfoEx(const CKyCpuInfoEx &) = delete;
    /// Not copyable: the object owns its sampler.
    CKyCpuInfoEx &operator=(const CKyCpuInfoEx &) = delete;

    /// Samples every processor and appends one busy fraction per processor,
    /// 0 to 1, in processor order, to \a cpuUsages, after what it already
    /// holds. Returns the total usage in percent, 0 to 100: the mean of the
    /// fractions over the processors that ran in the interval (a processor
    /// with no ticks at all was offline: it gets a fraction of 0 and does
    /// not count; 0 when none ran). A failed sample appends nothing and
    /// returns 0.
    float GetCpuUsage(QQueue<float> &cpuUsages);

    /// The number of logical processors, never less than 1. The first
    /// successful query is cached in m_nCpuNumber for the process; when the
    /// query fails the answer is 1 and two log lines are written (WriteLog()).
    /// After KySetSystemRoots() the cache belongs to the old roots: the next
    /// call sets it to 0 and asks again.
    static int GetCpuNumber();

private:
    KyMacCpuStatus *m_pCpuStatus;

public:
    /// The cached processor count: 0 until the first successful count
    /// query, then that count. Setting it back to 0 (or any value below 1)
    /// makes the next GetCpuNumber() ask again.
    static int m_nCpuNumber;

private:
    std::unique_ptr<CKyCpuInfoExPrivate> d;
    friend struct CKyCpuInfoExPrivate;
};

#endif // KYCPUINFOEX_H
