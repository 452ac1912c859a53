// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The order of a refresh's queries, their URLs, and what each answer
// teaches the plan.
#include "kyfleetplan_p.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <utility>

#include "kyfleetparsejob_p.h"
#include "kyfleetsource.h"
#include "kylocale_p.h"

namespace kyfleet {

namespace {

// How far back a job counts as exposing the processor counters.
constexpr qint64 kJobsLookBackSeconds = 3600;

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

QUrl apiUrl(const QUrl &apiBase, const QString &endpoint, const QList<QPair<QString, QString>> &items)
{
    QUrl u = apiBase;
    u.setPath(apiBase.path() + endpoint);
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, QString::fromUtf8(QUrl::toPercentEncoding(item.second)));
    u.setQuery(query);
    return u;
}

bool optional(Step step)
{
    // The interval falls back, the top query reads the counters, the
    // history stays empty.
    return step == Step::Jobs || step == Step::Targets || step == Step::Rules || step == Step::History;
}

} // namespace

int QueryPlan::interval(int hostMs, bool exporter) const
{
    if (hostMs > 0)
        return hostMs;
    if (exporter || scrapeMs <= 0)
        return exporter ? 1000 : int(kFallbackScrapeMs);
    return int(std::min<std::int64_t>(scrapeMs, INT_MAX));
}

FleetQuery QueryPlan::fleetQuery(const std::vector<Matcher> &selector, const std::string &label) const
{
    FleetQuery query;
    query.selector = selector;
    query.label = label;
    query.windowSeconds = rateWindowSeconds(scrapeMs > 0 ? scrapeMs : kFallbackScrapeMs);
    return query;
}

Step QueryPlan::first(bool exporter, int relearnMs)
{
    if (exporter)
        return Step::Exporter;
    if (scrapeKnown && learned.isValid() && learned.elapsed() >= relearnMs)
        scrapeKnown = false;
    return scrapeKnown ? (topMode ? Step::Top : Step::PerCpu) : Step::Jobs;
}

QUrl QueryPlan::urlOf(Step &step, const QUrl &apiBase, const FleetQuery &fleet, int maxRows, int intervalMs,
                      int historyLength)
{
    switch (step) {
    case Step::Exporter: return apiBase;
    case Step::Jobs:
        return apiUrl(apiBase, QStringLiteral("label/job/values"),
                      {{QStringLiteral("match[]"), text(cpuSeries(fleet))},
                       {QStringLiteral("start"),
                        QString::number(QDateTime::currentMSecsSinceEpoch() / 1000 - kJobsLookBackSeconds)}});
    case Step::Targets:
        rulesKnown = false;
        return apiUrl(apiBase, QStringLiteral("targets"), {{QStringLiteral("state"), QStringLiteral("active")}});
    case Step::Top:
        if (!std::exchange(m_topWithoutProbe, false) && !rulesKnown) {
            step = Step::Rules;
            return urlOf(step, apiBase, fleet, maxRows, intervalMs, historyLength);
        }
        return apiUrl(apiBase, QStringLiteral("query"),
                      {{QStringLiteral("query"), text(topQuery(fleet, maxRows, recorded.name))}});
    case Step::Rules:
        return apiUrl(apiBase, QStringLiteral("query"), {{QStringLiteral("query"), text(recordedProbeQuery(fleet))}});
    case Step::PerCpu:
        return apiUrl(apiBase, QStringLiteral("query"),
                      {{QStringLiteral("query"), text(perCpuQuery(fleet, topMode ? topRows : std::vector<std::string>()))}});
    case Step::History: break;
    }
    const qint64 every = qMax(1, intervalMs / 1000);
    const qint64 end = QDateTime::currentMSecsSinceEpoch() / 1000;
    const qint64 start = end - every * (historyLength - 1);
    historyStart = double(start);
    historyStep = double(every);
    historyAsked = historyLength;
    return apiUrl(apiBase, QStringLiteral("query_range"),
                  {{QStringLiteral("query"), text(perCpuQuery(fleet, pendingHistory))},
                   {QStringLiteral("start"), QString::number(start)},
                   {QStringLiteral("end"), QString::number(end)},
                   {QStringLiteral("step"), QString::number(every)}});
}

Action QueryPlan::skip(Step step, bool askAgain)
{
    switch (step) {
    case Step::Jobs:
        // Every target the selector passes counts, as on a server that runs
        // nothing but node_exporters.
        cpuJobs.clear();
        return ask(Step::Targets);
    case Step::Targets:
        scrapeKnown = !askAgain;
        learned.start();
        // A server that told before and will not now still scrapes so.
        if (scrapeMs <= 0)
            scrapeMs = kFallbackScrapeMs;
        return ask(topMode ? Step::Top : Step::PerCpu);
    case Step::Rules:
        // This refresh reads the counters. Unanswered, the probe is sent
        // again before the next top query; refused, once the targets are
        // learned again.
        recorded = RecordedBusy();
        rulesKnown = !askAgain;
        m_topWithoutProbe = askAgain;
        return ask(Step::Top);
    default:
        // The rows waiting for their past take the present from now on.
        pendingHistory.clear();
        return Action();
    }
}

Action QueryPlan::broken(Step step, const QString &why, bool overrun)
{
    if (step == Step::History || step == Step::Rules)
        return skip(step, true);
    return fail(why, overrun);
}

Action QueryPlan::tooLarge(Step step, qint64 maxBody)
{
    if (optional(step))
        return skip(step);
    //: Why a fleet meter shows no data: the server's answer was too big; %1 is a number.
    return fail(KyFleetSource::tr("answer larger than %1 bytes").arg(kyi18n::numberLocale().toString(qlonglong(maxBody))),
                true);
}

Action QueryPlan::answered(ParseJob &job, int maxRows, const FleetQuery &fleet)
{
    const ParseResult &result = job.result;
    if (job.tooLarge)
        return tooLarge(job.step, job.maxBody);
    if (job.step == Step::Jobs && job.code == 200 && result.ok) {
        cpuJobs = std::move(job.jobs);
        // No processor counters yet: a server that has just started. Its
        // targets are asked again at the next refresh.
        return cpuJobs.empty() ? skip(Step::Targets, true) : ask(Step::Targets);
    }
    if (job.step == Step::Targets) {
        // The fleet's targets say whether its machines fit the rows, so a
        // large fleet is never asked for all its processors at once.
        if (job.code == 200 && job.targets > 0)
            topMode = job.targets > maxRows;
        const std::int64_t told = result.ok ? job.scrapeMs : 0;
        // An answer without targets may be one that has none yet.
        if (!told)
            return skip(Step::Targets, !result.serverError && job.code == 200);
        scrapeTold = told;
        scrapeMs = boundedScrapeMs(told);
        scrapeKnown = true;
        learned.start();
        return ask(topMode ? Step::Top : Step::PerCpu);
    }
    if ((job.code != 200 || !result.ok) && optional(job.step))
        return skip(job.step);
    if (job.code != 200) {
        // Prometheus explains its refusals in a JSON body.
        QString why = QStringLiteral("HTTP %1 %2").arg(job.code).arg(job.reason);
        if (job.step != Step::Exporter && result.serverError)
            why += QStringLiteral(", ") + text(result.error);
        // A query over the server's own limits (series or samples it may
        // touch) comes back 422: as much too large as one out of time.
        return fail(why.trimmed(), job.code == 422 && (job.step == Step::PerCpu || job.step == Step::Top));
    }
    if (!result.ok)
        return fail(text(result.error));
    switch (job.step) {
    case Step::Rules: {
        std::vector<std::pair<std::string, double>> counts;
        for (const Sample &s : job.samples)
            counts.emplace_back(s.machine, s.value);
        recorded = pickRecorded(fleet, counts);
        rulesKnown = true;
        return ask(Step::Top);
    }
    case Step::Top:
        topRows = std::move(job.topRows);
        topSize = job.topSize;
        topMisses = 0;
        // Recorded series that stopped: the next top query looks again.
        if (!recorded.name.empty() && topSize <= 0)
            rulesKnown = false;
        if (topSize <= maxRows) {
            topMode = false; // all of them fit: one query from now on
            topRows.clear();
        }
        return ask(Step::PerCpu);
    case Step::PerCpu:
        job.fractions.fleetSize = topMode ? topSize : -1;
        if (!topMode && std::int64_t(job.fractions.machines.size()) > maxRows)
            topMode = true; // the server chooses from the next refresh on
        return Action{Action::Kind::Take, job.step, QString(), false};
    case Step::Exporter: return Action{Action::Kind::Take, job.step, QString(), false};
    case Step::History: return Action{Action::Kind::History, job.step, QString(), false};
    case Step::Jobs:
    case Step::Targets: break;
    }
    return Action();
}

QString QueryPlan::failed(Step step, const QString &why, bool overrun, const FleetQuery &fleet)
{
    // A fleet whose processors cannot all come within the interval is too
    // large to send whole: the server chooses the rows from now on.
    if (step == Step::PerCpu && !topMode && overrun)
        topMode = true;
    if (step == Step::Top && overrun && ++topMisses >= 2 && recorded.name.empty())
        //: Appended to a fleet meter's status when the server keeps taking too long; %1 is what went wrong, %2 the name of a recorded series.
        return KyFleetSource::tr("%1; the server reads every processor's counters to choose the busiest machines: "
                                 "recording %2 (the rules in kycpuusage.rules.yml) would let it answer in time")
            .arg(why, text(ownRecordName(fleet.windowSeconds)));
    return why;
}

} // namespace kyfleet
