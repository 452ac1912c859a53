// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's data: the source's settings, a refresh run through its plan,
// the transport and the parse job, and what each answer leaves the views:
// the rows shown, the status, the samples for their cells.
#include "kyfleetsource.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "kyfleetmodel_p.h"
#include "kyfleetparse_p.h"
#include "kyfleetparsejob_p.h"
#include "kyfleetplan_p.h"
#include "kyfleetpromql_p.h"
#include "kyfleetrowsmodel_p.h"
#include "kyfleettransport_p.h"
#include "kylocale_p.h"
#include "kyusagetexts_p.h"

using kyfleet::Action;
using kyfleet::Step;

class KyFleetSource::Private
{
public:
    explicit Private(KyFleetSource *owner) : q(owner), parser(owner) {}

    KyFleetSource *q;
    kyfleet::Transport *transport = nullptr;
    kyfleet::Parser parser;
    kyfleet::QueryPlan plan;
    Step replyStep = Step::Exporter; // of the request sent last
    QTimer *timer = nullptr;
    QElapsedTimer clock;

    QUrl url;        // as given, without user information
    QUrl apiBase;    // the server's /api/v1/, or the exporter's page
    QString shownUrl; // for status texts
    bool exporter = false;
    std::string exporterLabel;

    // What the fleet is, and what stops anything being sent.
    QString selectorText;
    std::vector<kyfleet::Matcher> selector;
    QString labelName = QStringLiteral("instance");
    // Why nothing is sent; all empty when the source may be asked.
    QString urlRefusal, selectorRefusal, labelRefusal;

    int hostInterval = 0; // set by the host; 0: follow the scrape interval
    int relearnMs = 600000;
    bool refreshDue = false; // the timer fired while a history was on its way

    int maxRows = 16;
    int historyLength = 41;
    QString status;
    bool lastOk = false;

    kyfleet::FleetReading reading;
    kyfleet::FractionReading fractions;
    kyfleet::FleetModel model;
    std::set<std::string> shown; // the rows views draw
    int hidden = 0;
    KyFleetRowsModel *rows = nullptr; // the same rows, for views

    int interval() const { return plan.interval(hostInterval, exporter); }
    kyfleet::FleetQuery fleetQuery() const { return plan.fleetQuery(selector, labelName.toStdString()); }
    static QString text(const std::string &s) { return QString::fromStdString(s); }

    void setStatus(const QString &text)
    {
        if (text == status)
            return;
        status = text;
        Q_EMIT q->statusChanged(text);
    }

    // Lets the request or the parse on its way go, with no answer.
    void stop()
    {
        transport->abandon();
        parser.drop();
    }

    // Sends the given step of a refresh.
    void ask(Step step)
    {
        // A slot of answered() or statusChanged() may have asked already:
        // whatever it started gives way, so one request is ever outstanding.
        stop();
        const QUrl target = plan.urlOf(step, apiBase, fleetQuery(), maxRows, interval(), historyLength);
        replyStep = step;
        const int timeout = plan.waitsLong(step) ? kyfleet::topTimeoutFor(interval()) : kyfleet::transferTimeoutFor(interval());
        transport->get(target, exporter ? QByteArray("text/plain;version=0.0.4") : QByteArray("application/json"), timeout,
                       [this](kyfleet::Response &response) { received(response); });
    }

    void received(kyfleet::Response &response)
    {
        const Step step = replyStep;
        switch (response.kind) {
        case kyfleet::Response::Kind::Connection: run(plan.broken(step, response.reason, response.overrun)); return;
        case kyfleet::Response::Kind::TooLarge: run(plan.tooLarge(step, transport->maxBodySize())); return;
        case kyfleet::Response::Kind::Http: break;
        }
        if (!kyfleet::QueryPlan::reads(step, response.code)) {
            run(plan.skip(step));
            return;
        }
        auto job = std::make_shared<kyfleet::ParseJob>();
        job->step = step;
        job->body = std::move(response.body);
        job->encoding = response.encoding;
        job->maxBody = transport->maxBodySize();
        job->label = exporter ? exporterLabel : labelName.toStdString();
        job->selector = selector;
        job->jobs = plan.cpuJobs;
        job->historyStart = plan.historyStart;
        job->historyStep = plan.historyStep;
        job->historyPoints = plan.historyAsked;
        job->code = response.code;
        job->reason = response.reason;
        if (step == Step::Exporter)
            std::swap(job->reading, reading); // lent out, with its allocations
        parser.start(job, [this](kyfleet::ParseJob &parsed) {
            if (parsed.step == Step::Exporter)
                std::swap(parsed.reading, reading);
            run(plan.answered(parsed, maxRows, fleetQuery()), &parsed);
        });
    }

    // Does what the plan says an answer calls for.
    void run(const Action &action, kyfleet::ParseJob *job = nullptr)
    {
        // Learning the targets may have changed the scrape interval.
        if (timer->isActive() && timer->interval() != interval())
            timer->start(interval());
        switch (action.kind) {
        case Action::Kind::Ask: ask(action.step); return;
        case Action::Kind::Fail: fail(action.why, action.overrun); return;
        case Action::Kind::Take:
            if (action.step == Step::Exporter) {
                model.apply(reading, clock.elapsed());
            } else {
                std::swap(fractions, job->fractions);
                model.apply(fractions, clock.elapsed());
            }
            taken(job->notes);
            if (!plan.pendingHistory.empty())
                ask(Step::History);
            return;
        case Action::Kind::History:
            fillHistory(job->histories, job->historyPoints);
            return;
        case Action::Kind::Done: historyDone(); return;
        }
    }

    // A refresh that came due while a history was on its way runs now, so
    // the columns stay in time order.
    void historyDone()
    {
        if (!refreshDue)
            return;
        refreshDue = false;
        q->refresh();
    }

    // A good answer is in: the rows show it, the status says so.
    void taken(const kyfleet::AnswerNotes &notes)
    {
        lastOk = true;
        const std::int64_t n = model.fleetSize();
        QString text;
        if (!exporter && n == 0)
            //: A fleet meter's status before the server has any data; %1 is the source URL.
            text = KyFleetSource::tr("%1: no data yet").arg(shownUrl);
        // English has its own text for one; the other languages' plural
        // forms all come from the second.
        else if (n == 1)
            //: A fleet meter's status; %1 is the source URL, then how many machines it reports.
            text = KyFleetSource::tr("%1: 1 machine").arg(shownUrl);
        else
            //: A fleet meter's status; %1 is the source URL, %Ln how many machines it reports.
            text = KyFleetSource::tr("%1: %Ln machines", nullptr, int(std::min<std::int64_t>(n, INT_MAX))).arg(shownUrl);
        if (!exporter) {
            const std::int64_t every = plan.scrapeMs > 0 ? plan.scrapeMs : kyfleet::QueryPlan::kFallbackScrapeMs;
            const QString seconds = kyi18n::numberLocale().toString(double(every) / 1000.0);
            if (plan.scrapeTold > 0 && plan.scrapeTold < every)
                //: Appended to a fleet meter's status when the server claims to collect data faster than the meter refreshes; %1 is the status so far, %2 the meter's refresh in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s or more often").arg(text, seconds);
            else if (plan.scrapeTold > every)
                //: Appended to a fleet meter's status when the server claims to collect data more rarely than the meter refreshes; %1 is the status so far, %2 the meter's refresh in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s or less often").arg(text, seconds);
            else
                //: Appended to a fleet meter's status; %1 is the status so far, %2 how often the server collects data, in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s").arg(text, seconds);
        }
        if (plan.topMode && !plan.recorded.name.empty())
            text = recordedNote(text);
        if (!notes.warnings.empty())
            //: A fleet meter's status; %1 is the status so far, %2 a warning from the server, left as the server wrote it.
            text = KyFleetSource::tr("%1 (the server warns: %2)").arg(text, Private::text(notes.warnings.front()));
        setStatus(text);
        syncRows();
        Q_EMIT q->answered(true);
    }

    // Says which recorded series chose the rows, and how its busy differs.
    QString recordedNote(const QString &sofar) const
    {
        const QString name = text(plan.recorded.name);
        switch (plan.recorded.differs) {
        case kyfleet::RecordedBusy::Differs::StealIdle:
            //: Appended to a fleet meter's status; %1 is the status so far, %2 the name of a recorded series.
            return KyFleetSource::tr("%1; busiest by %2, which counts steal time as idle").arg(sofar, name);
        case kyfleet::RecordedBusy::Differs::IowaitBusy:
            //: Appended to a fleet meter's status; %1 is the status so far, %2 the name of a recorded series.
            return KyFleetSource::tr("%1; busiest by %2, which counts iowait as busy").arg(sofar, name);
        case kyfleet::RecordedBusy::Differs::Not: break;
        }
        //: Appended to a fleet meter's status; %1 is the status so far, %2 the name of a recorded series.
        return KyFleetSource::tr("%1; busiest by %2").arg(sofar, name);
    }

    void fillHistory(const std::map<std::string, std::map<int, std::vector<float>>> &histories, int points)
    {
        const std::vector<std::string> labels = std::move(plan.pendingHistory);
        plan.pendingHistory.clear();
        const std::map<int, std::vector<float>> none;
        Fed fed;
        for (const std::string &label : labels) {
            const kyfleet::Machine *m = model.find(label);
            if (!m || !shown.count(label))
                continue;
            const auto machine = histories.find(label);
            const std::map<int, std::vector<float>> &cells = machine == histories.end() ? none : machine->second;
            QVector<QVector<float>> &samples = fed[label];
            for (unsigned id : m->ids) {
                const auto found = cells.find(int(id));
                samples.append(found == cells.end() ? QVector<float>(points, 0.0f)
                                                    : QVector<float>(found->second.begin(), found->second.end()));
            }
        }
        updateRows(fed);
        for (const auto &entry : fed)
            Q_EMIT q->cellsFed(QString::fromStdString(entry.first), entry.second);
        historyDone();
    }

    void fail(const QString &why, bool overrun)
    {
        const QString said = plan.failed(replyStep, why, overrun, fleetQuery());
        lastOk = false;
        model.markAllUnreachable();
        //: A fleet meter's status; %1 is the source URL, %2 what went wrong.
        setStatus(KyFleetSource::tr("%1: %2").arg(shownUrl, said));
        syncRows();
        Q_EMIT q->answered(false);
    }

    // Samples for the shown machines' cells, by label.
    using Fed = std::map<std::string, QVector<QVector<float>>>;

    // Decides the rows views show and tells them: which are laid out, then
    // what each answer adds to their cells.
    void syncRows(bool feedCells = true)
    {
        const std::vector<const kyfleet::Machine *> wanted = model.shown(maxRows);
        hidden = int(std::min<std::int64_t>(INT_MAX, model.fleetSize() - std::int64_t(wanted.size())));
        std::set<std::string> next;
        for (const kyfleet::Machine *m : wanted)
            next.insert(m->label);
        std::set<std::string> fresh;
        for (const std::string &label : next)
            if (!shown.count(label))
                fresh.insert(label);
        shown = std::move(next);
        // A server's new rows take their past and present from one range
        // query, so their columns come in time order.
        Fed fed;
        for (const kyfleet::Machine *m : wanted) {
            const bool waits = !exporter && feedCells && lastOk && fresh.count(m->label);
            if (waits)
                plan.pendingHistory.push_back(m->label);
            if (feedCells && !waits && m->reachable && m->measured && lastOk)
                fed[m->label] = samplesOf(*m);
        }
        updateRows(fed);
        Q_EMIT q->rowsChanged();
        for (const auto &entry : fed)
            Q_EMIT q->cellsFed(QString::fromStdString(entry.first), entry.second);
    }

    // One sample a cell from the machine's last interval: 0 where the
    // processor did not run.
    static QVector<QVector<float>> samplesOf(const kyfleet::Machine &m)
    {
        QVector<QVector<float>> samples;
        for (std::size_t i = 0; i < m.ids.size(); ++i) {
            const bool ran = i < m.ran.size() && m.ran[i] && i < m.fractions.size();
            samples.append(QVector<float>{ran ? m.fractions[i] : 0.0f});
        }
        return samples;
    }

    // The rows model made the shown rows, with fed appended to their cells.
    void updateRows(Fed &fed)
    {
        std::vector<KyFleetRowsModel::Private::Row> next;
        next.reserve(shown.size());
        for (const std::string &label : shown) {
            const kyfleet::Machine *m = model.find(label);
            KyFleetRowsModel::Private::Row row;
            row.label = QString::fromStdString(label);
            row.total = totalTextOf(m);
            row.busy = m && m->measured ? m->total / 100.0f : -1.0f;
            row.reachable = m && m->reachable;
            const int n = m ? m->cpuCount() : 0;
            row.active.reserve(n);
            for (int i = 0; i < n; ++i)
                row.active.append(cellActive(*m, i));
            row.fractions = fractionsOf(m);
            const auto samples = fed.find(label);
            if (samples != fed.end())
                row.samples = samples->second;
            next.push_back(std::move(row));
        }
        rows->d->update(rows, std::move(next));
    }

    bool cellActive(const kyfleet::Machine &m, int cell) const
    {
        if (cell < 0 || cell >= m.cpuCount() || !m.reachable || !lastOk)
            return false;
        // A machine not measured yet has no interval to be idle in.
        if (!m.measured)
            return true;
        const std::size_t i = std::size_t(cell);
        return i < m.ran.size() && m.ran[i];
    }

    static QString totalTextOf(const kyfleet::Machine *m)
    {
        if (m && m->measured)
            return kymodel::totalText(m->total);
        return QStringLiteral("CPU:   --");
    }

    static QVector<float> fractionsOf(const kyfleet::Machine *m)
    {
        QVector<float> out;
        if (!m || !m->measured)
            return out;
        for (std::size_t i = 0; i < m->fractions.size(); ++i)
            out << (m->ran[i] ? m->fractions[i] : -1.0f);
        return out;
    }

    const kyfleet::Machine *shownMachine(const QString &label) const
    {
        const std::string key = label.toStdString();
        return shown.count(key) ? model.find(key) : nullptr;
    }

    void restart()
    {
        stop();
        clearRows();
        const std::int64_t vanish = model.vanishDelayMs();
        model = kyfleet::FleetModel();
        model.setVanishDelayMs(vanish);
        lastOk = false;
        plan.reset();
        refreshDue = false;
        if (url.isEmpty() && urlRefusal.isEmpty())
            return; // no source yet
        const QString refused = !urlRefusal.isEmpty() ? urlRefusal
                              : exporter               ? QString()
                              : !selectorRefusal.isEmpty() ? selectorRefusal
                                                           : labelRefusal;
        if (!refused.isEmpty()) {
            timer->stop();
            setStatus(shownUrl + QStringLiteral(": ") + refused);
            return;
        }
        setStatus(shownUrl + QStringLiteral(": ") + KyFleetSource::tr("waiting for the first answer"));
        timer->start(interval());
        q->refresh();
    }

    bool refused() const
    {
        return apiBase.isEmpty() || (!exporter && (!selectorRefusal.isEmpty() || !labelRefusal.isEmpty()));
    }

    void clearRows()
    {
        shown.clear();
        hidden = 0;
        Fed none;
        updateRows(none);
        Q_EMIT q->rowsChanged();
    }
};

KyFleetSource::KyFleetSource(QObject *parent) : QObject(parent), d(new Private(this))
{
    d->clock.start();
    d->transport = new kyfleet::Transport(this);
    d->rows = new KyFleetRowsModel(this);
    d->timer = new QTimer(this);
    connect(d->timer, &QTimer::timeout, this, &KyFleetSource::refresh);
}

KyFleetSource::~KyFleetSource()
{
    // Nothing outstanding tells anybody any more.
    d->parser.drop();
    delete d->transport;
    d->transport = nullptr;
}

void KyFleetSource::setSource(const QUrl &url)
{
    d->url = url.adjusted(QUrl::RemoveUserInfo);
    d->shownUrl = d->url.toDisplayString();
    d->urlRefusal.clear();
    const QString scheme = d->url.scheme().toLower();
    if (!d->url.isValid() || d->url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        d->apiBase = QUrl();
        //: Why a fleet meter does not use the source it was given.
        d->urlRefusal = tr("not an http or https URL");
        d->restart();
        return;
    }
    QString path = d->url.path();
    d->exporter = path.endsWith(QLatin1String("/metrics"));
    d->apiBase = d->url;
    if (d->exporter) {
        d->exporterLabel = d->url.authority().toStdString();
    } else {
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.endsWith(QLatin1String("/api/v1/query")))
            path.chop(int(qstrlen("query")));
        else
            path += QStringLiteral("/api/v1/");
        d->apiBase.setPath(path);
        d->apiBase.setQuery(QString());
    }
    d->restart();
}

void KyFleetSource::setSelector(const QString &matchers)
{
    d->selectorText = matchers;
    std::string why;
    if (kyfleet::parseSelector(matchers.toStdString(), d->selector, why))
        d->selectorRefusal.clear();
    else
        d->selectorRefusal = tr("selector refused: %1").arg(QString::fromStdString(why));
    d->restart();
}

QString KyFleetSource::selector() const
{
    return d->selectorText;
}

void KyFleetSource::setLabelName(const QString &name)
{
    d->labelName = name;
    // The queries sum by the label and cpu, over every mode: a machine
    // named by either of those would be no machine.
    if (kyfleet::isLabelName(name.toStdString()) && name != QLatin1String("cpu") && name != QLatin1String("mode"))
        d->labelRefusal.clear();
    else
        d->labelRefusal = tr("label name refused: %1").arg(name);
    d->restart();
}

QString KyFleetSource::labelName() const
{
    return d->labelName;
}

QUrl KyFleetSource::source() const
{
    return d->url;
}

void KyFleetSource::setBearerToken(const QString &token)
{
    if (!d->transport->setBearerToken(token))
        refresh();
}

void KyFleetSource::setBearerTokenFile(const QString &path)
{
    if (path.isEmpty()) {
        clearCredentials();
        return;
    }
    if (!d->transport->setBearerTokenFile(path))
        refresh();
}

void KyFleetSource::setBasicAuth(const QString &user, const QString &password)
{
    if (!d->transport->setBasicAuth(user, password))
        refresh();
}

void KyFleetSource::clearCredentials()
{
    d->transport->clearCredentials();
}

void KyFleetSource::setInterval(int ms)
{
    d->hostInterval = qMax(100, ms);
    if (d->timer->isActive())
        d->timer->start(d->interval());
}

int KyFleetSource::interval() const
{
    return d->interval();
}

void KyFleetSource::setMaxRows(int rows)
{
    d->maxRows = qMax(1, rows);
    d->syncRows(false);
}

int KyFleetSource::maxRows() const
{
    return d->maxRows;
}

void KyFleetSource::setHistoryLength(int samples)
{
    d->historyLength = qBound(2, samples, 1001);
    d->rows->d->historyLength = d->historyLength;
}

int KyFleetSource::historyLength() const
{
    return d->historyLength;
}

void KyFleetSource::setMaxBodySize(qint64 bytes)
{
    d->transport->setMaxBodySize(bytes);
}

qint64 KyFleetSource::maxBodySize() const
{
    return d->transport->maxBodySize();
}

void KyFleetSource::setVanishDelay(int ms)
{
    d->model.setVanishDelayMs(qMax(0, ms));
}

int KyFleetSource::vanishDelay() const
{
    return int(d->model.vanishDelayMs());
}

QString KyFleetSource::statusText() const
{
    return d->status;
}

bool KyFleetSource::lastAnswerOk() const
{
    return d->lastOk;
}

int KyFleetSource::machineCount() const
{
    return int(std::min<std::int64_t>(INT_MAX, d->model.fleetSize()));
}

int KyFleetSource::hiddenCount() const
{
    return d->hidden;
}

QStringList KyFleetSource::shownMachines() const
{
    QStringList out;
    for (const std::string &label : d->shown)
        out << QString::fromStdString(label);
    return out;
}

QString KyFleetSource::hiddenText() const
{
    if (d->hidden == 1)
        //: Below a fleet meter that shows only some machines.
        return tr("1 more machine is hidden; the busiest are shown");
    if (d->hidden > 1)
        //: Below a fleet meter that shows only some machines; %Ln is how many it leaves out.
        return tr("%Ln more machines are hidden; the busiest are shown", nullptr, d->hidden);
    return QString();
}

int KyFleetSource::cellCount(const QString &label) const
{
    const kyfleet::Machine *m = d->shownMachine(label);
    return m ? m->cpuCount() : 0;
}

bool KyFleetSource::isReachable(const QString &label) const
{
    const kyfleet::Machine *m = d->shownMachine(label);
    return m && m->reachable;
}

bool KyFleetSource::isCellActive(const QString &label, int cell) const
{
    const kyfleet::Machine *m = d->shownMachine(label);
    return m && d->cellActive(*m, cell);
}

QString KyFleetSource::totalText(const QString &label) const
{
    return Private::totalTextOf(d->shownMachine(label));
}

QVector<float> KyFleetSource::machineFractions(const QString &label) const
{
    return Private::fractionsOf(d->model.find(label.toStdString()));
}

float KyFleetSource::machineTotal(const QString &label) const
{
    const kyfleet::Machine *m = d->model.find(label.toStdString());
    return m && m->measured ? m->total : -1.0f;
}

KyFleetRowsModel *KyFleetSource::rows() const
{
    return d->rows;
}

void KyFleetSource::refresh()
{
    if (d->refused())
        return;
    const QString refusal = d->transport->refusal();
    if (!refusal.isEmpty()) {
        d->stop();
        d->fail(refusal, false);
        return;
    }
    if (d->transport->busy() && d->plan.waitsLong(d->replyStep))
        return; // on its way still, within its own timeout
    const bool busy = d->transport->busy() || d->parser.busy();
    if (busy && d->replyStep == Step::History) {
        // The rows have their present; their past comes first, within the
        // transfer timeout, then this refresh.
        d->refreshDue = true;
        return;
    }
    if (busy) {
        // An answer still on its way at the next refresh is as much out of
        // time as one past the transfer timeout (a loaded machine may run
        // this timer first); one still being read waits on our own pool.
        const bool overrun = d->transport->busy();
        d->stop();
        //: Why a fleet meter shows no data; %1 is a time in milliseconds.
        d->fail(tr("no complete answer within %1 ms").arg(kyi18n::numberLocale().toString(d->interval())), overrun);
    }
    d->ask(d->plan.first(d->exporter, d->relearnMs));
}

void KyFleetSource::setRelearnInterval(int ms)
{
    d->relearnMs = qMax(1, ms);
}

int KyFleetSource::relearnInterval() const
{
    return d->relearnMs;
}
