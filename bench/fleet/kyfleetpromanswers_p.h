// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What a Prometheus server answers the fleet meter's requests, byte for
// byte in its JSON layout, for a generated fleet: the target list, the top
// rows with the fleet's count, the busy fractions per processor of the
// machines asked for, and their range history. Values are the full doubles
// a rate() quotient gives, in Go's shortest form, timestamps in seconds
// with milliseconds, as the server writes them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace kypromanswers {

inline std::string label(int m)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "host-%04d.example.org:9100", m);
    return buf;
}

// Processor c of machine m at refresh r; -1 for one that never runs
// (every tenth machine has one), which the per-processor query answers
// as -1 too.
inline double fraction(int m, int c, int r)
{
    if (c == 1 && m % 10 == 3)
        return -1;
    return double(((m * 37 + c * 11 + r * 7) % 997 + 997) % 997) / 997.0;
}

inline double mean(int m, int cpus, int r)
{
    double sum = 0;
    int n = 0;
    for (int c = 0; c < cpus; ++c) {
        const double f = fraction(m, c, r);
        if (f >= 0) {
            sum += f;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

inline void appendNumber(QByteArray &out, double v)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, int(end - buf));
}

// Seconds, with the milliseconds when there are any.
inline void appendTime(QByteArray &out, qint64 ms)
{
    out += QByteArray::number(ms / 1000);
    if (ms % 1000) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", int(ms % 1000));
        QByteArray frac(buf);
        while (frac.endsWith('0'))
            frac.chop(1);
        out += frac;
    }
}

inline void appendSample(QByteArray &out, qint64 ms, double v)
{
    out += '[';
    appendTime(out, ms);
    out += ",\"";
    appendNumber(out, v);
    out += "\"]";
}

inline const char *kHead = "{\"status\":\"success\",\"data\":{\"resultType\":";

// /api/v1/targets?state=active: one node_exporter target per machine.
inline QByteArray targets(int machines, const char *interval)
{
    QByteArray out = "{\"status\":\"success\",\"data\":{\"activeTargets\":[";
    char buf[1024];
    for (int m = 0; m < machines; ++m) {
        const std::string host = label(m);
        const int n = std::snprintf(
            buf, sizeof buf,
            "%s{\"discoveredLabels\":{\"__address__\":\"%s\",\"__metrics_path__\":\"/metrics\",\"__scheme__\":\"http\","
            "\"__scrape_interval__\":\"%s\",\"__scrape_timeout__\":\"10s\",\"job\":\"node\"},"
            "\"labels\":{\"instance\":\"%s\",\"job\":\"node\"},\"scrapePool\":\"node\","
            "\"scrapeUrl\":\"http://%s/metrics\",\"globalUrl\":\"http://%s/metrics\",\"lastError\":\"\","
            "\"lastScrape\":\"2026-12-25T06:00:%02d.%09dZ\",\"lastScrapeDuration\":0.0%07d,\"health\":\"up\","
            "\"scrapeInterval\":\"%s\",\"scrapeTimeout\":\"10s\"}",
            m ? "," : "", host.c_str(), interval, host.c_str(), host.c_str(), host.c_str(), m % 60,
            (m * 7919) % 1000000000, 1000000 + (m * 104729) % 9000000, interval);
        out.append(buf, n);
    }
    out += "],\"droppedTargets\":[],\"droppedTargetCounts\":{\"node\":0}}}";
    return out;
}

// topk(rows, mean) or count(machines): the rows' means, then the count.
inline QByteArray top(const std::vector<int> &rows, int fleetSize, int cpus, int r, qint64 atMs)
{
    QByteArray out = kHead;
    out += "\"vector\",\"result\":[";
    for (int m : rows) {
        out += "{\"metric\":{\"instance\":\"" + QByteArray::fromStdString(label(m)) + "\"},\"value\":";
        appendSample(out, atMs, mean(m, cpus, r));
        out += "},";
    }
    out += "{\"metric\":{},\"value\":";
    appendSample(out, atMs, fleetSize);
    out += "}]}}";
    return out;
}

inline QByteArray seriesMetric(int m, int c)
{
    return "{\"metric\":{\"cpu\":\"" + QByteArray::number(c) + "\",\"instance\":\"" + QByteArray::fromStdString(label(m))
         + "\"},";
}

// One series for each processor of the machines, in an answer of the given
// result type; value writes what follows a series' labels.
template <typename Value>
QByteArray everyProcessor(const std::vector<int> &machines, int cpus, const char *type, int bytesEach, Value value)
{
    QByteArray out = kHead;
    out.reserve(int(machines.size()) * cpus * bytesEach + 64);
    out += '"' + QByteArray(type) + "\",\"result\":[";
    bool first = true;
    for (int m : machines)
        for (int c = 0; c < cpus; ++c) {
            if (!first)
                out += ',';
            first = false;
            out += seriesMetric(m, c);
            value(out, m, c);
            out += '}';
        }
    out += "]}}";
    return out;
}

// The per-processor fractions of the machines asked for, at one instant.
inline QByteArray perCpu(const std::vector<int> &machines, int cpus, int r, qint64 atMs)
{
    return everyProcessor(machines, cpus, "vector", 100, [&](QByteArray &out, int m, int c) {
        out += "\"value\":";
        appendSample(out, atMs, fraction(m, c, r));
    });
}

// The same query over a range: a point every step from start to end,
// refreshes counted back from r.
inline QByteArray range(const std::vector<int> &machines, int cpus, int r, qint64 startS, qint64 endS, qint64 stepS)
{
    const int points = int(std::max<qint64>(0, (endS - startS) / std::max<qint64>(1, stepS) + 1));
    return everyProcessor(machines, cpus, "matrix", 80 + points * 30, [&](QByteArray &out, int m, int c) {
        out += "\"values\":[";
        for (int k = 0; k < points; ++k) {
            if (k)
                out += ',';
            appendSample(out, (startS + k * stepS) * 1000, fraction(m, c, r - (points - 1 - k)));
        }
        out += ']';
    });
}

// The machines named by the query's instance regex (alternatives of
// regex-quoted labels inside a PromQL string), or none when it has none.
inline std::vector<int> machinesAskedFor(const QString &query)
{
    std::vector<int> out;
    const QString key = QStringLiteral("instance=~\"");
    const int at = int(query.indexOf(key));
    if (at < 0)
        return out;
    QString alternatives;
    for (int i = at + int(key.size()); i < query.size() && query.at(i) != QLatin1Char('"'); ++i) {
        if (query.at(i) == QLatin1Char('\\'))
            ++i; // the string's escape of the regex's backslash, then the regex's own
        if (i < query.size() && query.at(i) == QLatin1Char('\\'))
            ++i;
        if (i < query.size())
            alternatives += query.at(i);
    }
    for (const QString &one : alternatives.split(QLatin1Char('|'))) {
        int m = -1;
        if (std::sscanf(one.toLatin1().constData(), "host-%d.", &m) == 1)
            out.push_back(m);
    }
    return out;
}

} // namespace kypromanswers
