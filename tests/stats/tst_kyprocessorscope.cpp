// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The processors this process may run on: the status line, the affinity
// met with the online list, and the reader on fixture trees.
#include <QtTest>

#include <string>
#include <vector>

#include "kyfixturemachine.h"
#include "kyprocessorscope_p.h"

using kysys::readProcessorScope;
using kysys::scopeProcessors;

using Cpus = std::vector<unsigned>;
// Checks, from the inside out, how the processors open to a process are worked out: first the
// value taken from a status text, then that value cut down by the online list, then both read from
// files of a fixture machine. Each table function fills rows which the test of the same name
// fetches by column name, so names and types have to agree between the two. The expected
// processors travel as Cpus, which QFETCH can carry only because the type is declared to Qt's
// meta-type system here.
Q_DECLARE_METATYPE(Cpus)

class TestKyProcessorScope : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusLine_data();
    void statusLine();
    void scope_data();
    void scope();
    void reader_data();
    void reader();
};

void TestKyProcessorScope::statusLine_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value");
    // The mask's key is a shorter cousin of the wanted one, so each row built on this head also
    // proves the search passes over it. Hexadecimal 28 is 8 + 32, bits 3 and 5, the same
    // processors as the list "3,5".
    const QByteArray head("Name:\tcat\nThreads:\t1\nCpus_allowed:\t28\n");
    QTest::newRow("taskset -c 3,5") << head + "Cpus_allowed_list:\t3,5\nMems_allowed_list:\t0\n" << true << "3,5";
    QTest::newRow("last line, no newline") << head + "Cpus_allowed_list:\t0-14" << true << "0-14";
    QTest::newRow("blanks around") << QByteArray("Cpus_allowed_list: \t 0-3 \t\n") << true << "0-3";
    // "Cpus_allowed:" is the hexadecimal mask: another key.
    QTest::newRow("only the mask") << head << false << "";
    QTest::newRow("empty value") << QByteArray("Cpus_allowed_list:\t\n") << false << "";
    // The key counts only at the start of a line, or a process name could pose as it.
    QTest::newRow("key inside a line") << QByteArray("Name:\tCpus_allowed_list:\t1\n") << false << "";
}

void TestKyProcessorScope::statusLine()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, ok);
    QFETCH(QString, value);
    // A marker: on failure the output must keep it, neither cleared nor half written.
    std::string got = "untouched";
    QCOMPARE(kysys::parseCpusAllowedList(status.constData(), std::size_t(status.size()), &got), ok);
    QCOMPARE(QString::fromStdString(got), ok ? value : QStringLiteral("untouched"));
}

void TestKyProcessorScope::scope_data()
{
    QTest::addColumn<QByteArray>("allowed");
    QTest::addColumn<QByteArray>("online");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Cpus>("cpus");
    QTest::newRow("taskset -c 3,5") << QByteArray("3,5") << QByteArray("0-7\n") << true << Cpus{3, 5};
    QTest::newRow("whole machine") << QByteArray("0-3") << QByteArray("0-3\n") << true << Cpus{0, 1, 2, 3};
    // The mask names every possible processor; the offline ones get no cell.
    QTest::newRow("offline left out") << QByteArray("0-7") << QByteArray("0-2,5\n") << true << Cpus{0, 1, 2, 5};
    // 1-4 meets 3-7 in 3 and 4, and 6-9 meets it in 6 and 7; the lone 0 is not allowed.
    QTest::newRow("ranges cut across") << QByteArray("1-4,6-9") << QByteArray("0,3-7\n") << true
                                       << Cpus{3, 4, 6, 7};
    // An empty result is still a success: ok tells that the allowed list could be parsed, not that
    // a processor is left.
    QTest::newRow("allowed all offline") << QByteArray("6-7") << QByteArray("0-3\n") << true << Cpus{};
    QTest::newRow("no online list: the mask") << QByteArray("2,4") << QByteArray() << true << Cpus{2, 4};
    QTest::newRow("malformed online: the mask") << QByteArray("2,4") << QByteArray("4-2") << true << Cpus{2, 4};
    QTest::newRow("malformed allowed") << QByteArray("3-") << QByteArray("0-7") << false << Cpus{};
    QTest::newRow("empty allowed") << QByteArray("") << QByteArray("0-7") << false << Cpus{};
    // Expanding this would take 4294967296 entries, and with no online list nothing cuts it down,
    // so it has to be refused.
    QTest::newRow("beyond any kernel") << QByteArray("0-4294967295") << QByteArray() << false << Cpus{};
}

void TestKyProcessorScope::scope()
{
    QFETCH(QByteArray, allowed);
    QFETCH(QByteArray, online);
    QFETCH(bool, ok);
    QFETCH(Cpus, cpus);
    // Unlike the status line's output, this one is emptied on failure: the failing rows expect no
    // processors, so the 99 must go.
    Cpus got{99};
    QCOMPARE(scopeProcessors(allowed.toStdString(), online.toStdString(), got), ok);
    QCOMPARE(got, cpus);
}

// Both files through the roots: a fixture tree answers for itself.
void TestKyProcessorScope::reader_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("online");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Cpus>("cpus");
    QTest::newRow("container on 3 and 5") << QByteArray("Name:\tx\nCpus_allowed:\t28\nCpus_allowed_list:\t3,5\n")
                                          << QByteArray("0-7\n") << true << Cpus{3, 5};
    QTest::newRow("cpu 5 went offline") << QByteArray("Cpus_allowed_list:\t3,5\n") << QByteArray("0-4,6-7\n")
                                        << true << Cpus{3};
    // The hexadecimal mask is no fallback; without the list line the reader fails.
    QTest::newRow("old kernel, no list") << QByteArray("Name:\tx\nCpus_allowed:\t28\n") << QByteArray("0-7\n")
                                         << false << Cpus{};
}

void TestKyProcessorScope::reader()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, online);
    QFETCH(bool, ok);
    QFETCH(Cpus, cpus);
    KyFixtureMachine m;
    m.write(QStringLiteral("proc/self/status"), status);
    m.write(QStringLiteral("sys/devices/system/cpu/online"), online);
    // readProcessorScope takes no path, so the fixture has to be put in use before the call.
    m.use();
    Cpus got{99};
    QCOMPARE(readProcessorScope(got), ok);
    QCOMPARE(got, cpus);
}

QTEST_GUILESS_MAIN(TestKyProcessorScope)
#include "tst_kyprocessorscope.moc"
