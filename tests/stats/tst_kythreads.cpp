// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the README promises about threads: samplers on several threads at
// once, each with its own KyMacCpuStatus, alongside the other queries and
// roots that change under them. Run plainly it checks the results; the
// ThreadSanitizer build (KY_SANITIZE_THREAD) checks that nothing races.
#include <QtTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kyfixturemachine.h"
#include "kymaccpustatus.h"
#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

class TestKyThreads : public QObject
{
    Q_OBJECT

private slots:
    void samplersOnSeveralThreads();
};

void TestKyThreads::samplersOnSeveralThreads()
{
    KyFixtureMachine a, b;
    a.makeMachine(2);
    b.makeMachine(5);
    a.use();

    std::atomic<bool> stop{false};
    std::atomic<int> outOfRange{0};
    std::atomic<long> records{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            KyMacCpuStatus sampler;
            std::vector<CpuStatusOfAllProcs> v;
            std::string text;
            while (!stop.load()) {
                v.clear();
                sampler.currentLoad(v, t % 2 == 1);
                for (const CpuStatusOfAllProcs &r : v) {
                    const double busy = r.systemLoad + r.userLoad + r.niceLoad;
                    if (!(busy >= 0 && busy <= 1 + 1e-9))
                        ++outOfRange;
                }
                records += long(v.size());
                sampler.loadAverage(text);
                sampler.currentProcessorTasks(text);
                int mib[2] = {CTL_HW, HW_NCPU};
                int n = 0;
                std::size_t len = sizeof n;
                kysys::sysctl(mib, 2, &n, &len, nullptr, 0);
                kysys::readKernelFile(Root::Proc, "loadavg", text);
                text = KyProcRoot();
            }
        });
    }
    // The machine moves on and the roots change under the samplers, from
    // this thread only, as the README asks.
    for (int round = 0; round < 200; ++round) {
        const KyFixtureMachine &m = round % 2 ? b : a;
        QList<KyFixtureMachine::Cpu> cpus;
        const int n = round % 2 ? 5 : 2;
        for (int i = 0; i < n; ++i)
            cpus.append(KyFixtureMachine::Cpu{i, quint64(100 + round * 7 * (i + 1)), 0, quint64(100 + round),
                                              quint64(1000 + round * 50), 0, 0, 0, 0});
        m.setStat(cpus);
        if (round % 20 == 19)
            m.use();
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread &w : workers)
        w.join();
    QCOMPARE(outOfRange.load(), 0);
    QVERIFY(records.load() > 0);
}

QTEST_GUILESS_MAIN(TestKyThreads)
#include "tst_kythreads.moc"
