// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Builds, samples and destroys samplers on a fixture machine, over and
// over, along every path that allocates or frees: a failed first reading,
// a snapshot that has to grow, a reading with fewer processors, failed
// samples, both record modes and all the texts. Memory checkers watch it;
// it checks only that the record counts add up.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "kyfixturemachine.h"
#include "kymaccpustatus.h"

namespace {

void setMachine(const KyFixtureMachine &m, int n, quint64 tick)
{
    QList<KyFixtureMachine::Cpu> cpus;
    for (int i = 0; i < n; ++i)
        cpus.append(KyFixtureMachine::Cpu{i, tick + i, tick / 2, tick / 3, tick * 4, 1, 0, 0, 0});
    m.setStat(cpus);
    m.setPresent(n == 1 ? QByteArray("0") : "0-" + QByteArray::number(n - 1));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 3000;

    // Every construction prints its line; thousands of them help nobody.
    std::ofstream sink("/dev/null");
    std::streambuf *const console = std::cout.rdbuf(sink.rdbuf());

    KyFixtureMachine m;
    m.makeMachine(4);
    m.use();

    std::vector<CpuStatusOfAllProcs> loads;
    std::string text;
    quint64 tick = 1000;
    int failures = 0;
    for (int c = 0; c < cycles; ++c) {
        if (c % 50 == 0)
            m.use(); // the layer starts over too
        const bool failFirst = c % 4 == 0;
        if (failFirst)
            m.write(QStringLiteral("proc/stat"), QByteArray());
        else
            setMachine(m, 2 + c % 3, tick);

        KyMacCpuStatus *s = new KyMacCpuStatus;
        const int shapes[] = {4, 7, 1, 0, 3};
        for (int n : shapes) {
            tick += 37;
            if (n == 0)
                m.write(QStringLiteral("proc/stat"), "cpu0 broken\n");
            else
                setMachine(m, n, tick);
            loads.clear();
            s->currentLoad(loads, false);
            const std::size_t perProcessor = loads.size();
            s->currentLoad(loads, true);
            if (perProcessor != std::size_t(n) || loads.size() != (n ? perProcessor + 1 : 0)) {
                ++failures;
                std::fprintf(stderr, "cycle %d: %d processors gave %zu + %zu records\n", c, n,
                             perProcessor, loads.size() - perProcessor);
            }
        }
        s->getCpuName(text);
        s->getCpuSpeed(text);
        s->_cpuPrettyName(text);
        s->loadAverage(text);
        s->currentProcessorTasks(text);
        delete s;
    }

    std::cout.rdbuf(console);
    std::printf("%d cycles, %d failures\n", cycles, failures);
    return failures == 0 ? 0 : 1;
}
