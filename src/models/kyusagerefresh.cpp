// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One refresh of the meter's figures (see the header).
#include "kyusagerefresh_p.h"

#include <cstddef>
#include <vector>

#include "kycpuinfoex.h"
#include "kycpuinfoex_p.h"
#include "kyusagemath_p.h"
#include "kyusagetexts_p.h"

namespace kymodel {

int refreshUsage(CKyCpuInfoEx &aggregator, QQueue<float> &fractions, QVector<UsageRow> &rows, UsageTotal &total)
{
    fractions.clear();
    total.percent = aggregator.GetCpuUsage(fractions);
    total.text = totalText(total.percent);

    // Whether each processor was online is the sampler's to say.
    static const std::vector<kyusage::Split> kNoSplits;
    const std::vector<kyusage::Split> *last = kymodel::lastSplits(&aggregator);
    const std::vector<kyusage::Split> &splits = last ? *last : kNoSplits;

    const int fed = qMin(int(rows.size()), int(fractions.size()));
    for (int i = 0; i < fed; ++i) {
        const std::size_t k = std::size_t(i);
        UsageRow &r = rows[i];
        r.cpu = i;
        r.busy = fractions.at(i);
        if (k < splits.size()) {
            r.online = splits[k].online;
            r.user = splits[k].user;
            r.system = splits[k].system;
            r.nice = splits[k].nice;
        } else {
            r.online = true;
            r.user = r.system = r.nice = 0;
        }
    }
    // A row this refresh did not feed says nothing live of its processor.
    for (int i = fed; i < rows.size(); ++i)
        rows[i] = UsageRow{i, false, 0, 0, 0, 0};
    return fed;
}

void scopeTotal(const QVector<UsageRow> &rows, const QVector<int> &shown, int fed, UsageTotal &total)
{
    std::vector<float> fractions;
    std::vector<kyusage::Split> splits;
    for (int i : shown) {
        if (i >= fed)
            break; // shown ascends
        fractions.push_back(rows.at(i).busy);
        kyusage::Split split;
        split.online = rows.at(i).online;
        splits.push_back(split);
    }
    total.percent = meanOverRan(fractions.data(), int(fractions.size()), splits);
    total.text = totalText(total.percent);
}

} // namespace kymodel

namespace kymodel {

bool quotaLookDue(bool limited, bool looked, std::uint64_t lookedNs, std::uint64_t nowNs)
{
    return limited || !looked || nowNs < lookedNs || nowNs - lookedNs >= kQuotaLookAgainNs;
}

} // namespace kymodel
