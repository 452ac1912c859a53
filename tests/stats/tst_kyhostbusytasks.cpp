// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The busy-task walk on the machine's own procfs: a child pinned to one
// processor spins, and two walks a few hundred milliseconds apart must
// name it among that processor's busiest, with a share the processor's own
// ticks make plausible, and on no other processor. A loaded machine may
// give the child little of its processor for a while, so a few intervals
// are tried before the suite gives up, on the processor that was idlest.
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kybusytasks_p.h"
#include "kyprocparse_p.h"
#include "kysystemroots.h"

using namespace kysys;

namespace {

const char kChildName[] = "kybusyspin";

struct ProcessorTicks {
    std::uint64_t total = 0; // all modes summed
    std::uint64_t idle = 0; // idle and iowait
};

// Each processor's ticks since boot, by CPU number.
std::vector<ProcessorTicks> processorTicks()
{
    QFile f(QStringLiteral("/proc/stat"));
    std::vector<ProcessorTicks> ticks;
    if (!f.open(QIODevice::ReadOnly))
        return ticks;
    const QByteArray text = f.readAll();
    std::vector<kyproc::StatCpuLine> lines;
    if (!kyproc::parseProcStat(text.constData(), std::size_t(text.size()), lines))
        return ticks;
    for (const kyproc::StatCpuLine &line : lines) {
        if (line.cpu >= ticks.size())
            ticks.resize(line.cpu + 1);
        for (std::uint64_t field : line.fields)
            ticks[line.cpu].total += field;
        ticks[line.cpu].idle = line.fields[kyproc::StatIdle] + line.fields[kyproc::StatIowait];
    }
    return ticks;
}

// The processor of those this process may run on that was idlest over
// the last 200 ms: the one where the child meets the least competition.
int idlestProcessor()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return -1;
    const std::vector<ProcessorTicks> before = processorTicks();
    QTest::qSleep(200);
    const std::vector<ProcessorTicks> after = processorTicks();
    int best = -1;
    std::uint64_t bestIdle = 0;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (!CPU_ISSET(int(i), &allowed))
            continue;
        const std::uint64_t idle = after[i].idle - before[i].idle;
        if (best < 0 || idle > bestIdle) {
            best = int(i);
            bestIdle = idle;
        }
    }
    return best;
}

// A child that spins on cpu until killed (and dies with this process).
pid_t startSpinner(int cpu)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_NAME, kChildName);
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0)
        ::_exit(1);
    volatile std::uint64_t n = 0;
    for (;;)
        n = n + 1;
}

} // namespace

class TestKyHostBusyTasks : public QObject
{
    Q_OBJECT

private slots:
    void pinnedSpinnerIsNamed();
};

void TestKyHostBusyTasks::pinnedSpinnerIsNamed()
{
    KySetSystemRoots(nullptr, nullptr);
    const int cpu = idlestProcessor();
    QVERIFY(cpu >= 0);

    const pid_t child = startSpinner(cpu);
    QVERIFY(child > 0);
    BusyTasks busy;
    double best = 0; // the child's best share in an interval
    QString seen;
    for (int attempt = 0; attempt < 10 && best < 0.1; ++attempt) {
        const std::vector<ProcessorTicks> before = processorTicks();
        QVERIFY(busy.sample());
        QTest::qSleep(300);
        const std::vector<ProcessorTicks> after = processorTicks();
        QVERIFY(busy.sample());
        QVERIFY(std::size_t(cpu) < before.size() && std::size_t(cpu) < after.size());
        const std::uint64_t interval = after[std::size_t(cpu)].total - before[std::size_t(cpu)].total;
        const std::vector<BusyTask> top = busy.busiest(unsigned(cpu), interval);
        QVERIFY(top.size() <= kBusyTaskCount);
        seen = QString::fromStdString(busyTasksLine("top:", top));
        for (const BusyTask &t : top) {
            QVERIFY(t.share > 0.0 && t.share <= 1.0);
            if (t.pid == std::uint64_t(child)) {
                QCOMPARE(QString::fromStdString(t.name), QLatin1String(kChildName));
                best = std::max(best, t.share);
            }
        }
        // Pinned: it never shows on another processor.
        for (std::size_t other = 0; other < after.size(); ++other) {
            if (int(other) == cpu)
                continue;
            for (const BusyTask &t : busy.busiest(unsigned(other), after[other].total - before[other].total))
                QVERIFY2(t.pid != std::uint64_t(child), qPrintable(QStringLiteral("on cpu %1").arg(other)));
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Spinning, it had a fair part of its processor in some interval even
    // on a loaded machine.
    QVERIFY2(best >= 0.1, qPrintable(QStringLiteral("cpu %1: \"%2\"").arg(cpu).arg(seen)));
    qInfo("cpu %d: %s", cpu, qPrintable(seen));
}

QTEST_GUILESS_MAIN(TestKyHostBusyTasks)
#include "tst_kyhostbusytasks.moc"
