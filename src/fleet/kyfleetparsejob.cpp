// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The parse job on the pool, and its way back to the GUI thread.
#include "kyfleetparsejob_p.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QThreadPool>

#include <utility>

#include "kyfleetsource.h"

namespace kyfleet {

bool ParseJob::run()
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
    const InflateResult inflated = inflateBody(raw, encoding, maxBody, text);
    raw = QByteArray();
    if (inflated == InflateResult::TooLarge)
        tooLarge = true;
    else if (inflated == InflateResult::Broken)
        result.error = encoding == Encoding::Unknown
            ? KyFleetSource::tr("answer in a content encoding that was not asked for").toStdString()
            : KyFleetSource::tr("answer's compressed body is broken").toStdString();
    else
        parse(text);
    return true;
}

void ParseJob::parse(const QByteArray &text)
{
    const char *data = text.constData();
    const std::size_t size = std::size_t(text.size());
    switch (step) {
    case Step::Exporter: result = parseExpositionText(data, size, label, reading); break;
    case Step::Jobs: result.ok = parseLabelValues(text, jobs, result.error); break;
    case Step::Targets: result.ok = parseScrapeInterval(text, selector, scrapeMs, result.error, &targets, jobs); break;
    case Step::Rules: result = parseInstantVector(text, "__name__", samples, notes); break;
    case Step::Top:
        result = parseInstantVector(text, label, samples, notes);
        readTop(samples, topRows, topSize);
        break;
    case Step::PerCpu:
        result = parseInstantVector(text, label, samples, notes);
        readFractions(samples, fractions);
        break;
    case Step::History: {
        std::vector<RangeSeries> series;
        result = parseRangeMatrix(text, label, series, notes);
        for (const RangeSeries &s : series)
            histories[s.machine][s.cpu] = historyOf(&s, historyStart, historyStep, historyPoints);
        break;
    }
    }
}

Parser::Parser(QObject *receiver) : m_relay(std::make_shared<Relay>())
{
    m_relay->target = receiver;
}

Parser::~Parser()
{
    {
        QMutexLocker lock(&m_relay->mutex);
        m_relay->target = nullptr;
    }
    drop();
}

void Parser::start(std::shared_ptr<ParseJob> job, Done done)
{
    drop();
    m_job = job;
    m_done = std::move(done);
    // The GUI thread only takes in the result. The worker touches nothing
    // of ours: it posts the job back while the receiver is there.
    const std::shared_ptr<Relay> to = m_relay;
    QThreadPool::globalInstance()->start([this, job, to]() {
        if (!job->run())
            return;
        QMutexLocker lock(&to->mutex);
        if (to->target)
            QMetaObject::invokeMethod(
                to->target,
                [this, job, to]() {
                    // Run on the receiver's thread, which alone ends the
                    // parser: one that is gone has cleared the target.
                    if (to->target)
                        parsed(job);
                },
                Qt::QueuedConnection);
    });
}

void Parser::drop()
{
    if (!m_job)
        return;
    {
        QMutexLocker lock(&m_job->mutex);
        m_job->abandoned = true;
        m_job->body = QByteArray();
    }
    m_job.reset();
    m_done = nullptr;
}

void Parser::parsed(const std::shared_ptr<ParseJob> &job)
{
    if (m_job != job)
        return; // dropped, or from a job no longer ours
    m_job.reset();
    const Done done = std::exchange(m_done, nullptr);
    if (done)
        done(*job);
}

} // namespace kyfleet
