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
    // returns their mean over the processors that ran in the interval, in
    // percent (0 to 100; 0 when none did). A processor with no ticks at all
    // was offline: it gets a fraction of 0 and does not count.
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
