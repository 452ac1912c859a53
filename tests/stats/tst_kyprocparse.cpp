// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The procfs/sysfs parsers on their own, table-driven. Every row is also
// run from an exact-size heap copy (so a read past len is caught by the
// sanitizers) and at every shorter length (no crash, no read past len).
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kyprocparse_p.h"
#include "kylocalehelper.h"

using kyproc::StatCpuLine;

// Checks the text parsers one by one against tables of well-formed and malformed input. Each row
// goes from a _data function into an exact-size heap copy, through one parser, and is compared
// both for the returned bool and for the outputs. Outputs start with marker values, because the
// parsers promise more than a false: the scalar ones leave their outputs alone on failure, while
// parseProcStat empties its vector. Further tests cover what a table can't: thousands of generated
// numbers, the numeric locale, cut-off texts and null input. This list type carries a parsed
// line's values, so one QCOMPARE can check them together.
typedef QList<quint64> U64List;

namespace {

// An exact-size heap copy: one byte past it is out of bounds.
struct ExactCopy {
    // An empty text still allocates one byte, so the parser gets a real pointer with length 0; the
    // null pointer is left to nullData.
    explicit ExactCopy(const QByteArray &text)
        : size(static_cast<std::size_t>(text.size())),
          data(new char[size ? size : 1])
    {
        // An empty copy needs no bytes moved, and the spare byte stays outside the length the
        // parser is given.
        if (size)
            std::memcpy(data.get(), text.constData(), size);
    }
    // Has to stay declared before data: members are initialised in declaration order, and data's
    // initialiser reads size.
    std::size_t size;
    std::unique_ptr<char[]> data;
};

// A line's fields as a list: cpu, the eight fields, then how many
// counters the line had.
U64List asList(const StatCpuLine &line)
{
    U64List out;
    out << line.cpu;
    // Fields go out in index order, so the expected lists in the table depend on the order of the
    // field indices. A line with fewer counters still gives ten values, its absent fields showing
    // as 0.
    for (int i = 0; i < kyproc::StatFieldCount; ++i)
        out << line.fields[i];
    out << line.columns;
    return out;
}

} // namespace

// Qt Test runs the private slots, pairing each name with its _data twin and calling the test once
// per row; slots without a twin run once. A new table needs both slots, spelled alike.
class TestKyProcParse : public QObject
{
    Q_OBJECT

private slots:
    void parseProcStat_data();
    void parseProcStat();
    void parseProcStatKeepsCapacity();
    void numbersRoundTrip();
    void parseCpuList_data();
    void parseCpuList();
    void parseUnsigned_data();
    void parseUnsigned();
    void parseCpuInfoMHz_data();
    void parseCpuInfoMHz();
    void parseLoadAvg_data();
    void parseLoadAvg();
    void parseLoadAvgMatchesStrtodForKernelFormat();
    void parseLoadAvgThreads_data();
    void parseLoadAvgThreads();
    void parseLoadAvgUnderGermanLocale();
    void parseStatProcesses_data();
    void parseStatProcesses();
    void parsePidStatThreads_data();
    void parsePidStatThreads();
    void parsePidStat_data();
    void parsePidStat();
    void everyPrefixIsSafe_data();
    void everyPrefixIsSafe();
    void nullData();
};

// Rows up to the duplicate numbers must parse, the rest must fail. The lines column of a failing
// row stays empty, as the test stops before comparing it.
void TestKyProcParse::parseProcStat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<U64List>>("lines"); // cpu, user nice system idle iowait irq softirq steal, columns

    // The aggregate has no processor number and must yield no entry. It leads many rows to show
    // that it is neither returned nor mistaken for processor 0.
    const QByteArray agg = "cpu  1 2 3 4 5 6 7 8 9 10\n";
    // Eight of the ten counters are kept, yet the last expected value is 10: columns counts what
    // the line had, not what was stored.
    QTest::newRow("ten fields, guest dropped")
        << QByteArray(agg + "cpu0 1 2 3 4 5 6 7 8 9 10\n") << true
        << QList<U64List>{{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}};
    // Four counters are the fewest accepted; irq, steal and the others not given read 0, and the
    // trailing 4 lets a caller tell such zeros from measured ones.
    QTest::newRow("four fields (2.4 kernel)")
        << QByteArray("cpu  10 1 20 300\ncpu0 10 1 20 300\npage 1 2\n") << true
        << QList<U64List>{{0, 10, 1, 20, 300, 0, 0, 0, 0, 4}};
    QTest::newRow("seven fields (2.6.0)") << QByteArray(agg + "cpu3 1 2 3 4 5 6 7\n") << true
                                          << QList<U64List>{{3, 1, 2, 3, 4, 5, 6, 7, 0, 7}};
    QTest::newRow("eleven fields (a newer kernel)")
        << QByteArray(agg + "cpu1 1 2 3 4 5 6 7 8 9 10 11\n") << true
        << QList<U64List>{{1, 1, 2, 3, 4, 5, 6, 7, 8, 11}};
    // Entries come out as 5, 0, 1024: the parser neither sorts them nor fills the gaps.
    QTest::newRow("file order kept, gaps allowed")
        << QByteArray(agg + "cpu5 1 1 1 1\ncpu0 2 2 2 2\ncpu1024 3 3 3 3\n") << true
        << QList<U64List>{{5, 1, 1, 1, 1, 0, 0, 0, 0, 4}, {0, 2, 2, 2, 2, 0, 0, 0, 0, 4}, {1024, 3, 3, 3, 3, 0, 0, 0, 0, 4}};
    QTest::newRow("no trailing newline") << QByteArray(agg + "cpu0 1 2 3 4 5 6 7 8") << true
                                         << QList<U64List>{{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}};
    // The blank before the newline must not count as a ninth counter, hence the 8 at the end.
    QTest::newRow("tabs and runs of blanks, trailing blank")
        << QByteArray("cpu0\t1  2\t\t3 4 5 6 7 8 \n") << true << QList<U64List>{{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}};
    QTest::newRow("uint64 max") << QByteArray("cpu0 18446744073709551615 0 0 0\n") << true
                                << QList<U64List>{{0, Q_UINT64_C(18446744073709551615), 0, 0, 0, 0, 0, 0, 0, 4}};
    // A line is a processor's only if a digit follows "cpu". "cpufoo" and the bare "cpu" are
    // therefore skipped, whereas "cpu0x" further down starts like a processor line and fails the
    // text.
    QTest::newRow("other lines skipped, cpufreq-like names too")
        << QByteArray("intr 1 2 3\ncpufoo 1 2\ncpu\ncpu0 1 2 3 4\nsoftirq 1\n") << true
        << QList<U64List>{{0, 1, 2, 3, 4, 0, 0, 0, 0, 4}};
    QTest::newRow("duplicate numbers are the layer's business")
        << QByteArray("cpu0 1 2 3 4\ncpu0 5 6 7 8\n") << true
        << QList<U64List>{{0, 1, 2, 3, 4, 0, 0, 0, 0, 4}, {0, 5, 6, 7, 8, 0, 0, 0, 0, 4}};

    // A text without a processor line is a failure, not a success with an empty vector; the next
    // row shows the same for an aggregate on its own.
    QTest::newRow("empty") << QByteArray() << false << QList<U64List>{};
    QTest::newRow("aggregate only") << QByteArray(agg + "intr 0\n") << false << QList<U64List>{};
    QTest::newRow("three fields") << QByteArray(agg + "cpu0 1 2 3\n") << false << QList<U64List>{};
    QTest::newRow("no fields") << QByteArray(agg + "cpu0\n") << false << QList<U64List>{};
    QTest::newRow("no fields, blank") << QByteArray(agg + "cpu0 \n") << false << QList<U64List>{};
    // One bad counter rejects the whole text instead of dropping its line, which would look like a
    // processor gone offline.
    QTest::newRow("letter") << QByteArray("cpu0 1 2 x 4\n") << false << QList<U64List>{};
    QTest::newRow("negative") << QByteArray("cpu0 1 2 -3 4\n") << false << QList<U64List>{};
    QTest::newRow("plus sign") << QByteArray("cpu0 1 2 +3 4\n") << false << QList<U64List>{};
    // This is 2^64, one above the largest value; wrapping would turn it into a believable 0.
    QTest::newRow("beyond uint64") << QByteArray("cpu0 18446744073709551616 0 0 0\n") << false
                                   << QList<U64List>{};
    QTest::newRow("far beyond uint64") << QByteArray("cpu0 99999999999999999999999999 0 0 0\n") << false
                                       << QList<U64List>{};
    // 4294967296 is 2^32, which cut down to 32 bits would pass for processor 0.
    QTest::newRow("cpu number beyond unsigned") << QByteArray("cpu4294967296 1 2 3 4\n") << false
                                                << QList<U64List>{};
    QTest::newRow("junk after cpu number") << QByteArray("cpu0x 1 2 3 4\n") << false << QList<U64List>{};
    QTest::newRow("glued field") << QByteArray("cpu0 1 2 3 4a\n") << false << QList<U64List>{};
    QTest::newRow("carriage return") << QByteArray("cpu0 1 2 3 4\r\n") << false << QList<U64List>{};
    // The length is given because the bytes after the NUL would otherwise be lost: 12 characters,
    // the NUL, 3 more, and the literal's own terminator make 17.
    QTest::newRow("NUL inside a line") << QByteArray("cpu0 1 2 3 4\0 5\n", 17) << false << QList<U64List>{};
    QTest::newRow("decimal point") << QByteArray("cpu0 1 2 3 4.5\n") << false << QList<U64List>{};
    QTest::newRow("cpu number glued to a colon") << QByteArray(agg + "cpu0: 1 2 3 4\n") << false << QList<U64List>{};
    // ':' follows '9' in ASCII, so a digit test one character too wide would take it for a ten and
    // read this counter as 4 * 10 + 10 = 50. The colon rows of the other tables guard the same
    // edge.
    QTest::newRow("field glued to a colon") << QByteArray("cpu0 1 2 3 4:\n") << false << QList<U64List>{};
    // The good first line must not survive: a text cut in the middle of a line gives no entries at
    // all.
    QTest::newRow("one good, one truncated") << QByteArray("cpu0 1 2 3 4\ncpu1 1 2") << false
                                             << QList<U64List>{};
}

void TestKyProcParse::parseProcStat()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QList<U64List>, lines);

    const ExactCopy copy(text);
    std::vector<StatCpuLine> out(3); // stale contents must go
    QCOMPARE(kyproc::parseProcStat(copy.data.get(), copy.size, out), ok);
    // Lines parsed before the bad one have to be removed too, so a caller never sees part of a
    // machine.
    if (!ok) {
        QVERIFY(out.empty());
        return;
    }
    QList<U64List> got;
    for (const StatCpuLine &line : out)
        got << asList(line);
    QCOMPARE(got, lines);
}

void TestKyProcParse::parseProcStatKeepsCapacity()
{
    // The layer relies on clear() semantics: capacity is reused.
    const QByteArray text = "cpu0 1 2 3 4\ncpu1 1 2 3 4\ncpu2 1 2 3 4\n";
    std::vector<StatCpuLine> out;
    QVERIFY(kyproc::parseProcStat(text.constData(), std::size_t(text.size()), out));
    // Both the address and the capacity are kept: a parser that built a new vector and swapped it
    // in could match the capacity, but would not keep the storage.
    const StatCpuLine *before = out.data();
    const std::size_t capacity = out.capacity();
    QVERIFY(kyproc::parseProcStat(text.constData(), std::size_t(text.size()), out));
    QCOMPARE(out.data(), before);
    QCOMPARE(out.capacity(), capacity);
}

void TestKyProcParse::numbersRoundTrip()
{
    // Every length from 1 to 20 digits, with and without eight more bytes
    // after the number (the parser converts up to eight digits at a time
    // when it can), at the end of an exact-size buffer too.
    std::uint64_t x = 0x9e3779b97f4a7c15ull;
    // Chosen at the edges: 99999999 and 100000000 lie on either side of an eight-digit block, the
    // next-to-last pair on either side of 20 digits, and the last is the largest uint64.
    QList<quint64> values{0, 9, 10, 99999999, 100000000, 1234567, 12345678, 123456789,
                          Q_UINT64_C(9999999999999999999), Q_UINT64_C(10000000000000000000),
                          Q_UINT64_C(18446744073709551615)};
    // A xorshift generator from a fixed seed, so a failing value comes back on every run.
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The growing shift spreads the lengths: at i = 0 all 64 bits stay, giving up to 20
        // digits, and at i = 63 only 0 or 1 is left. Unshifted values would nearly all have 19 or
        // 20 digits.
        values << (x >> (i % 64));
    }
    std::vector<StatCpuLine> lines;
    for (quint64 v : values) {
        const QByteArray n = QByteArray::number(v);
        // With no tail the number's last digit is the last byte of the block, so an eight-byte
        // read that starts too late leaves it. The long tail offers enough bytes for the wide
        // path.
        for (const QByteArray &tail : {QByteArray(), QByteArray("\n"), QByteArray(" 1 2 3 4 5 6 7 8 9\n")}) {
            // parseUnsigned accepts one number and nothing more, so the tail with further numbers
            // is replaced by a plain newline here.
            const ExactCopy plain(n + (tail.isEmpty() ? QByteArray() : QByteArray("\n")));
            std::uint64_t got = 0;
            QVERIFY(kyproc::parseUnsigned(plain.data.get(), plain.size, &got));
            QCOMPARE(quint64(got), v);
            // The number stands first, second and fourth, with a 0 between, so a slip in the
            // position after a long number shows up in the fields behind it.
            const ExactCopy stat("cpu7 " + n + " " + n + " 0 " + n + tail);
            QVERIFY2(kyproc::parseProcStat(stat.data.get(), stat.size, lines), n.constData());
            // The vector is reused across all values, so this also shows that entries don't pile
            // up from call to call.
            QCOMPARE(lines.size(), std::size_t(1));
            QCOMPARE(lines[0].cpu, 7u);
            QCOMPARE(quint64(lines[0].fields[kyproc::StatUser]), v);
            QCOMPARE(quint64(lines[0].fields[kyproc::StatNice]), v);
            QCOMPARE(quint64(lines[0].fields[kyproc::StatIdle]), v);
        }
    }
    // One past the top, in every position.
    for (const QByteArray &big : {QByteArray("18446744073709551616"), QByteArray("99999999999999999999"),
                                  QByteArray("100000000000000000000"), QByteArray("000000000000000000001")}) {
        // The row with a leading zero has 21 digits but the value 1. It must pass, which rules out
        // refusing numbers by their length alone.
        const bool fits = big.startsWith('0');
        std::uint64_t got = 0;
        const ExactCopy copy(big);
        QCOMPARE(kyproc::parseUnsigned(copy.data.get(), copy.size, &got), fits);
        // The number stands in the fourth place with more counters behind it, so its overflow has
        // to be noticed in the middle of a line.
        const ExactCopy stat("cpu0 1 2 3 " + big + " 5 6 7 8\n");
        QCOMPARE(kyproc::parseProcStat(stat.data.get(), stat.size, lines), fits);
    }
}

// Two answers are checked separately, how many processors the list names and the highest one,
// since neither follows from the other once there are gaps.
void TestKyProcParse::parseCpuList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("highest");

    QTest::newRow("single") << QByteArray("0\n") << true << 1u << 0u;
    QTest::newRow("range") << QByteArray("0-3\n") << true << 4u << 3u;
    // 0, 1, 4 and 5 make a count of 4 with 5 as the highest; highest + 1 would give 6.
    QTest::newRow("gaps") << QByteArray("0-1,4-5\n") << true << 4u << 5u;
    QTest::newRow("singles") << QByteArray("0,2,4") << true << 3u << 4u;
    // 4 + 4 + 1 = 9 processors, the highest being 16.
    QTest::newRow("mixed") << QByteArray("0-3,8-11,16\n") << true << 9u << 16u;
    QTest::newRow("1024") << QByteArray("0-1023\n") << true << 1024u << 1023u;
    QTest::newRow("not from zero") << QByteArray("2-3\n") << true << 2u << 3u;
    // Blanks and newlines are accepted after the list, but not before it or inside an item, as the
    // rows below show.
    QTest::newRow("trailing blanks") << QByteArray("0-1 \n\n") << true << 2u << 1u;

    QTest::newRow("empty") << QByteArray() << false << 0u << 0u;
    QTest::newRow("newline only") << QByteArray("\n") << false << 0u << 0u;
    QTest::newRow("leading blank") << QByteArray(" 0-1\n") << false << 0u << 0u;
    QTest::newRow("open range") << QByteArray("0-\n") << false << 0u << 0u;
    QTest::newRow("negative") << QByteArray("-1\n") << false << 0u << 0u;
    QTest::newRow("descending") << QByteArray("3-1\n") << false << 0u << 0u;
    // Items have to ascend without overlapping: 2 already lies in 0-3, and counting both ranges in
    // full would give 8 for the six processors 0 to 5.
    QTest::newRow("overlapping") << QByteArray("0-3,2-5\n") << false << 0u << 0u;
    QTest::newRow("out of order") << QByteArray("4,0\n") << false << 0u << 0u;
    // Equal neighbours fail as well, otherwise processor 1 would be counted twice.
    QTest::newRow("repeated") << QByteArray("1,1\n") << false << 0u << 0u;
    QTest::newRow("empty item") << QByteArray("0,,1\n") << false << 0u << 0u;
    QTest::newRow("trailing comma") << QByteArray("0-3,\n") << false << 0u << 0u;
    QTest::newRow("letters") << QByteArray("a-b\n") << false << 0u << 0u;
    QTest::newRow("blank inside") << QByteArray("0 -3\n") << false << 0u << 0u;
    QTest::newRow("number beyond unsigned") << QByteArray("4294967296\n") << false << 0u << 0u;
    // Both ends fit an unsigned, but the count is 4294967296, one more than it can hold; wrapped,
    // it would come out as 0.
    QTest::newRow("count beyond unsigned") << QByteArray("0-4294967295\n") << false << 0u << 0u;
    QTest::newRow("number glued to a colon") << QByteArray("12:\n") << false << 0u << 0u;
    QTest::newRow("range glued to a colon") << QByteArray("0-3:\n") << false << 0u << 0u;
}

void TestKyProcParse::parseCpuList()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(uint, count);
    QFETCH(uint, highest);

    const ExactCopy copy(text);
    // Neither marker is the answer of a row, and the failure branch requires both to survive, so
    // the outputs may be written only once the whole list has been accepted.
    unsigned c = 77, h = 88;
    QCOMPARE(kyproc::parseCpuList(copy.data.get(), copy.size, &c, &h), ok);
    if (ok) {
        QCOMPARE(c, count);
        QCOMPARE(h, highest);
    } else {
        QCOMPARE(c, 77u);
        QCOMPARE(h, 88u);
    }
}

// The whole text has to be one decimal number, with blanks allowed only after it. Signs, fractions
// and a second number all fail instead of giving the part before them.
void TestKyProcParse::parseUnsigned_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");

    QTest::newRow("sysfs kHz") << QByteArray("2450000\n") << true << Q_UINT64_C(2450000);
    QTest::newRow("zero") << QByteArray("0") << true << Q_UINT64_C(0);
    // Leading zeros don't switch to octal, and the "0x10" row shows that a hexadecimal prefix
    // isn't understood either.
    QTest::newRow("leading zeros") << QByteArray("007\n") << true << Q_UINT64_C(7);
    QTest::newRow("trailing blanks") << QByteArray("5 \t\n") << true << Q_UINT64_C(5);
    QTest::newRow("uint64 max") << QByteArray("18446744073709551615\n") << true
                                << Q_UINT64_C(18446744073709551615);

    QTest::newRow("empty") << QByteArray() << false << Q_UINT64_C(0);
    QTest::newRow("newline") << QByteArray("\n") << false << Q_UINT64_C(0);
    QTest::newRow("leading blank") << QByteArray(" 1\n") << false << Q_UINT64_C(0);
    // A blank ends the number, but only more blanks may follow it; taking the 1 and ignoring the 2
    // would hide a text of the wrong kind.
    QTest::newRow("two numbers") << QByteArray("1 2\n") << false << Q_UINT64_C(0);
    QTest::newRow("suffix") << QByteArray("12a\n") << false << Q_UINT64_C(0);
    QTest::newRow("fraction") << QByteArray("1.5\n") << false << Q_UINT64_C(0);
    QTest::newRow("minus") << QByteArray("-1\n") << false << Q_UINT64_C(0);
    QTest::newRow("plus") << QByteArray("+1\n") << false << Q_UINT64_C(0);
    QTest::newRow("beyond uint64") << QByteArray("18446744073709551616\n") << false << Q_UINT64_C(0);
    QTest::newRow("hex") << QByteArray("0x10\n") << false << Q_UINT64_C(0);
    QTest::newRow("glued to a colon") << QByteArray("12:\n") << false << Q_UINT64_C(0);
}

void TestKyProcParse::parseUnsigned()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(quint64, value);

    const ExactCopy copy(text);
    // The marker tells a refused text from one that really holds 0, since failing rows carry 0 in
    // the value column.
    std::uint64_t v = 4242;
    QCOMPARE(kyproc::parseUnsigned(copy.data.get(), copy.size, &v), ok);
    QCOMPARE(quint64(v), ok ? value : Q_UINT64_C(4242));
}

// The text is in MHz with a decimal fraction and the answer in whole Hz, so the expected values
// are the printed ones times 1000000.
void TestKyProcParse::parseCpuInfoMHz_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("hz");

    QTest::newRow("x86") << QByteArray("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2450.000\ncache size\t: 1 KB\n")
                         << true << Q_UINT64_C(2450000000);
    // 2445 * 1000000 plus .414 * 1000000 gives 2445414000 exactly.
    QTest::newRow("fraction") << QByteArray("cpu MHz\t\t: 2445.414\n") << true << Q_UINT64_C(2445414000);
    QTest::newRow("no fraction") << QByteArray("cpu MHz : 5200\n") << true << Q_UINT64_C(5200000000);
    // Six decimals reach down to 1 Hz; the seventh digit is dropped, not rounded, so 1.1234567
    // gives 1123456 and not 1123457.
    QTest::newRow("more than six decimals") << QByteArray("cpu MHz : 1.1234567\n") << true << Q_UINT64_C(1123456);
    QTest::newRow("no newline") << QByteArray("cpu MHz\t: 2400.5") << true << Q_UINT64_C(2400500000);
    QTest::newRow("colon right after the key") << QByteArray("cpu MHz: 2400\n") << true << Q_UINT64_C(2400000000);
    QTest::newRow("first one wins") << QByteArray("cpu MHz : 800.000\ncpu MHz : 3000.000\n") << true
                                    << Q_UINT64_C(800000000);
    // After the key only blanks may come before the colon. "dynamic" and "static" make these other
    // keys, so the search goes on to the third line and its 4800.
    QTest::newRow("s390 keys are others")
        << QByteArray("cpu MHz dynamic : 5200\ncpu MHz static : 5200\ncpu MHz : 4800\n") << true
        << Q_UINT64_C(4800000000);
    // 18446744073709 * 1000000 is still below the uint64 limit of 18446744073709551615. The
    // overflow row adds a single MHz and passes it.
    QTest::newRow("largest that fits") << QByteArray("cpu MHz : 18446744073709\n") << true
                                       << Q_UINT64_C(18446744073709000000);

    QTest::newRow("empty") << QByteArray() << false << Q_UINT64_C(0);
    QTest::newRow("no such line") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\n") << false << Q_UINT64_C(0);
    QTest::newRow("only s390 keys") << QByteArray("cpu MHz dynamic : 5200\n") << false << Q_UINT64_C(0);
    QTest::newRow("not at line start") << QByteArray("model name : cpu MHz : 5\n") << false << Q_UINT64_C(0);
    QTest::newRow("indented") << QByteArray(" cpu MHz : 5\n") << false << Q_UINT64_C(0);
    QTest::newRow("no value") << QByteArray("cpu MHz\t\t: \n") << false << Q_UINT64_C(0);
    QTest::newRow("no colon") << QByteArray("cpu MHz 2400\n") << false << Q_UINT64_C(0);
    // The first line with the right key decides: its bad value fails the text, and the usable 800
    // below it isn't tried.
    QTest::newRow("words") << QByteArray("cpu MHz : fast\ncpu MHz : 800\n") << false << Q_UINT64_C(0);
    QTest::newRow("junk after") << QByteArray("cpu MHz : 1.5x\n") << false << Q_UINT64_C(0);
    // The decimal point is fixed whatever the locale, so a comma is junk after the number and not
    // a fraction.
    QTest::newRow("comma decimal") << QByteArray("cpu MHz : 2400,000\n") << false << Q_UINT64_C(0);
    QTest::newRow("dot without digits") << QByteArray("cpu MHz : 2400.\n") << false << Q_UINT64_C(0);
    QTest::newRow("overflow") << QByteArray("cpu MHz : 18446744073710\n") << false << Q_UINT64_C(0);
    QTest::newRow("cut before the value") << QByteArray("cpu MHz") << false << Q_UINT64_C(0);
    QTest::newRow("value glued to a colon") << QByteArray("cpu MHz : 2400:\n") << false << Q_UINT64_C(0);
    QTest::newRow("fraction glued to a colon") << QByteArray("cpu MHz : 2400.5:\n") << false << Q_UINT64_C(0);
}

void TestKyProcParse::parseCpuInfoMHz()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(quint64, hz);

    const ExactCopy copy(text);
    // Not the frequency of any row, so it can only remain if a failing parse wrote nothing.
    std::uint64_t v = 4242;
    QCOMPARE(kyproc::parseCpuInfoMHz(copy.data.get(), copy.size, &v), ok);
    QCOMPARE(quint64(v), ok ? hz : Q_UINT64_C(4242));
}

void TestKyProcParse::parseLoadAvg_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("one");
    QTest::addColumn<double>("five");
    QTest::addColumn<double>("fifteen");
    QTest::addColumn<bool>("exact"); // strtod's double, bit for bit

    QTest::newRow("typical") << QByteArray("0.50 1.25 2.00 1/100 4242\n") << true << 0.5 << 1.25 << 2.0 << true;
    QTest::newRow("inexact decimals") << QByteArray("0.33 0.10 1.2345 1/1 1\n") << true << 0.33 << 0.10 << 1.2345 << true;
    QTest::newRow("no newline") << QByteArray("0.50 1.25 2.00 1/100 4242") << true << 0.5 << 1.25 << 2.0 << true;
    // The averages are all this parser needs; the text may end right after the third.
    QTest::newRow("only three, no newline") << QByteArray("3.14 2.72 1.41") << true << 3.14 << 2.72 << 1.41 << true;
    QTest::newRow("integers") << QByteArray("1 2 3\n") << true << 1.0 << 2.0 << 3.0 << true;
    QTest::newRow("large") << QByteArray("123456.78 0.01 99.99 1/1 1\n") << true << 123456.78 << 0.01 << 99.99 << true;
    // These have more digits than a double can hold, so the row asks only for closeness. The
    // integer part 12345678901234567890 still fits a uint64.
    QTest::newRow("many digits")
        << QByteArray("0.1234567890123456789 12345678901234567890.5 0.0000000000000000000000001\n") << true
        << 0.1234567890123456789 << 12345678901234567890.5 << 1e-25 << false;

    // From here on the three numbers are fillers, never fetched, because the test returns once a
    // failure has been checked.
    QTest::newRow("empty") << QByteArray() << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("two") << QByteArray("0.50 1.25\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("comma decimals") << QByteArray("0,50 1,25 2,00 1/1 1\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("letters") << QByteArray("high medium low\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("glued") << QByteArray("0.50 1.25 2.00x 1/1 1\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("negative") << QByteArray("-0.50 1.25 2.00\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("leading blank") << QByteArray(" 0.50 1.25 2.00\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("dot without digits") << QByteArray("0. 1.25 2.00\n") << false << 0.0 << 0.0 << 0.0 << true;
    // strtod would read this as 100; the parser takes only digits with an optional point and
    // digits.
    QTest::newRow("exponent") << QByteArray("1e2 1.25 2.00\n") << false << 0.0 << 0.0 << 0.0 << true;
    // A double could hold this value roughly, but the integer part must fit a uint64, and this one
    // is 2^64.
    QTest::newRow("integer part beyond uint64")
        << QByteArray("18446744073709551616.0 1 1\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("first glued to a colon") << QByteArray("0.50: 1.25 2.00\n") << false << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("third glued to a colon") << QByteArray("0.50 1.25 2:\n") << false << 0.0 << 0.0 << 0.0 << true;
}

void TestKyProcParse::parseLoadAvg()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);

    const ExactCopy copy(text);
    // Negative averages are refused, so -7 can't come from a parse. On failure all three must
    // still hold it, even where the first average was good.
    double loads[3] = {-7, -7, -7};
    QCOMPARE(kyproc::parseLoadAvg(copy.data.get(), copy.size, loads), ok);
    if (!ok) {
        QCOMPARE(loads[0], -7.0);
        QCOMPARE(loads[1], -7.0);
        QCOMPARE(loads[2], -7.0);
        return;
    }
    QFETCH(double, one);
    QFETCH(double, five);
    QFETCH(double, fifteen);
    QFETCH(bool, exact);
    const double expected[3] = {one, five, fifteen};
    for (int i = 0; i < 3; ++i) {
        // The equality is meant: exact rows must give the very double the compiler made of the
        // same decimal. The other rows may differ by a relative 1e-15, a few units in the last
        // place.
        const bool good = exact ? loads[i] == expected[i]
                                : std::fabs(loads[i] - expected[i]) <= std::fabs(expected[i]) * 1e-15;
        // Seventeen significant digits tell any two doubles apart, so a mismatch in the last bit
        // stays visible in the message.
        QVERIFY2(good, qPrintable(QStringLiteral("load %1: %2, expected %3")
                                      .arg(i)
                                      .arg(loads[i], 0, 'g', 17)
                                      .arg(expected[i], 0, 'g', 17)));
    }
}

// The thread total is the number behind the slash of the fourth field, so "1/325" gives 325; the 1
// before it must never be taken for it.
void TestKyProcParse::parseLoadAvgThreads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("threads");
    QTest::newRow("typical") << QByteArray("0.50 1.25 2.00 1/325 4242\n") << true << Q_UINT64_C(325);
    QTest::newRow("no last pid") << QByteArray("0.50 1.25 2.00 3/12") << true << Q_UINT64_C(12);
    QTest::newRow("only averages") << QByteArray("0.50 1.25 2.00\n") << false << Q_UINT64_C(0);
    // The three averages are fine, but the newline ends the search: reading on would give 9
    // threads from a line that isn't part of the record.
    QTest::newRow("fourth field on the next line") << QByteArray("23 3 99\n9/9\n") << false << Q_UINT64_C(0);
    QTest::newRow("no slash") << QByteArray("0.50 1.25 2.00 325 4242\n") << false << Q_UINT64_C(0);
    QTest::newRow("nothing after the slash") << QByteArray("0.50 1.25 2.00 1/ 4242\n") << false << Q_UINT64_C(0);
    QTest::newRow("glued to a colon") << QByteArray("0.50 1.25 2.00 1/325: 4242\n") << false << Q_UINT64_C(0);
    // The averages are checked on the way to the fourth field, so a text that doesn't start like a
    // load average gives no total.
    QTest::newRow("bad averages") << QByteArray("x 1.25 2.00 1/325 4242\n") << false << Q_UINT64_C(0);
    QTest::newRow("beyond uint64") << QByteArray("0 0 0 1/18446744073709551616 1\n") << false << Q_UINT64_C(0);
}

void TestKyProcParse::parseLoadAvgThreads()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(quint64, threads);
    const ExactCopy copy(text);
    // Differs from each total in the table, so a value left by a refused text is recognised.
    std::uint64_t got = 77;
    QCOMPARE(kyproc::parseLoadAvgThreads(copy.data.get(), copy.size, &got), ok);
    QCOMPARE(quint64(got), ok ? threads : quint64(77));
}

// The wanted number stands behind the key "processes" at the start of a line. Other lines are
// passed over, and a missing line is a failure, not a count of 0.
void TestKyProcParse::parseStatProcesses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("forks");
    QTest::newRow("typical") << QByteArray("cpu  1 2 3 4\nctxt 99\nprocesses 123456\nprocs_running 2\n") << true
                             << Q_UINT64_C(123456);
    // A tab separates as well as a blank, and the last line needs no newline.
    QTest::newRow("last line, no newline") << QByteArray("ctxt 1\nprocesses\t7") << true << Q_UINT64_C(7);
    QTest::newRow("the whole uint64") << QByteArray("processes 18446744073709551615\n") << true
                                      << Q_UINT64_C(18446744073709551615);
    QTest::newRow("no such line") << QByteArray("cpu  1 2 3 4\nprocs_running 2\n") << false << Q_UINT64_C(0);
    // Neither a longer key that begins the same nor one that merely ends with it may match; a
    // plain substring search would return 5 or 6 here.
    QTest::newRow("keys match whole") << QByteArray("processesx 5\nxprocesses 6\n") << false << Q_UINT64_C(0);
    QTest::newRow("malformed value") << QByteArray("processes 12a\n") << false << Q_UINT64_C(0);
    QTest::newRow("no value") << QByteArray("processes \n") << false << Q_UINT64_C(0);
    QTest::newRow("beyond uint64") << QByteArray("processes 18446744073709551616\n") << false << Q_UINT64_C(0);
}

void TestKyProcParse::parseStatProcesses()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(quint64, forks);
    const ExactCopy copy(text);
    // Has to be there still after a failing row, where a written 0 would look like a real count.
    std::uint64_t got = 77;
    QCOMPARE(kyproc::parseStatProcesses(copy.data.get(), copy.size, &got), ok);
    QCOMPARE(quint64(got), ok ? forks : quint64(77));
}

void TestKyProcParse::parseLoadAvgMatchesStrtodForKernelFormat()
{
    // The kernel prints "%lu.%02lu". Every such value up to 1000.00 must
    // give strtod's double exactly (strtod under the C locale is the oracle).
    std::setlocale(LC_NUMERIC, "C");
    char text[64];
    // 1001 whole parts times 100 hundredths make 100100 texts, enough to meet rounding errors that
    // a handful of rows would miss.
    for (unsigned whole = 0; whole <= 1000; ++whole) {
        for (unsigned hundredths = 0; hundredths < 100; ++hundredths) {
            // The same value fills all three places, so it is parsed both at the start of the text
            // and after two others.
            const int n = std::snprintf(text, sizeof(text), "%u.%02u %u.%02u %u.%02u 1/1 1\n", whole, hundredths,
                                        whole, hundredths, whole, hundredths);
            double loads[3] = {};
            QVERIFY(kyproc::parseLoadAvg(text, std::size_t(n), loads));
            // strtod stops at the first blank, so the whole line can be handed over and only its
            // first field is converted.
            const double expected = std::strtod(text, nullptr);
            // Compared with a plain "if", so the message is built only for a mismatch and not on
            // each of the passes.
            if (loads[0] != expected || loads[2] != expected)
                QFAIL(qPrintable(QStringLiteral("%1 gave %2").arg(QLatin1String(text)).arg(loads[0], 0, 'g', 17)));
        }
    }
}

void TestKyProcParse::parseLoadAvgUnderGermanLocale()
{
    KyGermanNumericLocale german;
    // The locale may be missing on a machine, which says nothing about the parser, so the test is
    // skipped and not failed.
    if (!german.active())
        QSKIP("no German locale could be made (localedef and the locales package are needed)");
    // Sanity: the locale really uses a decimal comma, so strtod would stop at '.'.
    QCOMPARE(std::strtod("0.50", nullptr), 0.0);
    // The kernel's text keeps its decimal point under any locale, so the results must match those
    // under the C locale.
    const QByteArray text = "0.50 1.25 2.00 1/100 4242\n";
    double loads[3] = {};
    QVERIFY(kyproc::parseLoadAvg(text.constData(), std::size_t(text.size()), loads));
    QCOMPARE(loads[0], 0.5);
    QCOMPARE(loads[1], 1.25);
    QCOMPARE(loads[2], 2.0);
    // The reverse case: strtod would now accept these commas, the parser still must not.
    const QByteArray comma = "0,50 1,25 2,00 1/100 4242\n";
    QVERIFY(!kyproc::parseLoadAvg(comma.constData(), std::size_t(comma.size()), loads));
}

void TestKyProcParse::parsePidStatThreads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("threads");

    // Begins at field 21, right behind the thread count, so the count is never the last thing on a
    // line built from it.
    const QByteArray tail = " 0 12 1000000 200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
    // Puts a name and a thread count into an otherwise fixed line. The count lands in field 20,
    // counting the pid as 1, the name in parentheses as 2 and the S as 3.
    auto line = [&](const QByteArray &comm, const QByteArray &threads) {
        return "4242 (" + comm + ") S 1 4242 4242 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 " + threads + tail;
    };
    QTest::newRow("plain") << line("bash", "1") << true << Q_UINT64_C(1);
    QTest::newRow("many threads") << line("firefox", "123") << true << Q_UINT64_C(123);
    QTest::newRow("blank in name") << line("Web Content", "25") << true << Q_UINT64_C(25);
    // The name runs to the last closing parenthesis of the text, since a process may put
    // parentheses in its own name.
    QTest::newRow("\") (\" in name") << line("evil) (name", "7") << true << Q_UINT64_C(7);
    // The name imitates the rest of a line. A parser that stopped at the first closing parenthesis
    // would count S as field 3 and find 17 in field 20, where the true answer is 3.
    QTest::newRow("name looks like fields")
        << line(") S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 99 (", "3") << true << Q_UINT64_C(3);
    QTest::newRow("empty name") << line("", "2") << true << Q_UINT64_C(2);
    // A newline inside the name doesn't end the record, so the text can't be cut into lines before
    // the name is found.
    QTest::newRow("newline in name") << line("new\nline", "2") << true << Q_UINT64_C(2);
    QTest::newRow("only parentheses") << line("()()", "4") << true << Q_UINT64_C(4);
    // Fields on the way to the count may be negative, here -100 and -20, although the count itself
    // may not.
    QTest::newRow("negative nice and priority")
        << QByteArray("9 (rt) R 1 9 9 0 -1 1 0 0 0 0 0 0 0 0 -100 -20 6 0 1\n") << true << Q_UINT64_C(6);
    QTest::newRow("threads last, no newline") << QByteArray("9 (x) S 1 9 9 0 -1 1 0 0 0 0 0 0 0 0 20 0 8")
                                              << true << Q_UINT64_C(8);
    // 0 is an answer like any other; callers can't use it as a sign of failure.
    QTest::newRow("zombie with 0 threads") << line("defunct", "0") << true << Q_UINT64_C(0);

    QTest::newRow("empty") << QByteArray() << false << Q_UINT64_C(0);
    QTest::newRow("no pid") << QByteArray("(bash) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n") << false
                            << Q_UINT64_C(0);
    QTest::newRow("no closing parenthesis") << QByteArray("2 (kthreadd S 0 0 0\n") << false << Q_UINT64_C(0);
    QTest::newRow("no opening parenthesis") << QByteArray("2 kthreadd) S 0 0 0\n") << false << Q_UINT64_C(0);
    // The text stops after field 19, one short of the count.
    QTest::newRow("too few fields") << QByteArray("9 (x) S 1 9 9 0 -1 1 0 0 0 0 0 0 0 0 20 0\n") << false
                                    << Q_UINT64_C(0);
    QTest::newRow("threads not a number") << line("x", "many") << false << Q_UINT64_C(0);
    QTest::newRow("threads negative") << line("x", "-1") << false << Q_UINT64_C(0);
    QTest::newRow("threads beyond uint64") << line("x", "18446744073709551616") << false << Q_UINT64_C(0);
    QTest::newRow("pid glued to a colon") << QByteArray("12: (x) S 1 9 9 0 -1 1 0 0 0 0 0 0 0 0 20 0 8\n") << false
                                          << Q_UINT64_C(0);
    QTest::newRow("threads glued to a colon") << line("x", "8:") << false << Q_UINT64_C(0);
    // Fields are parted by exactly one blank. Two are refused, since counting blanks would
    // otherwise shift each later field by one.
    QTest::newRow("double blank") << QByteArray("9 (x) S  1 9 9 0 -1 1 0 0 0 0 0 0 0 0 20 0 8\n") << false
                                  << Q_UINT64_C(0);
}

void TestKyProcParse::parsePidStatThreads()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(quint64, threads);

    const ExactCopy copy(text);
    std::uint64_t v = 4242;
    QCOMPARE(kyproc::parsePidStatThreads(copy.data.get(), copy.size, &v), ok);
    QCOMPARE(quint64(v), ok ? threads : Q_UINT64_C(4242));
}

void TestKyProcParse::parsePidStat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<U64List>("values"); // utime stime threads start processor fields

    // Fields 3..13, then utime 14, stime 15, 16..19, threads 20, 21, start 22.
    const QByteArray head = " S 1 42 42 0 -1 4194560 100 0 0 0 ";
    // Sixteen values with a blank at both ends, so that the processor can be appended directly as
    // field 39.
    const QByteArray upTo38 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 "; // fields 23..38
    // Only the name and the processor vary. The 13 zeros behind the processor bring the line to 39
    // + 13 = 52 fields, the last number the full rows expect.
    auto line = [&](const QByteArray &comm, const QByteArray &processor) {
        return "42 (" + comm + ")" + head + "1234 56 0 0 20 0 5 0 98765" + upTo38 + processor
            + " 0 0 0 0 0 0 0 0 0 0 0 0 0\n"; // fields 40..52
    };
    QTest::newRow("a kernel 6 line") << line("cc1plus", "7") << true << QByteArray("cc1plus")
                                     << U64List{1234, 56, 5, 98765, 7, 52};
    QTest::newRow("name with blanks and parentheses")
        << line("a) (b c)", "0") << true << QByteArray("a) (b c)") << U64List{1234, 56, 5, 98765, 0, 52};
    // The name is handed on as raw bytes: decoding it as UTF-8 would replace \xff and \xfe and
    // lose the match.
    QTest::newRow("name not UTF-8, newline in it")
        << line("\xff\xfe\nx", "3") << true << QByteArray("\xff\xfe\nx") << U64List{1234, 56, 5, 98765, 3, 52};
    // Ending at the processor is enough to fill all the values, and the field count of 39 records
    // where the line stopped.
    QTest::newRow("ends at processor") << QByteArray("42 (x)" + head + "1 2 0 0 20 0 1 0 3" + upTo38 + "9")
                                       << true << QByteArray("x") << U64List{1, 2, 1, 3, 9, 39};
    // A line may end as early as the thread count. Start time and processor then read 0, and only
    // the count of 20 fields tells that they were absent.
    QTest::newRow("ends at threads") << QByteArray("42 (x)" + head + "1 2 0 0 20 0 1\n") << true
                                     << QByteArray("x") << U64List{1, 2, 1, 0, 0, 20};
    // A field that is present has to be valid: -1 fails the whole line instead of being treated
    // like an absent processor.
    QTest::newRow("processor not a number") << line("x", "-1") << false << QByteArray() << U64List{};
    QTest::newRow("utime not a number")
        << QByteArray("42 (x)" + head + "x 2 0 0 20 0 1\n") << false << QByteArray() << U64List{};
    QTest::newRow("start time beyond uint64")
        << QByteArray("42 (x)" + head + "1 2 0 0 20 0 1 0 18446744073709551616\n") << false << QByteArray()
        << U64List{};
    // The newline ends the record, so "junk" neither fails it nor raises the count above 52.
    QTest::newRow("garbage after the last field") << QByteArray(line("x", "1") + "junk") << true
                                                  << QByteArray("x") << U64List{1234, 56, 5, 98765, 1, 52};
    QTest::newRow("a field glued to junk") << QByteArray("42 (x)" + head + "1 2 0 0 20 0 1 0 3x\n") << false
                                           << QByteArray() << U64List{};
}

void TestKyProcParse::parsePidStat()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, name);
    QFETCH(U64List, values);

    const ExactCopy copy(text);
    kyproc::PidStat s{};
    // No parse can give a negative field count, so finding -1 after a failure shows that this
    // member wasn't written.
    s.fields = -1;
    QCOMPARE(kyproc::parsePidStat(copy.data.get(), copy.size, &s), ok);
    if (!ok) {
        QCOMPARE(s.fields, -1);
        return;
    }
    // The length bounds the name, not a terminator, so parentheses and newlines in it are compared
    // as well.
    QCOMPARE(QByteArray(s.name, int(s.nameLength)), name);
    // Listed in the order of the values column; the field count is cast because the list holds
    // unsigned numbers.
    QCOMPARE((U64List{s.utime, s.stime, s.threads, s.startTime, s.processor, quint64(s.fields)}), values);
}

void TestKyProcParse::everyPrefixIsSafe_data()
{
    QTest::addColumn<QByteArray>("text");
    QFile real(QStringLiteral(KY_FIXTURES_DIR "/stats/real/proc/stat"));
    // Without the captured file the check fails and leaves the function before any row is added,
    // so a missing fixture can't pass for a test of the rest.
    QVERIFY(real.open(QIODevice::ReadOnly));
    QTest::newRow("captured /proc/stat") << real.readAll();
    QTest::newRow("cpuinfo") << QByteArray("processor\t: 0\ncpu MHz\t\t: 2450.000\n");
    QTest::newRow("loadavg") << QByteArray("0.50 1.25 2.00 1/100 4242\n");
    QTest::newRow("cpu list") << QByteArray("0-1,4-5,8\n");
    // The parentheses in the name make the cuts interesting: some prefixes end after the first
    // ")", where the name only seems complete.
    QTest::newRow("pid stat")
        << QByteArray("42 (evil) (name) S 1 42 42 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 7 0 12 1000000\n");
}

void TestKyProcParse::everyPrefixIsSafe()
{
    // Each prefix from an exact-size heap block: the sanitizers catch any
    // read past len; the answers must be consistent (false, or a value).
    QFETCH(QByteArray, text);
    std::vector<StatCpuLine> lines;
    // Runs from the empty text to the full one, both included. Each length gets its own heap
    // block, as a shorter length on a shared block would hide a read past the end.
    for (int n = 0; n <= text.size(); ++n) {
        const ExactCopy copy(text.left(n));
        unsigned c = 0, h = 0;
        std::uint64_t v = 0;
        double loads[3];
        // Each parser gets each text, also those in another's format. The results are ignored
        // because a cut can leave valid input: "0-1,4" is a complete list, "0-1," is not.
        kyproc::parseProcStat(copy.data.get(), copy.size, lines);
        kyproc::parseCpuList(copy.data.get(), copy.size, &c, &h);
        kyproc::parseUnsigned(copy.data.get(), copy.size, &v);
        kyproc::parseCpuInfoMHz(copy.data.get(), copy.size, &v);
        kyproc::parseLoadAvg(copy.data.get(), copy.size, loads);
        kyproc::parsePidStatThreads(copy.data.get(), copy.size, &v);
        kyproc::PidStat pid;
        kyproc::parsePidStat(copy.data.get(), copy.size, &pid);
        kyproc::parseStatProcesses(copy.data.get(), copy.size, &v);
    }
}

void TestKyProcParse::nullData()
{
    // Two stale entries, so the check below shows that the vector is emptied even when there is no
    // text at all.
    std::vector<StatCpuLine> lines(2);
    unsigned c = 0, h = 0;
    std::uint64_t v = 0;
    double loads[3];
    // A null pointer with length 0 is ordinary empty input: it must be refused like an empty text,
    // without being dereferenced.
    QVERIFY(!kyproc::parseProcStat(nullptr, 0, lines));
    QVERIFY(lines.empty());
    QVERIFY(!kyproc::parseCpuList(nullptr, 0, &c, &h));
    QVERIFY(!kyproc::parseUnsigned(nullptr, 0, &v));
    QVERIFY(!kyproc::parseCpuInfoMHz(nullptr, 0, &v));
    QVERIFY(!kyproc::parseLoadAvg(nullptr, 0, loads));
    QVERIFY(!kyproc::parsePidStatThreads(nullptr, 0, &v));
    kyproc::PidStat pid;
    QVERIFY(!kyproc::parsePidStat(nullptr, 0, &pid));
    QVERIFY(!kyproc::parseStatProcesses(nullptr, 0, &v));
}

// Creates a core application without a GUI, so no display is needed. The moc output included below
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestKyProcParse)
#include "tst_kyprocparse.moc"
