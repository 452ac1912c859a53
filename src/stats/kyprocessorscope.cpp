// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processors this process may run on, from its status and the online list.
#include "kyprocessorscope_p.h"

#include <algorithm>
#include <new>
#include <utility>

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"
#include "kysyslayer_p.h"

namespace kysys {

namespace {

using Ranges = std::vector<std::pair<unsigned, unsigned>>;

// Appends each parsed range to out and fails if the text is malformed or a range ends at kMaxCpus
// or above. Ranges gathered before a failure stay in out, so a caller that carries on must clear
// it.
bool ranges(const std::string &list, Ranges &out)
{
    bool inBounds = true;
    const bool ok = kyproc::forEachCpuRange(list.data(), list.size(), [&](unsigned lo, unsigned hi) {
        inBounds = inBounds && hi < kMaxCpus;
        out.emplace_back(lo, hi);
    });
    return ok && inBounds;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool parseCpusAllowedList(const char *data, std::size_t len, std::string *value)
{
    const char *p = data;
    const char *b = nullptr;
    const char *e = nullptr;
    if (!kyproc::nextKeyLine(p, data + len, "Cpus_allowed_list:", &b, &e))
        return false;
    while (e > b && isBlank(e[-1]))
        --e;
    if (b == e)
        return false;
    value->assign(b, e);
    return true;
}

bool scopeProcessors(const std::string &allowed, const std::string &online, std::vector<unsigned> &out)
{
    out.clear();
    Ranges a, o;
    if (!ranges(allowed, a))
        return false;
    if (!ranges(online, o)) {
        // Drops whatever ranges were parsed before the failure; the single full range then lets
        // every allowed processor through.
        o.clear();
        o.emplace_back(0u, kMaxCpus - 1);
    }
    // Both lists ascend without overlaps: one pass over the two.
    std::size_t i = 0, j = 0;
    // With allowed 0-3,8 and online 0-1,3-8 the passes give 0 and 1, then 3, then 8.
    while (i < a.size() && j < o.size()) {
        const unsigned lo = std::max(a[i].first, o[j].first);
        const unsigned hi = std::min(a[i].second, o[j].second);
        for (unsigned c = lo; c <= hi && lo <= hi; ++c)
            out.push_back(c);
        // The range that ends first can meet nothing further in the other list, so only that side
        // advances.
        if (a[i].second < o[j].second)
            ++i;
        else
            ++j;
    }
    // Lists with no processor in common still succeed, leaving out empty.
    return true;
}

bool readProcessorScope(std::vector<unsigned> &out)
{
    out.clear();
    try {
        std::string status, allowed, online;
        if (!readKernelFile(Root::Proc, "self/status", status)
            || !parseCpusAllowedList(status.data(), status.size(), &allowed))
            return false;
        // Unlike the status file, an unreadable online list is no failure: scopeProcessors falls
        // back to the allowed list.
        if (!readKernelFile(Root::Sys, "devices/system/cpu/online", online))
            online.clear();
        return scopeProcessors(allowed, online, out);
    } catch (const std::bad_alloc &) {
        // Memory may run out midway through filling out, so the partial result is dropped.
        out.clear();
        return false;
    }
}

} // namespace kysys
