// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The Prometheus API answers: instant vectors, range matrices and target
// lists, the server's refusals and warnings, and every other shape refused
// with a reason.
#include <QtTest>

#include <cmath>

#include "kyfleetjson_p.h"
#include "kyfleetlabel_p.h"

namespace {

// Builds the server's success envelope around result, which is spliced in as raw JSON text and so
// has to be valid by itself, such as "[]". The extra text lands between status and data, so it
// must begin with its own comma, as ",\"warnings\":[...]" does.
QByteArray answer(const char *type, const QByteArray &result, const QByteArray &extra = QByteArray())
{
    return "{\"status\":\"success\"" + extra + ",\"data\":{\"resultType\":\"" + type + "\",\"result\":" + result
         + "}}";
}

// "machine/cpu=value", "-" for a missing machine or cpu.
QString describe(const std::vector<kyfleet::Sample> &samples)
{
    // The samples are written in the order they hold, unsorted, so comparing this text also checks
    // that the parser keeps the order of the answer. An empty vector gives an empty string, which
    // is what refused rows expect.
    QStringList out;
    for (const kyfleet::Sample &s : samples)
        out << QStringLiteral("%1/%2=%3")
                   .arg(s.hasMachine ? QString::fromStdString(s.machine) : QStringLiteral("-"))
                   .arg(s.cpu < 0 ? QStringLiteral("-") : QString::number(s.cpu))
                   .arg(std::isnan(s.value) ? QStringLiteral("nan") : QString::number(s.value));
    return out.join(QLatin1Char(' '));
}

// A refusal by the server itself, shared by the tests of the instant, scrape interval and label
// value parsers. It is well-formed JSON, so what fails is the status and not the parsing.
const QByteArray kError = "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"1:1: parse error\"}";

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data behind it adds,
// so the two must keep matching names and matching column names. The last test has no table and
// runs once.
class TestFleetJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void instant_data();
    void instant();
    void range_data();
    void range();
    void scrapeInterval_data();
    void scrapeInterval();
    void labelValues_data();
    void labelValues();
    void serverTextIsBounded();
};

void TestFleetJson::instant_data()
{
    // The error column holds only the start of the expected text, because the wording after
    // "malformed JSON (" may come from the JSON parser.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("samples");
    QTest::addColumn<QString>("error"); // empty: ok

    // Values arrive as strings inside the JSON. NaN and -1 pass through the parser untouched; what
    // they mean is left to the code that reads the fractions later.
    QTest::newRow("fractions") << answer("vector", "[{\"metric\":{\"instance\":\"a\",\"cpu\":\"1\"},\"value\":[1,\"0.25\"]},"
                                                   "{\"metric\":{\"instance\":\"b\",\"cpu\":\"0\"},\"value\":[1,\"NaN\"]},"
                                                   "{\"metric\":{\"instance\":\"a\",\"cpu\":\"0\"},\"value\":[1,\"-1\"]}]")
                               << "a/1=0.25 b/0=nan a/0=-1" << "";
    // The escapes in the label must be decoded to an accented letter and a quote. The second
    // sample has no labels at all and is still kept, since this is how a bare count such as 200
    // comes back.
    QTest::newRow("rows and the count") << answer("vector", "[{\"metric\":{\"instance\":\"h\\u00e9\\\"\"},\"value\":[1,\"0.5\"]},"
                                                            "{\"metric\":{},\"value\":[1,\"200\"]}]")
                                        << QStringLiteral("h\u00e9\"/-=0.5 -/-=200") << "";
    QTest::newRow("empty result") << answer("vector", "[]") << "" << "";
    // Seven of the eight entries are dropped without failing the answer: a cpu that is no number,
    // one too large (4096), one given as a JSON number, a value with trailing text, a value that
    // is not a string, a metric that is a list, and a bare 5. The entry whose instance is the
    // number 7 stays, but counts as having no machine, hence "-/-=2".
    QTest::newRow("unusable samples are skipped")
        << answer("vector", "[{\"metric\":{\"instance\":\"a\",\"cpu\":\"x\"},\"value\":[1,\"1\"]},"
                            "{\"metric\":{\"instance\":\"a\",\"cpu\":\"4096\"},\"value\":[1,\"1\"]},"
                            "{\"metric\":{\"instance\":\"a\",\"cpu\":0},\"value\":[1,\"1\"]},"
                            "{\"metric\":{\"instance\":\"a\"},\"value\":[1,\"1.5x\"]},"
                            "{\"metric\":{\"instance\":\"a\"},\"value\":[1,1.5]},"
                            "{\"metric\":[],\"value\":[1,\"1\"]},"
                            "{\"metric\":{\"instance\":7},\"value\":[1,\"2\"]}, 5]")
        << "-/-=2" << "";
    // The error type and the message are joined with a colon after the fixed "server error: "
    // start.
    QTest::newRow("server error") << kError << "" << "server error: bad_data: 1:1: parse error";
    // The declared type decides. An empty list would also do as a vector, yet it is refused here
    // because the server calls it a matrix.
    QTest::newRow("matrix") << answer("matrix", "[]") << "" << "answer is not an instant vector";
    QTest::newRow("scalar") << answer("scalar", "[1,\"1\"]") << "" << "answer is not an instant vector";
    QTest::newRow("string") << answer("string", "[1,\"x\"]") << "" << "answer is not an instant vector";
    QTest::newRow("vector without result") << QByteArray("{\"status\":\"success\",\"data\":{\"resultType\":\"vector\"}}")
                                           << "" << "answer is not an instant vector";
    QTest::newRow("no status") << QByteArray("{\"data\":{}}") << "" << "answer has no status \"success\"";
    // This is valid JSON, but the top level has to be an object, so it gets the same "malformed
    // JSON" start as broken text.
    QTest::newRow("not an object") << QByteArray("[1]") << "" << "malformed JSON (expected an object)";
    QTest::newRow("truncated") << QByteArray("{\"status\":\"success\"") << "" << "malformed JSON (";
    // A complete answer followed by one stray character is refused as a whole; the good part
    // before it is not used.
    QTest::newRow("text after it") << answer("vector", "[]") + "x" << "" << "malformed JSON (";
}

void TestFleetJson::instant()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, samples);
    QFETCH(QString, error);
    // One default sample is put in beforehand. If the parser appended or returned early without
    // clearing, describe() would show it and the comparison at the end would fail, for refused
    // answers too.
    std::vector<kyfleet::Sample> out{kyfleet::Sample()}; // cleared first
    kyfleet::AnswerNotes notes;
    const kyfleet::ParseResult r = kyfleet::parseInstantVector(body, "instance", out, notes);
    QCOMPARE(r.ok, error.isEmpty());
    // Every string starts with the empty string, so for accepted rows this line passes by itself
    // and the check of r.ok above carries the weight.
    QVERIFY2(QString::fromStdString(r.error).startsWith(error), r.error.c_str());
    // The flag separates a refusal written by the server from an answer that could not be
    // understood. Of the rows here only the one built on kError sets it.
    QCOMPARE(r.serverError, error.startsWith(QLatin1String("server error")));
    QCOMPARE(describe(out), samples);
}

void TestFleetJson::range_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("series"); // machine/cpu:time=value,...
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("warnings");

    // Of the four points in the first series, the value "x" and the pair without a value are
    // dropped, leaving 10=0.5 and 25=-1. The second series has no cpu and the third no machine, so
    // both are left out. The warning that is the number 3 is skipped.
    QTest::newRow("points in order")
        << answer("matrix", "[{\"metric\":{\"nodename\":\"a\",\"cpu\":\"2\"},\"values\":[[10,\"0.5\"],[25,\"-1\"],[40,\"x\"],[55]]},"
                            "{\"metric\":{\"nodename\":\"b\"},\"values\":[[10,\"1\"]]},"
                            "{\"metric\":{\"cpu\":\"0\"},\"values\":[[10,\"1\"]]}]",
                  ",\"warnings\":[\"PromQL info: slow\",3]")
        << "a/2:10=0.5,25=-1" << "" << "PromQL info: slow";
    QTest::newRow("vector") << answer("vector", "[]") << "" << "answer is not a range matrix" << "";
    // Warnings are collected even when the answer is refused. Without an errorType the message
    // follows "server error: " directly.
    QTest::newRow("server error with warnings")
        << QByteArray("{\"status\":\"error\",\"error\":\"too many points\",\"warnings\":[\"w\"]}") << ""
        << "server error: too many points" << "w";
}

void TestFleetJson::range()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, series);
    QFETCH(QString, error);
    QFETCH(QString, warnings);
    std::vector<kyfleet::RangeSeries> out;
    kyfleet::AnswerNotes notes;
    const kyfleet::ParseResult r = kyfleet::parseRangeMatrix(body, "nodename", out, notes);
    // Unlike in instant(), the whole error text is compared, so an accepted row must also leave
    // r.error empty.
    QCOMPARE(QString::fromStdString(r.error), error);
    QStringList got;
    for (const kyfleet::RangeSeries &s : out) {
        QStringList points;
        // The times and values are parallel lists; the same index in both makes one point.
        for (std::size_t i = 0; i < s.times.size(); ++i)
            points << QStringLiteral("%1=%2").arg(s.times[i]).arg(s.values[i]);
        got << QStringLiteral("%1/%2:%3").arg(QString::fromStdString(s.machine)).arg(s.cpu).arg(points.join(QLatin1Char(',')));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), series);
    QStringList w;
    // The warnings are joined with a bar, so an extra one would show up in the comparison.
    for (const std::string &s : notes.warnings)
        w << QString::fromStdString(s);
    QCOMPARE(w.join(QLatin1Char('|')), warnings);
}

void TestFleetJson::scrapeInterval_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<qint64>("ms"); // 0: refused
    QTest::addColumn<qint64>("targets"); // those the selector passes
    QTest::addColumn<QStringList>("jobs"); // empty: every job

    // Four targets with three usable intervals: 15 s, 1m30s found only among the discovered
    // labels, and 5m. The interval "soon" cannot be read, but its target still counts as one that
    // the selector passes.
    const QByteArray targets = "{\"status\":\"success\",\"data\":{\"activeTargets\":["
                               "{\"labels\":{\"job\":\"node\",\"env\":\"prod\"},\"scrapeInterval\":\"15s\"},"
                               "{\"labels\":{\"job\":\"node\",\"env\":\"dev\"},\"discoveredLabels\":{\"__scrape_interval__\":\"1m30s\"}},"
                               "{\"labels\":{\"job\":\"db\"},\"scrapeInterval\":\"5m\"},"
                               "{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\"soon\"}]}}";
    // The largest of 15000, 90000 and 300000 ms is wanted. The count is 4 because the target with
    // the unreadable interval is included.
    QTest::newRow("largest of all") << targets << "" << qint64(300000) << qint64(4) << QStringList();
    QTest::newRow("the fleet's only") << targets << "job=\"node\"" << qint64(90000) << qint64(3) << QStringList();
    // Only "prod" matches. The targets without an env label do not, since a missing label is
    // matched as an empty string.
    QTest::newRow("by regex") << targets << "env=~\"pr.*\"" << qint64(15000) << qint64(1) << QStringList();
    // Here a missing env passes, because the empty string is not "dev". That leaves the prod
    // target and the one with the unreadable interval: two counted, and 15000 ms from the only
    // interval that can be read.
    QTest::newRow("negated") << targets << "job!=\"db\",env!~\"dev\"" << qint64(15000) << qint64(2) << QStringList();
    // No matching target is a refusal with a reason and not a success with an interval of zero.
    QTest::newRow("none match") << targets << "job=\"web\"" << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("no targets") << QByteArray("{\"status\":\"success\",\"data\":{\"activeTargets\":[]}}") << "" << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("refused") << kError << "" << qint64(0) << qint64(0) << QStringList();
    QTest::newRow("not JSON") << QByteArray("404 page not found") << "" << qint64(0) << qint64(0) << QStringList();
    // A job's name is matched whole, as the server matches it.
    QTest::newRow("anchored regex") << QByteArray("{\"status\":\"success\",\"data\":{\"activeTargets\":["
                                                  "{\"labels\":{\"job\":\"node\"},\"scrapeInterval\":\"15s\"},"
                                                  "{\"labels\":{\"job\":\"node-backup\"},\"scrapeInterval\":\"5m\"}]}}")
                                    << "job=~\"node\"" << qint64(15000) << qint64(1) << QStringList();
    // Only the jobs that expose the processor counters.
    QTest::newRow("the processors' jobs") << targets << "" << qint64(90000) << qint64(3) << QStringList{"node"};
    // The job list filters on its own, even with an empty selector that passes every target.
    QTest::newRow("no target of those jobs") << targets << "" << qint64(0) << qint64(0) << QStringList{"web"};
}

void TestFleetJson::scrapeInterval()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, selector);
    QFETCH(qint64, ms);
    QFETCH(qint64, targets);
    QFETCH(QStringList, jobs);
    std::vector<kyfleet::Matcher> matchers;
    std::string why;
    QVERIFY(kyfleet::parseSelector(selector.toStdString(), matchers, why));
    std::vector<std::string> only;
    for (const QString &j : jobs)
        only.push_back(j.toStdString());
    // The count starts at -1 so that a row expecting 0 proves the parser wrote it, refused and
    // non-JSON answers included.
    std::int64_t got = 0, counted = -1;
    QCOMPARE(kyfleet::parseScrapeInterval(body, matchers, got, why, &counted, only), ms > 0);
    QCOMPARE(qint64(got), ms);
    QCOMPARE(qint64(counted), targets);
    // The same string went through parseSelector() before, so an accepted row needs both calls to
    // leave it empty, and a refused one needs a reason in it.
    QCOMPARE(why.empty(), ms > 0);
}

void TestFleetJson::labelValues_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("values");
    // The number 3 is skipped and its neighbours are kept in order, with the escape decoded.
    QTest::newRow("jobs") << QByteArray("{\"status\":\"success\",\"data\":[\"node\",3,\"h\\u00e9\"]}") << true
                          << QStringList{QStringLiteral("node"), QStringLiteral("h\u00e9")};
    // An empty list is a valid answer, unlike the row below where data is an object and not a
    // list.
    QTest::newRow("none") << QByteArray("{\"status\":\"success\",\"data\":[]}") << true << QStringList();
    QTest::newRow("refused") << kError << false << QStringList();
    QTest::newRow("no list") << QByteArray("{\"status\":\"success\",\"data\":{}}") << false << QStringList();
    QTest::newRow("not JSON") << QByteArray("404 page not found") << false << QStringList();
}

void TestFleetJson::labelValues()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QStringList, values);
    // The old entry must be gone afterwards even when the answer is refused, as those rows expect
    // an empty list.
    std::vector<std::string> out{"stale"};
    std::string why;
    QCOMPARE(kyfleet::parseLabelValues(body, out, why), ok);
    QStringList got;
    for (const std::string &v : out)
        got << QString::fromStdString(v);
    QCOMPARE(got, values);
    QCOMPARE(why.empty(), ok);
}

// What a server writes is quoted within a bound, cut on the worker and never
// inside a surrogate pair: a warning (only the first), an error.
void TestFleetJson::serverTextIsBounded()
{
    // The bound counts UTF-16 units, as QString does. In the text built below, the first half of
    // the pair is unit number bound and the second half is one beyond it, so a plain cut would
    // leave half a character.
    const int bound = int(kyfleet::kMaxServerTextChars);
    // A pair of surrogates straddles the bound.
    const QByteArray cut = QByteArray(bound - 1, 'w') + "\\ud83d\\ude00" + QByteArray(1000, 'w');
    kyfleet::AnswerNotes notes;
    std::vector<kyfleet::Sample> out;
    kyfleet::parseInstantVector(answer("vector", "[]", ",\"warnings\":[\"" + cut + "\",\"second\"]"), "instance", out, notes);
    // The answer carries two warnings and only the first is kept.
    QCOMPARE(int(notes.warnings.size()), 1);
    // The pair does not fit as a whole, so it is dropped and the result is one unit shorter than
    // the bound.
    QCOMPARE(QString::fromStdString(notes.warnings.front()), QString(bound - 1, QLatin1Char('w')));

    // The error type and the message are cut separately, each to the bound. The type has no pair
    // at the cut and keeps its full share of letters, while the message again loses the pair and
    // ends one short.
    const kyfleet::ParseResult r = kyfleet::parseInstantVector(
        "{\"status\":\"error\",\"errorType\":\"" + QByteArray(1000, 't') + "\",\"error\":\"" + cut + "\"}", "instance", out,
        notes);
    QCOMPARE(QString::fromStdString(r.error),
             QStringLiteral("server error: ") + QString(bound, QLatin1Char('t')) + QStringLiteral(": ")
                 + QString(bound - 1, QLatin1Char('w')));
    // A whole pair at the bound stays whole.
    const QString pair = QString(bound - 2, QLatin1Char('w')) + QString::fromUtf8("\xf0\x9f\x98\x80");
    // Here the letters take bound - 2 units and the pair the last two, so the text fits exactly
    // and only "tail" is cut off.
    QCOMPARE(kyfleet::boundedText(pair + QStringLiteral("tail"), bound), pair);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include below
// it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFleetJson)
#include "tst_kyfleetjson.moc"
