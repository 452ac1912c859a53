// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// How long the fleet meter holds the GUI thread, for both fleet benchmarks:
// every event the GUI thread delivers at the outermost level is timed, and
// only those: other threads' events pass through notify() as well. An
// answer reaches the widget through queued calls (QEvent::MetaCall: the
// network reply's signals and the parser's result), so the longest of those
// between one answered() and the next is that answer's hold; the event in
// which the first good answer came in (it makes the rows) is kept apart.
// Painting and every other event are counted apart too.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <vector>

// A fleet size the benchmarks take from the environment (KY_FLEET_*): a
// positive integer, or fallback.
inline int kyFleetEnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

class KyFleetHoldApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Hold {
        double answerMs = 0; // the longest queued call since the answer before
        double otherMs = 0;  // the longest other event (painting, timers, input)
        bool ok = false;
        bool first = false; // the first good answer: the rows were made in it
    };

    // To be called from a slot of the widget's answered(): the hold is
    // closed once the event the signal came in has returned.
    void answered(bool ok)
    {
        m_closing = true;
        m_closingOk = ok;
    }

    void reset()
    {
        holds.clear();
        m_answerMs = m_otherMs = 0;
        m_closing = m_sawGood = false;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads' events come here too (Qt's network thread, a
        // server's): they hold no GUI thread, and would upset the depth.
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const bool queuedCall = event->type() == QEvent::MetaCall;
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) * 1e-6;
        --m_depth;
        // The event the answer was taken in counts as the answer's, whatever
        // its type.
        double &worst = queuedCall || m_closing ? m_answerMs : m_otherMs;
        worst = std::max(worst, ms);
        if (m_closing) {
            Hold h;
            h.answerMs = m_answerMs;
            h.otherMs = m_otherMs;
            h.ok = m_closingOk;
            h.first = m_closingOk && !m_sawGood;
            m_sawGood = m_sawGood || m_closingOk;
            holds.push_back(h);
            m_answerMs = m_otherMs = 0;
            m_closing = false;
        }
        return done;
    }

    std::vector<Hold> holds;

private:
    int m_depth = 0;
    double m_answerMs = 0, m_otherMs = 0;
    bool m_closing = false, m_closingOk = false, m_sawGood = false;
};

// The q-quantile (0 to 1) of the values, by the nearest rank below; 0 for none.
inline double kyQuantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1))];
}

// The steady answers' holds (good ones after the first) and other events.
struct KyHoldFigures {
    double firstMs = 0, medianMs = 0, p95Ms = 0, maxMs = 0;
    double otherMedianMs = 0, otherMaxMs = 0;
    int answers = 0, good = 0;
};

inline KyHoldFigures kyHoldFigures(const std::vector<KyFleetHoldApplication::Hold> &holds)
{
    KyHoldFigures f;
    std::vector<double> steady, other;
    for (const KyFleetHoldApplication::Hold &h : holds) {
        ++f.answers;
        f.good += h.ok;
        other.push_back(h.otherMs);
        if (h.first)
            f.firstMs = h.answerMs;
        else if (h.ok)
            steady.push_back(h.answerMs);
    }
    f.medianMs = kyQuantile(steady, 0.5);
    f.p95Ms = kyQuantile(steady, 0.95);
    f.maxMs = kyQuantile(steady, 1.0);
    f.otherMedianMs = kyQuantile(other, 0.5);
    f.otherMaxMs = kyQuantile(other, 1.0);
    return f;
}
