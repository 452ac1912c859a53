// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The parse job: one answer's body, inflated and read on the thread pool
// into what it says, and handed back to the GUI thread while its receiver
// lives. Internal: not installed.
#ifndef KYFLEETPARSEJOB_P_H
#define KYFLEETPARSEJOB_P_H

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kyfleetinflate_p.h"
#include "kyfleetjson_p.h"
#include "kyfleetmodel_p.h"
#include "kyfleetparse_p.h"
#include "kyfleetplan_p.h"

class QObject;

namespace kyfleet {

// One answer on its way through the parser, away from the GUI thread.
// Dropping it takes its body at once, even while it waits for a pool
// thread: mutex guards body and abandoned. Once a worker has taken the body
// it inflates and reads its own copy, which a drop never touches.
struct ParseJob {
    QMutex mutex;
    Step step = Step::Exporter;
    QByteArray body;
    bool abandoned = false;
    Encoding encoding = Encoding::Identity;
    qint64 maxBody = 0;
    bool tooLarge = false;
    std::string label; // the exporter's row, or the label naming machines
    std::vector<Matcher> selector;
    int code = 0;
    QString reason;
    FleetReading reading;
    std::vector<Sample> samples;
    // What the samples say, worked out here too: the GUI thread takes it in.
    std::vector<std::string> topRows;
    std::int64_t topSize = -1;
    FractionReading fractions;
    // A history answer's cells, by machine and processor, each sampled at
    // the times it was asked for (historyStart, then every historyStep).
    double historyStart = 0, historyStep = 1;
    int historyPoints = 0;
    std::map<std::string, std::map<int, std::vector<float>>> histories;
    AnswerNotes notes;
    std::int64_t scrapeMs = 0;
    std::int64_t targets = 0;
    std::vector<std::string> jobs; // asked for, or given to the targets
    ParseResult result;

    // Inflates and reads the body; false when the job was dropped first.
    bool run();

private:
    void parse(const QByteArray &text);
};

// Runs one job at a time on QThreadPool::globalInstance() and calls back
// with it on the receiver's thread. A job dropped, or replaced by the next,
// is never called back; nor is any once the parser is gone.
class Parser
{
public:
    using Done = std::function<void(ParseJob &job)>;

    explicit Parser(QObject *receiver);
    ~Parser();
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    void start(std::shared_ptr<ParseJob> job, Done done);
    // Lets the job on its way go: its body at once, its parse skipped.
    void drop();
    bool busy() const { return bool(m_job); }

private:
    // Where workers post finished jobs: the receiver while the parser
    // lives, then nobody.
    struct Relay {
        QMutex mutex;
        QObject *target = nullptr;
    };

    void parsed(const std::shared_ptr<ParseJob> &job);

    std::shared_ptr<Relay> m_relay;
    std::shared_ptr<ParseJob> m_job;
    Done m_done;
};

} // namespace kyfleet

#endif // KYFLEETPARSEJOB_P_H
