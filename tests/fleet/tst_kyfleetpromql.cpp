// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet meter's PromQL: which label matchers a host may give and what
// is sent for them, quoting, durations, the rate() window and the name of
// the recorded series made over it.
#include <QtTest>

#include "kyfleetpromql_p.h"
#include "kyfleetrules_p.h"

// The tests call plain functions on text and numbers and need no server. Each slot pairs with the
// _data slot of the same name, which supplies its rows.
class TestFleetPromql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selector_data();
    void selector();
    void quoting_data();
    void quoting();
    void duration_data();
    void duration();
    void rateWindow_data();
    void rateWindow();
    void boundedScrape_data();
    void boundedScrape();
};

void TestFleetPromql::selector_data()
{
    QTest::addColumn<QString>("text");
    // A leading "!" marks a row that must be refused, and the text after it is the start of the
    // reason.
    QTest::addColumn<QString>("matchers"); // name op value, '|' between; or the refusal's start

    // An empty selector is accepted and gives no matchers.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << " \t\n" << "";
    QTest::newRow("two") << "job=\"node\",env=\"prod\"" << "job = node|env = prod";
    // The three kinds of quotes, blanks around names and operators, and one comma at the end are
    // accepted. The bar in the last value belongs to its regex, though it looks like the separator
    // used here.
    QTest::newRow("every operator, blanks, trailing comma")
        << " a != 'x' , b=~\"p.*\",c !~ `q|r` , " << "a != x|b =~ p.*|c !~ q|r";
    // Hex 41 and octal 101 are both 65, the letter A, which is why it appears twice.
    QTest::newRow("escapes") << "a=\"\\\"\\\\\\n\\x41\\101\\u00e9\\U0001F600\"" << QStringLiteral("a = \"\\\nAA\u00e9\U0001F600");
    QTest::newRow("raw string keeps backslashes") << "a=`\\n`" << "a = \\n";
    QTest::newRow("quote inside the other quotes") << "a='\"',b=\"'\"" << "a = \"|b = '";

    // Positions count from 1: job="a" takes characters 1 to 7, so the brace is character 8.
    QTest::newRow("closing brace") << "job=\"a\"}" << "!expected a comma at character 8";
    // Nothing but a comma may follow a matcher, so a host's text cannot close the braces and add
    // an expression of its own to the query.
    QTest::newRow("injected expression") << "job=\"a\"} or vector(1) or {x=\"\"" << "!expected a comma";
    QTest::newRow("braces") << "{job=\"a\"}" << "!expected a label name at character 1";
    QTest::newRow("metric name alone") << "node_cpu_seconds_total" << "!expected =, !=, =~ or !~";
    QTest::newRow("unquoted value") << "job=node" << "!expected a quoted value at character 5";
    // One comma at the end is fine, but after a comma the next thing must be a name, and the
    // second comma stands at character 7.
    QTest::newRow("double comma") << "a=\"1\",,b=\"2\"" << "!expected a label name at character 7";
    QTest::newRow("name starting with a digit") << "1a=\"x\"" << "!expected a label name";
    // PromQL allows colons in metric names but not in label names, so the name ends at a and an
    // operator is expected.
    QTest::newRow("colon in a name") << "a:b=\"x\"" << "!expected =, !=, =~ or !~";
    QTest::newRow("unterminated") << "a=\"x" << "!unterminated string";
    QTest::newRow("unterminated raw") << "a=`x" << "!unterminated string";
    QTest::newRow("line break in a string") << "a=\"x\ny\"" << "!line break in a string";
    QTest::newRow("unknown escape") << "a=\"\\q\"" << "!bad escape in a string";
    QTest::newRow("short hex escape") << "a=\"\\x4\"" << "!bad escape in a string";
    // Octal 777 is 511, and a byte ends at 255.
    QTest::newRow("octal above a byte") << "a=\"\\777\"" << "!bad escape in a string";
    QTest::newRow("surrogate escape") << "a=\"\\ud800\"" << "!bad escape in a string";
    // The text ends right after the backslash, so the missing quote is reported and not a bad
    // escape.
    QTest::newRow("escape at the end") << "a=\"\\" << "!unterminated string";
    // The first = is taken as the operator, and the second stands where the opening quote should
    // be.
    QTest::newRow("other operator") << "a==\"x\"" << "!expected a quoted value";
    QTest::newRow("comparison") << "a>\"x\"" << "!expected =, !=, =~ or !~";
}

void TestFleetPromql::selector()
{
    QFETCH(QString, text);
    QFETCH(QString, matchers);
    std::vector<kyfleet::Matcher> out;
    std::string why;
    const bool ok = kyfleet::parseSelector(text.toStdString(), out, why);
    if (matchers.startsWith(QLatin1Char('!'))) {
        QVERIFY(!ok);
        QVERIFY2(QString::fromStdString(why).startsWith(matchers.mid(1)), why.c_str());
        // After a refusal only the reason is checked; the contents of out are not tested.
        return;
    }
    QVERIFY2(ok, why.c_str());
    QStringList got;
    for (const kyfleet::Matcher &m : out)
        got << QString::fromStdString(m.name + " " + m.op + " " + m.value);
    QCOMPARE(got.join(QLatin1Char('|')), matchers);
}

void TestFleetPromql::quoting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<QByteArray>("regexLiteral"); // quoted(regexQuoted(value))

    QTest::newRow("plain") << QByteArray("node-1:9100") << QByteArray("\"node-1:9100\"") << QByteArray("\"node-1:9100\"");
    // A plain literal needs no escapes here. For a regex each special character gets a backslash,
    // and quoting then doubles that backslash, so the dot arrives as two backslashes and a dot.
    QTest::newRow("regex characters")
        << QByteArray("a.b|c*(d)[e]{f}^$+?") << QByteArray("\"a.b|c*(d)[e]{f}^$+?\"")
        << QByteArray("\"a\\\\.b\\\\|c\\\\*\\\\(d\\\\)\\\\[e\\\\]\\\\{f\\\\}\\\\^\\\\$\\\\+\\\\?\"");
    // The backslash becomes two for the regex and four once quoted, while the quote mark is not
    // special in a regex and gets a single one. Control characters without a short form are
    // written as \x and two digits.
    QTest::newRow("quote, backslash, control")
        << QByteArray("\"\\\n\t\x01\x7f") << QByteArray("\"\\\"\\\\\\n\\t\\x01\\x7f\"")
        << QByteArray("\"\\\"\\\\\\\\\\n\\t\\x01\\x7f\"");
    QTest::newRow("UTF-8 as it is") << QByteArray("h\xc3\xa9") << QByteArray("\"h\xc3\xa9\"") << QByteArray("\"h\xc3\xa9\"");
}

void TestFleetPromql::quoting()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, literal);
    QFETCH(QByteArray, regexLiteral);
    const std::string v(value.constData(), std::size_t(value.size()));
    QCOMPARE(QByteArray::fromStdString(kyfleet::quoted(v)), literal);
    // The order matters: the regex escapes go in first and the string quoting is put around them.
    // The other way round, the backslashes added by quoting would be escaped as part of the
    // pattern.
    QCOMPARE(QByteArray::fromStdString(kyfleet::quoted(kyfleet::regexQuoted(v))), regexLiteral);
    // What is sent reads back as the value.
    std::vector<kyfleet::Matcher> back;
    std::string why;
    QVERIFY(kyfleet::parseSelector("a=" + kyfleet::quoted(v), back, why));
    QCOMPARE(QByteArray::fromStdString(back.at(0).value), value);
}

void TestFleetPromql::duration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // 0: refused

    QTest::newRow("seconds") << "15s" << qint64(15000);
    // The unit ms has to be tried before m, or 500 minutes would be read with an s left over.
    QTest::newRow("milliseconds, not minutes") << "500ms" << qint64(500);
    QTest::newRow("minute") << "1m" << qint64(60000);
    // 3600 + 60 + 30 seconds make 3690000 ms.
    QTest::newRow("compound") << "1h1m30s" << qint64(3690000);
    QTest::newRow("day and week") << "1w1d" << qint64(691200000);
    // A year is 365 days and is the longest duration accepted; one millisecond more is refused in
    // the next row.
    QTest::newRow("a year") << "1y" << qint64(31536000000);
    QTest::newRow("above a year") << "1y1ms" << qint64(0);
    // The number does not fit 64 bits and must be refused, not wrapped round to some small value.
    QTest::newRow("huge number") << "99999999999999999999s" << qint64(0);
    QTest::newRow("zero") << "0s" << qint64(0);
    QTest::newRow("no unit") << "15" << qint64(0);
    QTest::newRow("unit only") << "s" << qint64(0);
    QTest::newRow("fraction") << "1.5s" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("blank") << " 15s" << qint64(0);
}

void TestFleetPromql::duration()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    // Refused rows expect 0 afterwards, so a refusal must not leave a half-read sum such as the 1
    // of "1.5s" behind.
    std::int64_t got = 0;
    QCOMPARE(kyfleet::parseDuration(text.toStdString(), got), ms > 0);
    QCOMPARE(qint64(got), ms);
}

void TestFleetPromql::rateWindow_data()
{
    // The window is four scrape intervals in whole seconds, but never below 60.
    QTest::addColumn<qint64>("scrapeMs");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("record"); // its window as a rule's name ends

    QTest::newRow("1 s scrape: the minute") << qint64(1000) << qint64(60) << "rate1m";
    QTest::newRow("15 s: exactly the minute") << qint64(15000) << qint64(60) << "rate1m";
    QTest::newRow("20 s: four of them") << qint64(20000) << qint64(80) << "rate1m20s";
    // 4 * 15001 is 60004 ms, rounded up to 61 s so that the window still covers four scrapes.
    QTest::newRow("rounded up") << qint64(15001) << qint64(61) << "rate1m1s";
    QTest::newRow("Prometheus's default") << qint64(60000) << qint64(240) << "rate4m";
    // Parts that are zero are left out of the name, so it ends in 1h and not 1h0m0s.
    QTest::newRow("15 min") << qint64(900000) << qint64(3600) << "rate1h";
    QTest::newRow("hours, minutes and seconds") << qint64(915250) << qint64(3661) << "rate1h1m1s";
    QTest::newRow("nonsense") << qint64(-5) << qint64(60) << "rate1m";
}

void TestFleetPromql::rateWindow()
{
    QFETCH(qint64, scrapeMs);
    QFETCH(qint64, seconds);
    QFETCH(QString, record);
    QCOMPARE(qint64(kyfleet::rateWindowSeconds(scrapeMs)), seconds);
    // The name is made from the expected seconds, not from the result above, so the two functions
    // are checked independently.
    QCOMPARE(QString::fromStdString(kyfleet::ownRecordName(seconds)),
             QStringLiteral("instance:kycpuusage_busy:avg_ratio_") + record);
}

void TestFleetPromql::boundedScrape_data()
{
    // The interval is held between one second and one hour. Both ends are tested at the limit and
    // one millisecond beyond it.
    QTest::addColumn<qint64>("told");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("a millisecond") << qint64(1) << qint64(1000);
    QTest::newRow("just below a second") << qint64(999) << qint64(1000);
    QTest::newRow("a second") << qint64(1000) << qint64(1000);
    QTest::newRow("15 s") << qint64(15000) << qint64(15000);
    QTest::newRow("an hour") << qint64(3600000) << qint64(3600000);
    QTest::newRow("just above an hour") << qint64(3600001) << qint64(3600000);
    // A year is the longest that parseDuration() accepts, so such an interval can be told and is
    // cut to an hour.
    QTest::newRow("a year") << qint64(31536000000) << qint64(3600000);
}

void TestFleetPromql::boundedScrape()
{
    QFETCH(qint64, told);
    QFETCH(qint64, ms);
    QCOMPARE(qint64(kyfleet::boundedScrapeMs(told)), ms);
}

QTEST_GUILESS_MAIN(TestFleetPromql)
#include "tst_kyfleetpromql.moc"
