// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One refresh of the meter's figures: a sample through the aggregator,
// turned into one row per processor and the total, by the rules every view
// shows.
#ifndef KYUSAGEREFRESH_P_H
#define KYUSAGEREFRESH_P_H

#include <QList>
#include <QQueue>
#include <QString>
#include <QVector>

#include <cstdint>

#include "kyusagemath_p.h"

class CKyCpuInfoEx;

namespace kymodel {

// What one processor's row says after a refresh.
struct UsageRow {
    int cpu = 0;         // kernel CPU number: the row's index
    bool online = true;  // false: no ticks in the interval, or not fed at all
    float busy = 0;      // busy fraction, 0 to 1
    double user = 0, system = 0, nice = 0; // shares of the interval, 0 to 1
};

struct UsageTotal {
    float percent = 0; // 0 to 100
    QString text;      // totalText(percent)
};

// Samples once through aggregator, into fractions (cleared first: it then
// holds what GetCpuUsage appended), and rewrites every row of rows, whose
// size the caller fixes (one per counted processor):
// - rows 0 .. fed-1 take their fraction and the sampler's split of the
//   interval; a processor with no ticks in the interval is offline, and
//   one without a split (none kept, or fewer than fractions) counts as
//   online with no split;
// - rows from fed on (processors the sample did not report, or all after a
//   failed sample) read offline with nothing busy.
// fed is min(rows, fractions appended). Returns fed and sets total.
int refreshUsage(CKyCpuInfoEx &aggregator, QQueue<float> &fractions, QVector<UsageRow> &rows, UsageTotal &total);

// The total over some rows alone (shown: indices into rows), by the rule
// of the whole machine's: the fed ones among them (below fed) with their
// busy fractions, over those of them that were online.
void scopeTotal(const QVector<UsageRow> &rows, const QVector<int> &shown, int fed, UsageTotal &total);

// The busy modes' shares of one interval (kyusage::busyModeShares) as a
// stacked bar takes them, one float each; none without a baseline.
inline QList<float> busyModeList(const kyusage::ModeShares &shares)
{
    double busy[kyusage::ModeCount - 1];
    const int n = kyusage::busyModeShares(shares, busy);
    QList<float> list;
    list.reserve(n);
    for (int m = 0; m < n; ++m)
        list.append(float(busy[m]));
    return list;
}

// How long a refresh waits before it looks again for a quota where the
// last look found none.
constexpr std::uint64_t kQuotaLookAgainNs = 60ull * 1000000000ull;

// Whether a refresh at nowNs (a monotonic clock) samples the quota: every
// time while one applies (limited), the first time (!looked), and where
// none applied, once kQuotaLookAgainNs have passed since lookedNs.
bool quotaLookDue(bool limited, bool looked, std::uint64_t lookedNs, std::uint64_t nowNs);

} // namespace kymodel

#endif // KYUSAGEREFRESH_P_H
