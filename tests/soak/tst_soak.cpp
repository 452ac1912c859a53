// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A panel on a fake machine refreshed many times over (KY_SOAK_REFRESHES,
// default one million), while processors go offline and come back with
// reset counters, counters wrap past 2^32 and a reading now and then
// fails. The heap must not grow once warm and no refresh may lose its
// signal.
#include <QtTest>

#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KY_SOAK_ASAN 1
#endif
#if defined(KY_SOAK_ASAN)
// From the sanitizer runtime (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "kycpuinfoex.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"

namespace {

const int kCpus = 4;

// Heap bytes in use: the arena's and those in their own mappings (under
// AddressSanitizer, which replaces the allocator, its own count).
qint64 heapInUse()
{
#if defined(KY_SOAK_ASAN)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<qint64>(mi.uordblks + mi.hblkhd);
#else
    return -1;
#endif
}

// Rewrites <proc>/stat in place from a fixed buffer, so that the writer
// itself allocates nothing between the two heap samples.
class StatWriter
{
public:
    explicit StatWriter(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC))
    {
        for (int c = 0; c < kCpus; ++c) {
            // Each processor starts at its own distance below 2^32 so the
            // wraps do not all fall on one refresh.
            const quint64 base = (Q_UINT64_C(1) << 32) - 40000 * Q_UINT64_C(1) * (c + 1);
            for (int f = 0; f < 8; ++f)
                m_fields[c][f] = base + f;
            m_online[c] = true;
        }
    }
    ~StatWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // The machine after refresh i: steady work on every processor, one
    // processor with a fast idle counter (it wraps every few hundred
    // refreshes), cpu3 offline for 50 refreshes out of every 1000 and back
    // with counters reset, cpu1 offline briefly now and then, and every
    // 5000th reading an empty file.
    void step(quint64 i)
    {
        const bool fail = i % 5000 == 4999;
        const bool cpu3Off = i % 1000 >= 950;
        if (i % 1000 == 0 && i > 0)
            for (int f = 0; f < 8; ++f)
                m_fields[3][f] = f; // came back with its counters started afresh
        m_online[1] = i % 777 > 2;
        m_online[3] = !cpu3Off;

        for (int c = 0; c < kCpus; ++c) {
            m_fields[c][0] += 30 + (i + c) % 40; // user
            m_fields[c][1] += i % 3;             // nice
            m_fields[c][2] += 10 + c;            // system
            m_fields[c][3] += c == 2 ? 5000000 : 60; // idle
            m_fields[c][4] += i % 2;             // iowait
            m_fields[c][5] += 1;                 // irq
            m_fields[c][6] += 2;                 // softirq
            m_fields[c][7] += c == 0 ? 1 : 0;    // steal
        }

        int len = 0;
        if (!fail) {
            len += std::snprintf(m_text + len, sizeof(m_text) - len, "cpu  0 0 0 0 0 0 0 0 0 0\n");
            for (int c = 0; c < kCpus; ++c) {
                if (!m_online[c])
                    continue;
                const quint64 *v = m_fields[c];
                len += std::snprintf(m_text + len, sizeof(m_text) - len,
                                     "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu 0 0\n", c,
                                     static_cast<unsigned long long>(v[0]), static_cast<unsigned long long>(v[1]),
                                     static_cast<unsigned long long>(v[2]), static_cast<unsigned long long>(v[3]),
                                     static_cast<unsigned long long>(v[4]), static_cast<unsigned long long>(v[5]),
                                     static_cast<unsigned long long>(v[6]), static_cast<unsigned long long>(v[7]));
            }
            len += std::snprintf(m_text + len, sizeof(m_text) - len, "intr 0\nctxt 0\nbtime 0\n");
        }
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, m_text, static_cast<size_t>(len), 0) != len)
            qFatal("cannot rewrite the fixture stat file");
    }

private:
    int m_fd;
    quint64 m_fields[kCpus][8];
    bool m_online[kCpus];
    char m_text[1024];
};

} // namespace

class TstSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refreshManyTimes();
};

void TstSoak::refreshManyTimes()
{
    if (heapInUse() < 0)
        QSKIP("needs glibc's mallinfo2 (or AddressSanitizer) to read the heap");

    bool ok = false;
    quint64 refreshes = qEnvironmentVariable("KY_SOAK_REFRESHES").toULongLong(&ok);
    if (!ok || refreshes == 0)
        refreshes = 1000000;
    // Long enough for every pattern of the machine (the 5000-refresh cycle
    // included) and Qt's lazily built caches to have shown up once.
    const quint64 warmup = qMin<quint64>(10000, refreshes / 2);

    KyFixtureMachine machine;
    machine.makeMachine(kCpus);
    machine.use();
    StatWriter stat(machine.procRoot() + QStringLiteral("/stat"));
    QVERIFY(stat.isOpen());
    stat.step(0);

    CKyCpuInfoEx::m_nCpuNumber = 0;
    KyCpuInfoWnd panel;
    // Refreshes come from the loop below only; the event loop still runs
    // now and then, to paint the cells.
    QTimer *timer = panel.findChild<QTimer *>();
    QVERIFY(timer);
    timer->stop();
    panel.resize(200, 60);
    panel.show();

    quint64 emitted = 0;
    connect(&panel, &KyCpuInfoWnd::totleCpuUsage, &panel, [&emitted](const QString &) { ++emitted; });

    qint64 before = 0;
    for (quint64 i = 1; i <= refreshes; ++i) {
        stat.step(i);
        panel.showCpuUsage();
        if (i % 256 == 0)
            QCoreApplication::processEvents();
        if (i == warmup) {
            QCoreApplication::processEvents();
            before = heapInUse();
        }
        if (emitted != i)
            QFAIL(qPrintable(QStringLiteral("refresh %1 emitted %2 signals in all").arg(i).arg(emitted)));
    }
    QCoreApplication::processEvents();
    const qint64 after = heapInUse();

    qInfo("soak: %llu refreshes, heap in use after %llu warm-up refreshes: %lld bytes, at the end: %lld bytes",
          static_cast<unsigned long long>(refreshes), static_cast<unsigned long long>(warmup),
          static_cast<long long>(before), static_cast<long long>(after));
    QCOMPARE(emitted, refreshes);
    // A block lost on every refresh exceeds this at once, one lost every
    // thousand refreshes over the full run.
    QVERIFY2(after - before <= 4096, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(after - before)));
}

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
