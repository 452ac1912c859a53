// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Canned Prometheus answers for the fleet's tests: per-processor fractions
// and the top query's rows.
#ifndef KYFLEETANSWERS_H
#define KYFLEETANSWERS_H

#include <QByteArray>
#include <QList>
#include <QtNumeric>

// Per-processor fractions as a server computes them: -1 for a processor
// that did not run; NaN leaves the processor out.
struct Fractions {
    const char *machine;
    QList<double> cpus;
};

inline QByteArray vectorOf(const QByteArray &samples)
{
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[" + samples + "]}}";
}

inline QByteArray vectorBody(const QList<Fractions> &machines, const char *label = "instance")
{
    QByteArray out;
    for (const Fractions &m : machines) {
        for (int c = 0; c < m.cpus.size(); ++c) {
            if (qIsNaN(m.cpus[c]))
                continue;
            if (!out.isEmpty())
                out += ',';
            out += "{\"metric\":{\"cpu\":\"" + QByteArray::number(c) + "\",\"" + label + "\":\"" + m.machine
                 + "\"},\"value\":[1703260800.5,\"" + QByteArray::number(m.cpus[c], 'g', 17) + "\"]}";
        }
    }
    return vectorOf(out);
}

// The rows a server chose, and its count of the whole fleet.
inline QByteArray topBody(const QList<QByteArray> &machines, int count)
{
    QByteArray out;
    for (const QByteArray &m : machines)
        out += "{\"metric\":{\"instance\":\"" + m + "\"},\"value\":[1703260800.5,\"0.5\"]},";
    return vectorOf(out + "{\"metric\":{},\"value\":[1703260800.5,\"" + QByteArray::number(count) + "\"]}");
}

#endif // KYFLEETANSWERS_H
