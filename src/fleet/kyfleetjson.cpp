// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Prometheus API answers; see kyfleetjson_p.h.
#include "kyfleetjson_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include "kyfleetlabel_p.h"

namespace kyfleet {

namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// A server's text as far as we quote it.
std::string quotedText(const QString &s)
{
    // The cut is made in UTF-16 units, before the conversion, so the result can be longer than
    // kMaxServerTextChars in bytes: 256 units become up to 768 bytes of UTF-8. When the 256th unit
    // is the first half of a surrogate pair, 255 are kept.
    return utf8(boundedText(s, int(kMaxServerTextChars)));
}

// The document's data member, once status and shape are checked.
bool openAnswer(const QByteArray &body, ParseResult &r, QJsonObject &data, AnswerNotes &notes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        r.error = "malformed JSON (" + utf8(error.errorString()) + " at byte " + std::to_string(error.offset) + ")";
        return false;
    }
    // A top-level array is valid JSON too and gets past the parser, so the shape needs its own
    // test.
    if (!doc.isObject()) {
        r.error = "malformed JSON (expected an object)";
        return false;
    }
    const QJsonObject root = doc.object();
    // Read before the status is looked at, so an error answer still leaves its warning in notes.
    // Entries that are not strings are passed over until the first that is.
    for (const QJsonValue &w : root.value(QLatin1String("warnings")).toArray()) {
        if (w.isString()) {
            notes.warnings.push_back(quotedText(w.toString()));
            break;
        }
    }
    const QString status = root.value(QLatin1String("status")).toString();
    if (status == QLatin1String("error")) {
        // Sets a refusal by the server apart from an answer that could not be read. An errorType
        // of "bad_data" with an error of "parse error" gives "server error: bad_data: parse
        // error"; a part that is missing or empty is left out with its colon.
        r.serverError = true;
        r.error = "server error";
        const QString type = root.value(QLatin1String("errorType")).toString();
        const QString why = root.value(QLatin1String("error")).toString();
        if (!type.isEmpty())
            r.error += ": " + quotedText(type);
        if (!why.isEmpty())
            r.error += ": " + quotedText(why);
        return false;
    }
    if (status != QLatin1String("success")) {
        r.error = "answer has no status \"success\"";
        return false;
    }
    // A data member that is missing or not an object becomes an empty object and still returns
    // true; callers notice when the keys they look up are absent.
    data = root.value(QLatin1String("data")).toObject();
    return true;
}

// The data.result array of an answer of the given resultType; false, with
// the reason in r, for any other answer.
bool openResult(const QByteArray &body, const char *type, const char *otherwise, ParseResult &r, AnswerNotes &notes,
                QJsonArray &result)
{
    // Reset before anything can fail, so a reused notes object never carries a warning over from
    // an earlier answer.
    notes = AnswerNotes();
    QJsonObject data;
    if (!openAnswer(body, r, data, notes))
        return false;
    // isArray tells a missing result from an empty one: an empty array is a good answer with no
    // series.
    if (data.value(QLatin1String("resultType")).toString() != QLatin1String(type)
        || !data.value(QLatin1String("result")).isArray()) {
        r.error = otherwise;
        return false;
    }
    result = data.value(QLatin1String("result")).toArray();
    return true;
}

// A point is a pair such as [1700000000, "0.25"]: the time is a JSON number, the value a string
// handed to parseSampleValue. A bare number in second place is refused.
bool readValue(const QJsonValue &v, double &out)
{
    const QJsonArray pair = v.toArray();
    if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isString())
        return false;
    // The view below points into this array, so it has to stay a named local until the parser
    // returns.
    const QByteArray text = pair.at(1).toString().toLatin1();
    return parseSampleValue(std::string_view(text.constData(), std::size_t(text.size())), out);
}

// The machine and cpu labels of a series; false when its metric is not an
// object or its cpu label is not a processor number.
bool readLabels(const QJsonValue &metric, std::string_view machineLabel, std::string &machine, bool &hasMachine,
                int &cpu)
{
    if (!metric.isObject())
        return false;
    const QJsonObject labels = metric.toObject();
    const QJsonValue m = labels.value(QString::fromUtf8(machineLabel.data(), int(machineLabel.size())));
    hasMachine = m.isString();
    machine = hasMachine ? utf8(m.toString()) : std::string();
    cpu = -1;
    // No cpu label at all is fine and leaves cpu at -1; a label that is present but unreadable
    // fails the whole series.
    const QJsonValue c = labels.value(QLatin1String("cpu"));
    if (c.isUndefined())
        return true;
    const QByteArray text = c.toString().toLatin1();
    unsigned n = 0;
    if (!c.isString() || !parseCpuNumber(std::string_view(text.constData(), std::size_t(text.size())), n))
        return false;
    cpu = int(n);
    return true;
}

// Every matcher must hold, so an empty selector passes any target. A label the target lacks reads
// as the empty string: a != matcher with a non-empty value passes there.
bool labelsPass(const QJsonObject &labels, const std::vector<Matcher> &selector)
{
    for (const Matcher &m : selector) {
        const QString value = labels.value(QString::fromStdString(m.name)).toString();
        const QString want = QString::fromStdString(m.value);
        bool match;
        if (m.op == "=" || m.op == "!=") {
            match = value == want;
        } else {
            // Anchored at both ends, so the pattern "node" does not match the value "node-1".
            const QRegularExpression re(QRegularExpression::anchoredPattern(want));
            if (!re.isValid())
                continue; // the server's dialect, not ours to judge
            match = re.match(value).hasMatch();
        }
        // The right side is true for the two positive operators. With != and equal strings, match
        // is true and the right side false, so they differ and the target is rejected.
        if (match != (m.op == "=" || m.op == "=~"))
            return false;
    }
    return true;
}

} // namespace

// A bad series is dropped alone, so ok can be true with out empty. Samples without a machine or
// cpu label are kept, with hasMachine false or cpu -1, because readTop takes the fleet's size from
// a sample without labels.
ParseResult parseInstantVector(const QByteArray &body, std::string_view machineLabel, std::vector<Sample> &out,
                               AnswerNotes &notes)
{
    out.clear();
    ParseResult r;
    QJsonArray result;
    if (!openResult(body, "vector", "answer is not an instant vector", r, notes, result))
        return r;
    for (const QJsonValue &item : result) {
        // An item that is not an object turns into an empty one, whose metric is undefined, so
        // readLabels rejects it.
        const QJsonObject series = item.toObject();
        Sample s;
        if (!readLabels(series.value(QLatin1String("metric")), machineLabel, s.machine, s.hasMachine, s.cpu)
            || !readValue(series.value(QLatin1String("value")), s.value))
            continue;
        out.push_back(std::move(s));
    }
    r.ok = true;
    return r;
}

ParseResult parseRangeMatrix(const QByteArray &body, std::string_view machineLabel, std::vector<RangeSeries> &out,
                             AnswerNotes &notes)
{
    out.clear();
    ParseResult r;
    QJsonArray result;
    if (!openResult(body, "matrix", "answer is not a range matrix", r, notes, result))
        return r;
    for (const QJsonValue &item : result) {
        const QJsonObject series = item.toObject();
        RangeSeries s;
        bool hasMachine = false;
        if (!readLabels(series.value(QLatin1String("metric")), machineLabel, s.machine, hasMachine, s.cpu)
            || !hasMachine || s.cpu < 0)
            continue;
        // Time and value are appended together or not at all, which keeps times[i] and values[i]
        // the same point. A series with no readable point is still added, with both vectors empty.
        for (const QJsonValue &point : series.value(QLatin1String("values")).toArray()) {
            double v = 0.0;
            if (!readValue(point, v))
                continue;
            // readValue has already checked that the pair has two elements and that the first is a
            // number.
            s.times.push_back(point.toArray().at(0).toDouble());
            s.values.push_back(v);
        }
        out.push_back(std::move(s));
    }
    r.ok = true;
    return r;
}

// ms is written only on success and why only on failure. The server's warnings are read into a
// local and dropped.
bool parseScrapeInterval(const QByteArray &body, const std::vector<Matcher> &selector, std::int64_t &ms,
                         std::string &why, std::int64_t *targets, const std::vector<std::string> &jobs)
{
    if (targets)
        *targets = 0;
    ParseResult r;
    QJsonObject data;
    AnswerNotes notes;
    if (!openAnswer(body, r, data, notes)) {
        why = r.error;
        return false;
    }
    std::int64_t largest = 0;
    for (const QJsonValue &item : data.value(QLatin1String("activeTargets")).toArray()) {
        const QJsonObject target = item.toObject();
        const QJsonObject labels = target.value(QLatin1String("labels")).toObject();
        if (!labelsPass(labels, selector))
            continue;
        // A target without a job label compares as the empty string, so a non-empty list leaves it
        // out unless it holds an empty name.
        if (!jobs.empty()
            && std::find(jobs.begin(), jobs.end(), utf8(labels.value(QLatin1String("job")).toString())) == jobs.end())
            continue;
        // Counted before the interval is read, so the count can be above 0 even when the function
        // returns false.
        if (targets)
            ++*targets;
        QString text = target.value(QLatin1String("scrapeInterval")).toString();
        if (text.isEmpty())
            text = target.value(QLatin1String("discoveredLabels"))
                       .toObject()
                       .value(QLatin1String("__scrape_interval__"))
                       .toString();
        const QByteArray latin = text.toLatin1();
        std::int64_t one = 0;
        if (parseDuration(std::string_view(latin.constData(), std::size_t(latin.size())), one))
            largest = std::max(largest, one);
    }
    // Zero stands for no interval found, so targets that all give zero end here too.
    if (!largest) {
        why = "no target tells its scrape interval";
        return false;
    }
    ms = largest;
    return true;
}

// Unlike the other parsers, this one gives a single fixed reason for every failure and does not
// quote the server's error.
bool parseLabelValues(const QByteArray &body, std::vector<std::string> &values, std::string &why)
{
    values.clear();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Taken before the checks: a document that failed to parse yields an empty object, which the
    // condition below then refuses.
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || root.value(QLatin1String("status")).toString() != QLatin1String("success")
        || !root.value(QLatin1String("data")).isArray()) {
        why = "not a list of label values";
        return false;
    }
    for (const QJsonValue &v : root.value(QLatin1String("data")).toArray()) {
        // Tested before each append, so only the strings kept count towards the limit. Values that
        // differ only after the cut come out equal and both stay.
        if (values.size() == kMaxMachines)
            break;
        if (v.isString())
            values.push_back(quotedText(v.toString()));
    }
    return true;
}

} // namespace kyfleet
