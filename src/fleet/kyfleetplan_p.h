// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The plan of a refresh's queries to a Prometheus server: which queries it
// asks and in which order (the jobs and targets that give the scrape
// interval and the fleet's size, the probe for recorded series, the top
// query, the per-processor query, the history of rows new to the view),
// where each is sent, and what each answer changes in the plan. Internal:
// not installed.
#ifndef KYFLEETPLAN_P_H
#define KYFLEETPLAN_P_H

#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

#include "kyfleetpromql_p.h"
#include "kyfleetrules_p.h"

namespace kyfleet {

struct ParseJob;

// What a request asks, in the order a refresh asks.
enum class Step {
    Exporter, // one node_exporter's /metrics
    Jobs,     // the jobs whose targets expose the processor counters
    Targets,  // the scrape interval and the fleet's size
    Rules,    // which recorded series the top query may read
    Top,      // the busiest machines and the fleet's size
    PerCpu,   // the shown machines' processors (all machines when they fit)
    History,  // the recent past of rows new to the view
};

// What the source does once a step's answer is in or was done without.
struct Action {
    enum class Kind {
        Ask,     // send step next
        Fail,    // the refresh failed: why
        Take,    // the refresh's rows came: the exporter's counters or the fractions
        History, // the past of the rows new to the view came
        Done,    // nothing more to ask: a history was done without
    } kind = Kind::Done;
    Step step = Step::Exporter;
    QString why;
    // Fail: the query ran out of time, or over the server's limits.
    bool overrun = false;
};

class QueryPlan
{
public:
    // Until the server tells, and from a server that will not.
    static constexpr std::int64_t kFallbackScrapeMs = 15000;

    // A new fleet: nothing is known of it.
    void reset() { *this = QueryPlan(); }

    // Milliseconds between refreshes: the host's when it set one (above
    // 0), a second for an exporter, else the scrape interval.
    int interval(int hostMs, bool exporter) const;
    // The queries' common part for the selector and the label naming
    // machines, over four scrape intervals.
    FleetQuery fleetQuery(const std::vector<Matcher> &selector, const std::string &label) const;

    // The step a refresh starts with. The targets are learned again once
    // relearnMs have passed since they last were.
    Step first(bool exporter, int relearnMs);
    // Whether a request of this step waits out refreshes, with the longer
    // timeout: one of a fleet whose server chooses the rows.
    bool waitsLong(Step step) const { return topMode && (step == Step::Top || step == Step::PerCpu); }
    // Where step is asked under a server's apiBase. A top query waits for
    // the probe for recorded series, which step then becomes.
    QUrl urlOf(Step &step, const QUrl &apiBase, const FleetQuery &fleet, int maxRows, int intervalMs,
               int historyLength);

    // Whether an answer with this status is read at all: an engine without
    // the targets or label API answers 404, and the refresh goes on.
    static bool reads(Step step, int code) { return code == 200 || (step != Step::Targets && step != Step::Jobs); }
    // The step went without an answer the refresh can do without; askAgain
    // when it may come next time (a server without targets yet, a probe
    // that did not come).
    Action skip(Step step, bool askAgain = false);
    // The request broke off on its way (why says how).
    Action broken(Step step, const QString &why, bool overrun);
    // The answer was larger than maxBody bytes.
    Action tooLarge(Step step, qint64 maxBody);
    // The step's answer, read, with at most maxRows rows.
    Action answered(ParseJob &job, int maxRows, const FleetQuery &fleet);
    // The refresh failed at step: what the status says of it, and top
    // mode started where the fleet is too large to be asked whole.
    QString failed(Step step, const QString &why, bool overrun, const FleetQuery &fleet);

    // The scrape interval, within bounds (0 until known), and as the
    // server told it.
    std::int64_t scrapeMs = 0;
    std::int64_t scrapeTold = 0;
    // The jobs whose targets expose the processor counters; empty when the
    // server would not say.
    std::vector<std::string> cpuJobs;
    // Whether to stop asking: the server told, or refused the question. A
    // server that lists no target yet (it discovers them a few seconds after
    // it starts) is asked again at the next refresh.
    bool scrapeKnown = false;
    QElapsedTimer learned;
    bool topMode = false; // the fleet outgrew the rows: the server chooses them
    // Whether the server was asked which recorded series it has, since the
    // source or its targets were last learned, and which the top query reads
    // (no name: the counters).
    bool rulesKnown = false;
    RecordedBusy recorded;
    int topMisses = 0; // top queries in a row that ran out of time
    std::vector<std::string> topRows;
    std::int64_t topSize = -1;
    std::vector<std::string> pendingHistory; // rows waiting for their past
    // The times the history on its way was asked for.
    double historyStart = 0, historyStep = 1;
    int historyAsked = 0;

private:
    static Action ask(Step step) { return Action{Action::Kind::Ask, step, QString(), false}; }
    static Action fail(const QString &why, bool overrun = false) { return Action{Action::Kind::Fail, Step::Exporter, why, overrun}; }

    // One top query goes without the probe, which did not come.
    bool m_topWithoutProbe = false;
};

} // namespace kyfleet

#endif // KYFLEETPLAN_P_H
