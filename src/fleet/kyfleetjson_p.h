// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Reading a Prometheus HTTP API answer: the instant vector and the range
// matrix of the fleet meter's queries, and the scrape interval from the
// target list. Pure functions over a body, with QJsonDocument; they run on
// a worker thread. Internal: not installed.
#ifndef KYFLEETJSON_P_H
#define KYFLEETJSON_P_H

#include <QByteArray>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kyfleetparse_p.h"
#include "kyfleetpromql_p.h"

namespace kyfleet {

// One sample of an instant vector: the machine label's value (none when
// the series has no such label) and the processor (-1 without a cpu label).
struct Sample {
    std::string machine;
    bool hasMachine = false;
    int cpu = -1;
    double value = 0.0;
};

// One series of a range matrix, its points in the answer's (time) order.
struct RangeSeries {
    std::string machine;
    int cpu = -1;
    std::vector<double> times;
    std::vector<double> values;
};

// What every answer may say besides its data: the server's first warning,
// within kMaxServerTextChars.
struct AnswerNotes {
    std::vector<std::string> warnings;
};

// Longest text quoted from a server (a warning, an error), in characters:
// cut on the worker, so a huge one never reaches the GUI thread.
constexpr std::size_t kMaxServerTextChars = 256;

// A body of /api/v1/query. It must be a JSON object with status "success"
// and data.resultType "vector"; "matrix", "scalar" and "string" answers are
// "not an instant vector", and a status "error" answer gives its errorType
// and error as the reason (serverError set). Samples whose value is not a
// number, whose cpu label is not a plain decimal below kMaxCpus, or whose
// label set is not an object are skipped. out is cleared first.
ParseResult parseInstantVector(const QByteArray &body, std::string_view machineLabel, std::vector<Sample> &out,
                               AnswerNotes &notes);

// A body of /api/v1/query_range: as parseInstantVector, for resultType
// "matrix" ("not a range matrix" otherwise); series without the machine
// label or a cpu are skipped, and so are points that are not [time, value].
ParseResult parseRangeMatrix(const QByteArray &body, std::string_view machineLabel, std::vector<RangeSeries> &out,
                             AnswerNotes &notes);

// A body of /api/v1/targets: the largest scrape interval among the active
// targets whose labels pass every selector matcher, from each target's
// scrapeInterval or else its discovered label __scrape_interval__. With
// jobs given, only targets whose job is one of them count: a server that
// also scrapes other exporters, slower, keeps the processors' interval.
// False, with why, when the server refused or no target gave one. targets,
// when given, counts those targets whether or not they gave an interval:
// what the fleet is likely to hold before any query (0 when the server
// refused).
bool parseScrapeInterval(const QByteArray &body, const std::vector<Matcher> &selector, std::int64_t &ms,
                         std::string &why, std::int64_t *targets = nullptr,
                         const std::vector<std::string> &jobs = {});

// A body of /api/v1/label/<name>/values: the values, at most kMaxMachines,
// each within kMaxServerTextChars. False, with why, for any other answer.
bool parseLabelValues(const QByteArray &body, std::vector<std::string> &values, std::string &why);

} // namespace kyfleet

#endif // KYFLEETJSON_P_H
