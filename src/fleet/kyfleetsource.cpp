// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's data: asks the source once per interval (a Prometheus server
// in up to four steps: the scrape interval, the rows, their processors, the
// history of rows new to the view), hands each answer to the parsers on the
// pool and the model, and tells views which rows to show and what to feed
// their cells.
#include "kyfleetsource.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include <climits>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kyfleetinflate_p.h"
#include "kyfleetjson_p.h"
#include "kyfleetlabel_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetparse_p.h"
#include "kyfleetpromql_p.h"
#include "kykernelfile_p.h"
#include "kyfleetrules_p.h"
#include "kylocale_p.h"
#include "kyusagetexts_p.h"

namespace {


// What a request asks a Prometheus server, in the order a refresh asks.
enum class Step {
    Exporter, // one node_exporter's /metrics
    Jobs,     // the jobs whose targets expose the processor counters
    Targets,  // the scrape interval
    Rules,    // which recorded series the top query may read
    Top,      // the busiest machines and the fleet's size
    PerCpu,   // the shown machines' processors (all machines when they fit)
    History,  // the recent past of rows new to the view
};

// One answer on its way through the parser, away from the GUI thread.
// Dropping it takes its body at once, even while it waits for a pool
// thread: mutex guards body and abandoned. Once a worker has taken the body
// it inflates and reads its own copy, which a drop never touches.
struct ParseJob {
    QMutex mutex;
    Step step = Step::Exporter;
    QByteArray body;
    bool abandoned = false;
    kyfleet::Encoding encoding = kyfleet::Encoding::Identity;
    qint64 maxBody = 0;
    bool tooLarge = false;
    std::string label; // the exporter's row, or the label naming machines
    std::vector<kyfleet::Matcher> selector;
    int code = 0;
    QString reason;
    kyfleet::FleetReading reading;
    std::vector<kyfleet::Sample> samples;
    // What the samples say, worked out here too: the GUI thread takes it in.
    std::vector<std::string> topRows;
    std::int64_t topSize = -1;
    kyfleet::FractionReading fractions;
    // A history answer's cells, by machine and processor, each sampled at
    // the times it was asked for (historyStart, then every historyStep).
    double historyStart = 0, historyStep = 1;
    int historyPoints = 0;
    std::map<std::string, std::map<int, std::vector<float>>> histories;
    kyfleet::AnswerNotes notes;
    std::int64_t scrapeMs = 0;
    std::int64_t targets = 0;
    std::vector<std::string> jobs; // asked for, or given to the targets
    kyfleet::ParseResult result;

    // Inflates and reads the body; false when the job was dropped first.
    bool run()
    {
        QByteArray raw;
        {
            QMutexLocker lock(&mutex);
            if (abandoned)
                return false;
            raw = std::move(body);
            body = QByteArray();
        }
        QByteArray text;
        const kyfleet::InflateResult inflated = kyfleet::inflateBody(raw, encoding, maxBody, text);
        raw = QByteArray();
        if (inflated == kyfleet::InflateResult::TooLarge)
            tooLarge = true;
        else if (inflated == kyfleet::InflateResult::Broken)
            result.error = encoding == kyfleet::Encoding::Unknown
                ? KyFleetSource::tr("answer in a content encoding that was not asked for").toStdString()
                : KyFleetSource::tr("answer's compressed body is broken").toStdString();
        else
            parse(text);
        return true;
    }

    void parse(const QByteArray &text)
    {
        const char *data = text.constData();
        const std::size_t size = std::size_t(text.size());
        switch (step) {
        case Step::Exporter: result = kyfleet::parseExpositionText(data, size, label, reading); break;
        case Step::Jobs: result.ok = kyfleet::parseLabelValues(text, jobs, result.error); break;
        case Step::Targets:
            result.ok = kyfleet::parseScrapeInterval(text, selector, scrapeMs, result.error, &targets, jobs);
            break;
        case Step::Rules: result = kyfleet::parseInstantVector(text, "__name__", samples, notes); break;
        case Step::Top:
            result = kyfleet::parseInstantVector(text, label, samples, notes);
            kyfleet::readTop(samples, topRows, topSize);
            break;
        case Step::PerCpu:
            result = kyfleet::parseInstantVector(text, label, samples, notes);
            kyfleet::readFractions(samples, fractions);
            break;
        case Step::History: {
            std::vector<kyfleet::RangeSeries> series;
            result = kyfleet::parseRangeMatrix(text, label, series, notes);
            for (const kyfleet::RangeSeries &s : series)
                histories[s.machine][s.cpu] = kyfleet::historyOf(&s, historyStart, historyStep, historyPoints);
            break;
        }
        }
    }
};

// Where workers post finished jobs: the widget while it lives, then nobody.
struct Relay {
    QMutex mutex;
    QObject *target = nullptr;
};

} // namespace

class KyFleetSource::Private
{
public:
    explicit Private(KyFleetSource *owner) : q(owner), relay(std::make_shared<Relay>()) { relay->target = owner; }

    KyFleetSource *q;
    QNetworkAccessManager *nam = nullptr;
    QPointer<QNetworkReply> reply;
    Step replyStep = Step::Exporter;
    int replyTimeout = 0; // the transfer timeout it was sent with
    std::shared_ptr<ParseJob> parsing;
    std::shared_ptr<Relay> relay;
    QByteArray received; // the body so far, as it came over the wire
    bool replyTooLarge = false;
    QTimer *timer = nullptr;
    QElapsedTimer clock;

    QUrl url;        // as given, without user information
    QUrl apiBase;    // the server's /api/v1/, or the exporter's page
    QString shownUrl; // for status texts
    bool exporter = false;
    std::string exporterLabel;
    QByteArray authorization;
    QString tokenFile; // read again when it is another file or changed
    struct FileStamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        timespec mtime{}, ctime{};
        bool operator==(const FileStamp &o) const
        {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
                && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
                && ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };
    static FileStamp stampOf(const struct stat &st)
    {
        FileStamp f;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.size = st.st_size;
        f.mtime = st.st_mtim;
        f.ctime = st.st_ctim;
        return f;
    }
    bool tokenStamped = false; // tokenStamp is the file the token was read from
    FileStamp tokenStamp;
    // Take the token as setBearerToken() does; false when it is refused.
    bool useToken(const QString &token);
    bool readTokenFile();
    QString credentialsRefused; // why nothing is asked until credentials change

    // What the fleet is, and what stops anything being sent.
    QString selectorText;
    std::vector<kyfleet::Matcher> selector;
    QString labelName = QStringLiteral("instance");
    // Why nothing is sent; all empty when the source may be asked.
    QString urlRefusal, selectorRefusal, labelRefusal;

    int hostInterval = 0; // set by the host; 0: follow the scrape interval
    std::int64_t scrapeMs = 0; // learned from the server, within bounds; 0: not yet
    std::int64_t scrapeTold = 0; // what the server said, before the bounds
    // The jobs whose targets expose the processor counters; empty when the
    // server would not say.
    std::vector<std::string> cpuJobs;
    // Whether to stop asking: the server told, or refused the question. A
    // server that lists no target yet (it discovers them a few seconds after
    // it starts) is asked again at the next refresh.
    bool scrapeKnown = false;
    // The targets API is asked again now and then: a fleet's scrape
    // interval and size change while it is watched.
    QElapsedTimer learned;
    int relearnMs = 600000;
    bool topMode = false; // the fleet outgrew the rows: the server chooses them
    // Whether the server was asked which recorded series it has, since the
    // source or its targets were last learned, and which the top query reads
    // (no name: the counters).
    bool rulesKnown = false;
    kyfleet::RecordedBusy recorded;
    int topMisses = 0; // top queries in a row that ran out of time
    std::vector<std::string> topRows;
    std::int64_t topSize = -1;
    std::vector<std::string> pendingHistory; // rows waiting for their past
    bool refreshDue = false; // the timer fired while a history was on its way
    bool overrun = false; // the failing request ran out of time or room

    int maxRows = 16;
    int historyLength = 41;
    qint64 maxBody = qint64(256) << 20;
    QString status;
    bool lastOk = false;

    kyfleet::FleetReading reading;
    kyfleet::FractionReading fractions;
    kyfleet::FleetModel model;
    std::set<std::string> shown; // the rows views draw
    int hidden = 0;

    static constexpr std::int64_t kFallbackScrapeMs = 15000;
    // How far back a job counts as exposing the processor counters.
    static constexpr qint64 kJobsLookBackSeconds = 3600;

    int interval() const
    {
        if (hostInterval > 0)
            return hostInterval;
        if (exporter || scrapeMs <= 0)
            return exporter ? 1000 : int(kFallbackScrapeMs);
        return int(std::min<std::int64_t>(scrapeMs, INT_MAX));
    }

    void setStatus(const QString &text)
    {
        if (text == status)
            return;
        status = text;
        Q_EMIT q->statusChanged(text);
    }

    void abandon()
    {
        if (!reply)
            return;
        QNetworkReply *r = reply;
        reply = nullptr;
        r->disconnect(q);
        r->abort();
        received = QByteArray();
        r->deleteLater();
    }

    // Whether a request of this step waits out refreshes: one of a fleet
    // whose server chooses the rows.
    bool waitsLong(Step step) const { return topMode && (step == Step::Top || step == Step::PerCpu); }
    int transferTimeout(Step step) const
    {
        return waitsLong(step) ? kyfleet::topTimeoutFor(interval()) : kyfleet::transferTimeoutFor(interval());
    }

    void failTooLarge()
    {
        overrun = true;
        //: Why a fleet meter shows no data: the server's answer was too big; %1 is a number.
        fail(KyFleetSource::tr("answer larger than %1 bytes").arg(kyi18n::numberLocale().toString(qlonglong(maxBody))));
    }

    kyfleet::FleetQuery fleetQuery() const
    {
        kyfleet::FleetQuery query;
        query.selector = selector;
        query.label = labelName.toStdString();
        query.windowSeconds = kyfleet::rateWindowSeconds(scrapeMs > 0 ? scrapeMs : kFallbackScrapeMs);
        return query;
    }

    QUrl apiUrl(const QString &endpoint, const QList<QPair<QString, QString>> &items) const
    {
        QUrl u = apiBase;
        u.setPath(apiBase.path() + endpoint);
        QUrlQuery query;
        for (const auto &item : items)
            query.addQueryItem(item.first, QString::fromUtf8(QUrl::toPercentEncoding(item.second)));
        u.setQuery(query);
        return u;
    }

    static QString text(const std::string &s) { return QString::fromStdString(s); }

    // Sends the given step of a refresh.
    void ask(Step step)
    {
        if (exporter) {
            start(Step::Exporter, apiBase);
            return;
        }
        const kyfleet::FleetQuery query = fleetQuery();
        switch (step) {
        case Step::Exporter: break;
        case Step::Jobs:
            start(step, apiUrl(QStringLiteral("label/job/values"),
                               {{QStringLiteral("match[]"), text(kyfleet::cpuSeries(query))},
                                {QStringLiteral("start"),
                                 QString::number(QDateTime::currentMSecsSinceEpoch() / 1000 - kJobsLookBackSeconds)}}));
            return;
        case Step::Targets:
            rulesKnown = false;
            start(step, apiUrl(QStringLiteral("targets"), {{QStringLiteral("state"), QStringLiteral("active")}}));
            return;
        case Step::Rules:
            start(step, apiUrl(QStringLiteral("query"), {{QStringLiteral("query"), text(kyfleet::recordedProbeQuery(query))}}));
            return;
        case Step::Top:
            if (!rulesKnown) {
                ask(Step::Rules);
                return;
            }
            start(step, apiUrl(QStringLiteral("query"),
                               {{QStringLiteral("query"), text(kyfleet::topQuery(query, maxRows, recorded.name))}}));
            return;
        case Step::PerCpu:
            start(step, apiUrl(QStringLiteral("query"),
                               {{QStringLiteral("query"), text(kyfleet::perCpuQuery(query, topMode ? topRows : std::vector<std::string>()))}}));
            return;
        case Step::History: {
            const qint64 step_ = qMax(1, interval() / 1000);
            const int points = historyPoints();
            const qint64 end = QDateTime::currentMSecsSinceEpoch() / 1000;
            const qint64 first = end - step_ * (points - 1);
            historyStart = double(first);
            historyStep = double(step_);
            historyAsked = points;
            start(step, apiUrl(QStringLiteral("query_range"),
                               {{QStringLiteral("query"), text(kyfleet::perCpuQuery(query, pendingHistory))},
                                {QStringLiteral("start"), QString::number(first)},
                                {QStringLiteral("end"), QString::number(end)},
                                {QStringLiteral("step"), QString::number(step_)}}));
            return;
        }
        }
    }

    // The times the history on its way was asked for.
    double historyStart = 0, historyStep = 1;
    int historyAsked = 0;

    int historyPoints() const { return historyLength; }

    void start(Step step, const QUrl &target)
    {
        // A slot of answered() or statusChanged() may have asked already:
        // whatever it started gives way, so one request is ever outstanding.
        abandon();
        dropParse();
        QNetworkRequest request(target);
        replyTimeout = transferTimeout(step);
        request.setTransferTimeout(replyTimeout);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setRawHeader("Accept", exporter ? QByteArray("text/plain;version=0.0.4") : QByteArray("application/json"));
        // Asked for by name, the encoding is left to us: Qt would inflate on
        // the GUI thread, the parse job does it on the pool.
        request.setRawHeader("Accept-Encoding", "gzip, deflate");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        replyTooLarge = false;
        received = QByteArray();
        replyStep = step;
        QNetworkReply *r = nam->get(request);
        reply = r;
        // Qt hands the body on in pieces of at most this, so the cap below is
        // checked as the body comes, an endless chunked one included. (A
        // peer that sends one endless chunk faster than Qt's network thread
        // reads it can keep that thread from ever seeing the abort.)
        r->setReadBufferSize(qint64(1) << 20);
        QObject::connect(r, &QNetworkReply::metaDataChanged, q, [this, r]() {
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (reply == r && length.isValid() && length.toLongLong() > maxBody)
                tooLarge(r);
        });
        QObject::connect(r, &QNetworkReply::readyRead, q, [this, r]() {
            if (reply == r)
                take(r);
        });
        QObject::connect(r, &QNetworkReply::finished, q, [this, r]() {
            finished(r);
        });
    }

    // Moves what came into our buffer, within the cap.
    void take(QNetworkReply *r)
    {
        if (replyTooLarge)
            return;
        const qint64 room = maxBody - qint64(received.size());
        if (r->bytesAvailable() > room) {
            tooLarge(r);
            return;
        }
        received += r->readAll();
    }

    void tooLarge(QNetworkReply *r)
    {
        replyTooLarge = true;
        received = QByteArray();
        r->abort();
    }

    void dropParse()
    {
        if (!parsing)
            return;
        {
            QMutexLocker lock(&parsing->mutex);
            parsing->abandoned = true;
            parsing->body = QByteArray();
        }
        parsing.reset();
    }

    QString networkReason(QNetworkReply *r)
    {
        switch (r->error()) {
        //: Why a fleet meter shows no data: the metrics server refused the network connection.
        case QNetworkReply::ConnectionRefusedError: return KyFleetSource::tr("connection refused");
        //: Why a fleet meter shows no data: the metrics server's name could not be resolved.
        case QNetworkReply::HostNotFoundError: return KyFleetSource::tr("host not found");
        //: Why a fleet meter shows no data.
        case QNetworkReply::RemoteHostClosedError: return KyFleetSource::tr("connection closed by the server");
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            overrun = true;
            //: Why a fleet meter shows no data; %1 is a time in milliseconds.
            return KyFleetSource::tr("no answer within %1 ms").arg(kyi18n::numberLocale().toString(replyTimeout));
        case QNetworkReply::SslHandshakeFailedError:
            //: Why a fleet meter shows no data; %1 is the network library's own explanation.
            return KyFleetSource::tr("TLS handshake failed: %1").arg(r->errorString());
        default: return r->errorString();
        }
    }

    // A step whose failure fails nothing: the interval falls back, the top
    // query reads the counters, the history stays empty.
    static bool optional(Step step)
    {
        return step == Step::Jobs || step == Step::Targets || step == Step::Rules || step == Step::History;
    }

    void finished(QNetworkReply *r)
    {
        if (reply != r)
            return;
        reply = nullptr;
        r->deleteLater();
        const Step step = replyStep;
        if (replyTooLarge) {
            tooLargeAnswer(step);
            return;
        }
        // Errors below 200 are the connection's (refused, timed out, TLS,
        // proxy), whatever status line came before them, and so is any error
        // after a 200 (the body broke off); the rest are what Qt makes of an
        // HTTP status, which is reported as it came.
        const int code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = r->error();
        if (code == 0 || (error != QNetworkReply::NoError && (code == 200 || error < 200))) {
            received = QByteArray();
            if (step == Step::History || step == Step::Rules)
                skipped(step, true);
            else
                fail(networkReason(r));
            return;
        }
        if ((step == Step::Targets || step == Step::Jobs) && code != 200) {
            skipped(step); // an engine without the targets or label API
            return;
        }
        take(r);
        if (replyTooLarge) {
            tooLargeAnswer(step);
            return;
        }
        auto job = std::make_shared<ParseJob>();
        job->step = step;
        job->body = std::move(received);
        received = QByteArray();
        job->encoding = kyfleet::encodingOf(r->rawHeader("Content-Encoding"));
        job->maxBody = maxBody;
        job->label = exporter ? exporterLabel : labelName.toStdString();
        job->selector = selector;
        job->jobs = cpuJobs;
        job->historyStart = historyStart;
        job->historyStep = historyStep;
        job->historyPoints = historyAsked;
        job->code = code;
        job->reason = kyfleet::boundedText(r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                           int(kyfleet::kMaxServerTextChars));
        if (step == Step::Exporter)
            std::swap(job->reading, reading); // lent out, with its allocations
        parsing = job;
        // The GUI thread only takes in the result. The worker touches
        // nothing of ours: it posts the job back while the widget is there
        // to receive it.
        const std::shared_ptr<Relay> to = relay;
        QThreadPool::globalInstance()->start([this, job, to]() {
            if (!job->run())
                return;
            QMutexLocker lock(&to->mutex);
            if (to->target)
                QMetaObject::invokeMethod(
                    to->target, [this, job]() { parsed(job); }, Qt::QueuedConnection);
        });
    }

    // An answer past the body cap fails the refresh, unless its step may
    // be done without.
    void tooLargeAnswer(Step step)
    {
        if (optional(step))
            skipped(step);
        else
            failTooLarge();
    }

    // An optional step went wrong: the refresh goes on without it.
    void skipped(Step step, bool askAgain = false)
    {
        if (step == Step::Jobs) {
            // Every target the selector passes counts, as on a server that
            // runs nothing but node_exporters.
            cpuJobs.clear();
            ask(Step::Targets);
        } else if (step == Step::Targets) {
            scrapeKnown = !askAgain;
            learned.start();
            // A server that told before and will not now still scrapes so.
            if (scrapeMs <= 0)
                scrapeMs = kFallbackScrapeMs;
            followInterval();
            ask(topMode ? Step::Top : Step::PerCpu);
        } else if (step == Step::Rules) {
            // This refresh reads the counters. Unanswered, the probe is sent
            // again before the next top query; refused, once the targets
            // are learned again.
            rulesKnown = true;
            recorded = kyfleet::RecordedBusy();
            ask(Step::Top);
            rulesKnown = !askAgain;
        } else {
            // The rows waiting for their past take the present from now on.
            pendingHistory.clear();
            historyDone();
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

    void followInterval()
    {
        if (timer->isActive() && timer->interval() != interval())
            timer->start(interval());
    }

    void parsed(const std::shared_ptr<ParseJob> &job)
    {
        if (parsing != job)
            return; // abandoned, or from a source no longer ours
        parsing.reset();
        const kyfleet::ParseResult &result = job->result;
        if (job->step == Step::Exporter)
            std::swap(job->reading, reading);
        if (job->tooLarge) {
            tooLargeAnswer(job->step);
            return;
        }
        if (job->step == Step::Jobs && job->code == 200 && result.ok) {
            cpuJobs = std::move(job->jobs);
            if (cpuJobs.empty()) {
                // No processor counters yet: a server that has just
                // started. Its targets are asked again at the next refresh.
                skipped(Step::Targets, true);
                return;
            }
            ask(Step::Targets);
            return;
        }
        if (job->step == Step::Targets) {
            // The fleet's targets say whether its machines fit the rows, so
            // a large fleet is never asked for all its processors at once.
            if (job->code == 200 && job->targets > 0)
                topMode = job->targets > maxRows;
            const std::int64_t told = result.ok ? job->scrapeMs : 0;
            if (!told) {
                // An answer without targets may be one that has none yet.
                skipped(Step::Targets, !result.serverError && job->code == 200);
                return;
            }
            scrapeTold = told;
            scrapeMs = kyfleet::boundedScrapeMs(told);
            scrapeKnown = true;
            learned.start();
            followInterval();
            ask(topMode ? Step::Top : Step::PerCpu);
            return;
        }
        if (job->code != 200 || !result.ok) {
            if (optional(job->step)) {
                skipped(job->step);
                return;
            }
        }
        if (job->code != 200) {
            // Prometheus explains its refusals in a JSON body.
            QString why = QStringLiteral("HTTP %1 %2").arg(job->code).arg(job->reason);
            if (job->step != Step::Exporter && result.serverError)
                why += QStringLiteral(", ") + text(result.error);
            // A query over the server's own limits (series or samples it may
            // touch) comes back 422: as much too large as one out of time.
            if (job->code == 422 && (job->step == Step::PerCpu || job->step == Step::Top))
                overrun = true;
            fail(why.trimmed());
            return;
        }
        if (!result.ok) {
            fail(text(result.error));
            return;
        }
        switch (job->step) {
        case Step::Exporter:
            model.apply(reading, clock.elapsed());
            taken(job->notes);
            return;
        case Step::Jobs:
        case Step::Targets: return;
        case Step::Rules: {
            std::vector<std::pair<std::string, double>> counts;
            for (const kyfleet::Sample &s : job->samples)
                counts.emplace_back(s.machine, s.value);
            recorded = kyfleet::pickRecorded(fleetQuery(), counts);
            rulesKnown = true;
            ask(Step::Top);
            return;
        }
        case Step::Top:
            topRows = std::move(job->topRows);
            topSize = job->topSize;
            topMisses = 0;
            // Recorded series that stopped: the next top query looks again.
            if (!recorded.name.empty() && topSize <= 0)
                rulesKnown = false;
            if (topSize <= maxRows) {
                topMode = false; // all of them fit: one query from now on
                topRows.clear();
            }
            ask(Step::PerCpu);
            return;
        case Step::PerCpu:
            std::swap(fractions, job->fractions);
            fractions.fleetSize = topMode ? topSize : -1;
            if (!topMode && std::int64_t(fractions.machines.size()) > maxRows)
                topMode = true; // the server chooses from the next refresh on
            model.apply(fractions, clock.elapsed());
            taken(job->notes);
            if (!pendingHistory.empty())
                ask(Step::History);
            return;
        case Step::History:
            fillHistory(job->histories, job->historyPoints);
            return;
        }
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
            const std::int64_t every = scrapeMs > 0 ? scrapeMs : kFallbackScrapeMs;
            const QString seconds = kyi18n::numberLocale().toString(double(every) / 1000.0);
            if (scrapeTold > 0 && scrapeTold < every)
                //: Appended to a fleet meter's status when the server claims to collect data faster than the meter refreshes; %1 is the status so far, %2 the meter's refresh in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s or more often").arg(text, seconds);
            else if (scrapeTold > every)
                //: Appended to a fleet meter's status when the server claims to collect data more rarely than the meter refreshes; %1 is the status so far, %2 the meter's refresh in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s or less often").arg(text, seconds);
            else
                //: Appended to a fleet meter's status; %1 is the status so far, %2 how often the server collects data, in seconds.
                text = KyFleetSource::tr("%1, scraped every %2 s").arg(text, seconds);
        }
        if (topMode && !recorded.name.empty())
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
        const QString name = text(recorded.name);
        switch (recorded.differs) {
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
        const std::vector<std::string> labels = std::move(pendingHistory);
        pendingHistory.clear();
        const std::map<int, std::vector<float>> none;
        for (const std::string &label : labels) {
            const kyfleet::Machine *m = model.find(label);
            if (!m || !shown.count(label))
                continue;
            const auto machine = histories.find(label);
            const std::map<int, std::vector<float>> &cells = machine == histories.end() ? none : machine->second;
            QVector<QVector<float>> samples;
            for (unsigned id : m->ids) {
                const auto found = cells.find(int(id));
                samples.append(found == cells.end() ? QVector<float>(points, 0.0f)
                                                    : QVector<float>(found->second.begin(), found->second.end()));
            }
            Q_EMIT q->cellsFed(QString::fromStdString(label), samples);
        }
        historyDone();
    }

    void fail(const QString &why)
    {
        // A fleet whose processors cannot all come within the interval is
        // too large to send whole: the server chooses the rows from now on.
        if (replyStep == Step::PerCpu && !topMode && overrun)
            topMode = true;
        QString said = why;
        if (replyStep == Step::Top && overrun && ++topMisses >= 2 && recorded.name.empty())
            //: Appended to a fleet meter's status when the server keeps taking too long; %1 is what went wrong, %2 the name of a recorded series.
            said = KyFleetSource::tr("%1; the server reads every processor's counters to choose the busiest machines: "
                                      "recording %2 (the rules in kycpuusage.rules.yml) would let it answer in time")
                        .arg(why, text(kyfleet::ownRecordName(fleetQuery().windowSeconds)));
        overrun = false;
        lastOk = false;
        model.markAllUnreachable();
        //: A fleet meter's status; %1 is the source URL, %2 what went wrong.
        setStatus(KyFleetSource::tr("%1: %2").arg(shownUrl, said));
        syncRows();
        Q_EMIT q->answered(false);
    }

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
        Q_EMIT q->rowsChanged();
        // A server's new rows take their past and present from one range
        // query, so their columns come in time order.
        for (const kyfleet::Machine *m : wanted) {
            const bool waits = !exporter && feedCells && lastOk && fresh.count(m->label);
            if (waits)
                pendingHistory.push_back(m->label);
            if (feedCells && !waits && m->reachable && m->measured && lastOk)
                feed(*m);
        }
    }

    void feed(const kyfleet::Machine &m)
    {
        QVector<QVector<float>> samples;
        for (std::size_t i = 0; i < m.ids.size(); ++i) {
            const bool ran = i < m.ran.size() && m.ran[i] && i < m.fractions.size();
            samples.append(QVector<float>{ran ? m.fractions[i] : 0.0f});
        }
        Q_EMIT q->cellsFed(QString::fromStdString(m.label), samples);
    }

    const kyfleet::Machine *shownMachine(const QString &label) const
    {
        const std::string key = label.toStdString();
        return shown.count(key) ? model.find(key) : nullptr;
    }

    void restart()
    {
        abandon();
        dropParse();
        clearRows();
        const std::int64_t vanish = model.vanishDelayMs();
        model = kyfleet::FleetModel();
        model.setVanishDelayMs(vanish);
        lastOk = false;
        scrapeMs = 0;
        scrapeTold = 0;
        cpuJobs.clear();
        scrapeKnown = false;
        topMode = false;
        topRows.clear();
        rulesKnown = false;
        recorded = kyfleet::RecordedBusy();
        topMisses = 0;
        pendingHistory.clear();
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
        Q_EMIT q->rowsChanged();
    }
};

KyFleetSource::KyFleetSource(QObject *parent) : QObject(parent), d(new Private(this))
{
    d->clock.start();
    d->nam = new QNetworkAccessManager(this);
    d->timer = new QTimer(this);
    connect(d->timer, &QTimer::timeout, this, &KyFleetSource::refresh);
}

KyFleetSource::~KyFleetSource()
{
    {
        QMutexLocker lock(&d->relay->mutex);
        d->relay->target = nullptr;
    }
    d->dropParse();
    d->abandon();
    delete d->nam;
    d->nam = nullptr;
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

namespace {

// A credential as read from a file ends in a newline that is no part of it.
QString withoutFinalNewline(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// A CR or LF would end the header line and start another of the sender's
// choosing; no other control character belongs in a header either.
bool holdsControl(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

void KyFleetSource::setBearerToken(const QString &token)
{
    d->tokenFile.clear();
    if (!d->useToken(token))
        refresh();
}

void KyFleetSource::setBearerTokenFile(const QString &path)
{
    if (path.isEmpty()) {
        clearCredentials();
        return;
    }
    d->tokenFile = path;
    d->tokenStamped = false;
    if (!d->readTokenFile())
        refresh();
}

void KyFleetSource::setBasicAuth(const QString &user, const QString &password)
{
    const QString u = withoutFinalNewline(user);
    const QString p = withoutFinalNewline(password);
    d->tokenFile.clear();
    d->authorization.clear();
    d->credentialsRefused.clear();
    if (holdsControl(u) || holdsControl(p)) {
        d->credentialsRefused = tr("the user name or password holds a control character; nothing is sent");
        refresh();
        return;
    }
    d->authorization = "Basic " + (u.toUtf8() + ':' + p.toUtf8()).toBase64();
}

void KyFleetSource::clearCredentials()
{
    d->tokenFile.clear();
    d->authorization.clear();
    d->credentialsRefused.clear();
}

bool KyFleetSource::Private::useToken(const QString &token)
{
    const QString t = withoutFinalNewline(token);
    authorization.clear();
    credentialsRefused.clear();
    if (holdsControl(t)) {
        credentialsRefused = KyFleetSource::tr("the bearer token holds a control character; nothing is sent");
        return false;
    }
    if (t.isEmpty()) {
        //: Why a fleet meter sends nothing: "Authorization: Bearer " with no token after it cannot work.
        credentialsRefused = KyFleetSource::tr("the bearer token is empty; nothing is sent");
        return false;
    }
    authorization = "Bearer " + t.toUtf8();
    return true;
}

bool KyFleetSource::Private::readTokenFile()
{
    // A token is a line of text; a bigger file is not one.
    constexpr std::size_t kMaxTokenFile = 64 * 1024;
    const QByteArray path = QFile::encodeName(tokenFile);
    // A file put in place by rename() may keep the old one's modification
    // time (cp -p, rsync -t, tar x): its inode, size or change time tell.
    struct stat now;
    if (tokenStamped && ::stat(path.constData(), &now) == 0 && stampOf(now) == tokenStamp)
        return credentialsRefused.isEmpty();
    tokenStamped = false;
    // Only a regular file, opened without blocking: a FIFO would hold the
    // GUI thread until a writer came.
    struct stat opened;
    const int fd = kysys::openKernelFileAt(AT_FDCWD, path.constData(), &opened);
    std::vector<char> bytes;
    const long n = fd < 0 ? -1 : kysys::readWholeAt0(fd, bytes, kMaxTokenFile);
    if (fd >= 0)
        ::close(fd);
    if (n < 0) {
        authorization.clear();
        //: Why a fleet meter sends nothing; the file's name is not shown.
        credentialsRefused = KyFleetSource::tr("the bearer token file cannot be read; nothing is sent");
        return false;
    }
    tokenStamped = true;
    tokenStamp = stampOf(opened);
    return useToken(QString::fromUtf8(bytes.data(), int(n)));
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
}

int KyFleetSource::historyLength() const
{
    return d->historyLength;
}

void KyFleetSource::setMaxBodySize(qint64 bytes)
{
    d->maxBody = qMax<qint64>(1, bytes);
}

qint64 KyFleetSource::maxBodySize() const
{
    return d->maxBody;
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
    if (!m || cell < 0 || cell >= m->cpuCount() || !m->reachable || !d->lastOk)
        return false;
    // A machine not measured yet has no interval to be idle in.
    if (!m->measured)
        return true;
    const std::size_t i = std::size_t(cell);
    return i < m->ran.size() && m->ran[i];
}

QString KyFleetSource::totalText(const QString &label) const
{
    const kyfleet::Machine *m = d->shownMachine(label);
    if (m && m->measured)
        return kymodel::totalText(m->total);
    return QStringLiteral("CPU:   --");
}

QVector<float> KyFleetSource::machineFractions(const QString &label) const
{
    QVector<float> out;
    const kyfleet::Machine *m = d->model.find(label.toStdString());
    if (!m || !m->measured)
        return out;
    for (std::size_t i = 0; i < m->fractions.size(); ++i)
        out << (m->ran[i] ? m->fractions[i] : -1.0f);
    return out;
}

float KyFleetSource::machineTotal(const QString &label) const
{
    const kyfleet::Machine *m = d->model.find(label.toStdString());
    return m && m->measured ? m->total : -1.0f;
}

void KyFleetSource::refresh()
{
    if (d->refused())
        return;
    if (!d->tokenFile.isEmpty())
        d->readTokenFile();
    if (!d->credentialsRefused.isEmpty()) {
        d->abandon();
        d->dropParse();
        d->fail(d->credentialsRefused);
        return;
    }
    if (d->reply && d->waitsLong(d->replyStep))
        return; // on its way still, within its own timeout
    if ((d->reply || d->parsing) && d->replyStep == Step::History) {
        // The rows have their present; their past comes first, within the
        // transfer timeout, then this refresh.
        d->refreshDue = true;
        return;
    }
    if (d->reply || d->parsing) {
        // An answer still on its way at the next refresh is as much out of
        // time as one past the transfer timeout (a loaded machine may run
        // this timer first); one still being read waits on our own pool.
        d->overrun = d->reply != nullptr;
        d->abandon();
        d->dropParse();
        //: Why a fleet meter shows no data; %1 is a time in milliseconds.
        d->fail(tr("no complete answer within %1 ms").arg(kyi18n::numberLocale().toString(d->interval())));
    }
    if (d->scrapeKnown && d->learned.isValid() && d->learned.elapsed() >= d->relearnMs)
        d->scrapeKnown = false;
    d->ask(d->exporter ? Step::Exporter : d->scrapeKnown ? (d->topMode ? Step::Top : Step::PerCpu) : Step::Jobs);
}

void KyFleetSource::setRelearnInterval(int ms)
{
    d->relearnMs = qMax(1, ms);
}

int KyFleetSource::relearnInterval() const
{
    return d->relearnMs;
}
