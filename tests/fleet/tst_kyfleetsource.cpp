// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet's data without widgets, against a canned HTTP server: what it
// tells views and in what order, and the bearer token read from a file.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "kyfakehttp.h"
#include "kyfleetanswers.h"
#include "kyfleetsource.h"

namespace {

bool answer(KyFleetSource &s, bool refresh = true)
{
    QSignalSpy spy(&s, &KyFleetSource::answered);
    if (refresh)
        s.refresh();
    // A refusal answers at once.
    return !spy.isEmpty() || spy.wait(5000);
}

bool writeToken(const QString &path, const QByteArray &text, const QDateTime &stamp)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    // A token rotated within the file system's clock tick must still count.
    return f.open(QIODevice::Append) && f.setFileTime(stamp, QFileDevice::FileModificationTime);
}

} // namespace

class TestFleetSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewsHearRowsThenSamples();
    void bearerTokenFile();
};

void TestFleetSource::viewsHearRowsThenSamples()
{
    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({{"b", {0.1, -1, 0.6}}, {"a", {0.25}}, {"c", {0.9}}}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setMaxRows(2);
    QStringList heard;
    connect(&s, &KyFleetSource::rowsChanged, this, [&]() { heard << QStringLiteral("rows ") + s.shownMachines().join(QLatin1Char(',')); });
    connect(&s, &KyFleetSource::cellsFed, this, [&](const QString &label, const QVector<QVector<float>> &samples) {
        QStringList cells;
        for (const QVector<float> &cell : samples)
            cells << QString::number(cell.size() == 1 ? double(cell.at(0)) : -cell.size());
        heard << label + QLatin1Char(' ') + cells.join(QLatin1Char(','));
    });
    connect(&s, &KyFleetSource::answered, this, [&](bool ok) { heard << QStringLiteral("answered %1").arg(ok); });
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    // The busiest two, in label order; new to the view, they wait for their
    // past (this server has none to give) rather than take the present.
    QCOMPARE(heard, QStringList({QStringLiteral("rows "), QStringLiteral("rows b,c"), QStringLiteral("answered 1")}));
    heard.clear();
    QVERIFY(answer(s));
    // A cell that did not run gets 0 and the inactive colours; the third
    // machine is hidden.
    QCOMPARE(heard, QStringList({QStringLiteral("rows b,c"), QStringLiteral("b 0.1,0,0.6"), QStringLiteral("c 0.9"),
                                 QStringLiteral("answered 1")}));
    QCOMPARE(s.cellCount(QStringLiteral("b")), 3);
    QVERIFY(s.isCellActive(QStringLiteral("b"), 0));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 1));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 3));
    QCOMPARE(s.totalText(QStringLiteral("c")), QStringLiteral("CPU:90.00%"));
    QCOMPARE(s.cellCount(QStringLiteral("a")), 0); // known, not shown
    QCOMPARE(s.hiddenText(), QStringLiteral("1 more machine is hidden; the busiest are shown"));

    // A failure greys every row and feeds none.
    heard.clear();
    http.answers = {KyFakeHttp::Answer{503, "Service Unavailable", "down"}};
    QVERIFY(answer(s));
    QCOMPARE(heard, QStringList({QStringLiteral("rows b,c"), QStringLiteral("answered 0")}));
    QVERIFY(!s.isReachable(QStringLiteral("b")));
    QVERIFY(!s.isCellActive(QStringLiteral("b"), 0));
}

void TestFleetSource::bearerTokenFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("token"));
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-100);
    QVERIFY(writeToken(path, "tok-1\n", t0));

    KyFakeHttp http;
    http.answers << KyFakeHttp::ok(vectorBody({}));
    KyFleetSource s;
    s.setInterval(60000);
    s.setBearerTokenFile(path);
    s.setSource(http.url());
    QVERIFY(answer(s, false));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-1\r\n"));

    // The same file again is not read again; a rotated one is.
    QVERIFY(writeToken(path, "tok-2\n", t0));
    QVERIFY(answer(s));
    QVERIFY(http.requests.last().contains("Bearer tok-1"));
    QVERIFY(writeToken(path, "tok-2\n", t0.addSecs(10)));
    QVERIFY(answer(s));
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-2\r\n"));

    // A file that is gone, or holds a second line, stops every request.
    const int asked = int(http.requests.size());
    QVERIFY(QFile::remove(path));
    QVERIFY(answer(s));
    QVERIFY(!s.lastAnswerOk());
    QVERIFY2(s.statusText().endsWith(QStringLiteral("the bearer token file cannot be read; nothing is sent")),
             qPrintable(s.statusText()));
    QVERIFY(!s.statusText().contains(path));
    QVERIFY(writeToken(path, "tok-3\nX-Injected: yes\n", t0.addSecs(20)));
    QVERIFY(answer(s));
    QVERIFY(s.statusText().endsWith(QStringLiteral("the bearer token holds a control character; nothing is sent")));
    QCOMPARE(int(http.requests.size()), asked);

    QVERIFY(writeToken(path, "tok-4", t0.addSecs(30)));
    QVERIFY(answer(s));
    QVERIFY(s.lastAnswerOk());
    QVERIFY(http.requests.last().contains("\r\nAuthorization: Bearer tok-4\r\n"));
    s.setBearerTokenFile(QString());
    QVERIFY(answer(s));
    QVERIFY(!http.requests.last().contains("Authorization"));
}

QTEST_GUILESS_MAIN(TestFleetSource)

#include "tst_kyfleetsource.moc"
