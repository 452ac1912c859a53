// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Content-Encoding as servers send it: the encodings named, gzip members
// one after another, zlib or raw deflate, broken and cut-off streams, and
// the cap counted on the decoded bytes, to the byte.
#include <QtTest>

#include <zlib.h>

#include "kyfakehttp.h"
#include "kyfleetinflate_p.h"

using kyfleet::Encoding;
using kyfleet::InflateResult;

// QTest::addColumn and QFETCH carry values through the metatype system, which is why both enums
// are declared to it, outside any namespace as the macro requires.
Q_DECLARE_METATYPE(kyfleet::Encoding)
Q_DECLARE_METATYPE(kyfleet::InflateResult)

namespace {

// windowBits picks the wrapper by zlib's convention: 16 + MAX_WBITS for gzip, MAX_WBITS for a zlib
// header, -MAX_WBITS for raw deflate.
QByteArray compressed(const QByteArray &in, int windowBits)
{
    return KyFakeHttp::compressed(in, windowBits);
}

} // namespace

class TestFleetInflate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodingOf_data();
    void encodingOf();
    void inflate_data();
    void inflate();
};

void TestFleetInflate::encodingOf_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<Encoding>("expected");
    QTest::newRow("none") << QByteArray() << Encoding::Identity;
    QTest::newRow("identity") << QByteArray("identity") << Encoding::Identity;
    QTest::newRow("gzip, any case, blanks") << QByteArray(" GZip ") << Encoding::Gzip;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << Encoding::Gzip;
    QTest::newRow("deflate") << QByteArray("deflate") << Encoding::Deflate;
    QTest::newRow("not asked for") << QByteArray("br") << Encoding::Unknown;
    // Each name alone would be known, but a list of encodings is not unwrapped layer by layer.
    QTest::newRow("two in a row") << QByteArray("gzip, gzip") << Encoding::Unknown;
}

void TestFleetInflate::encodingOf()
{
    QFETCH(QByteArray, header);
    QFETCH(Encoding, expected);
    QCOMPARE(kyfleet::encodingOf(header), expected);
}

void TestFleetInflate::inflate_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<InflateResult>("result");
    QTest::addColumn<QByteArray>("out");

    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + ',';
    // The numbers take 88890 digits and 20000 commas, so n is 108890 bytes.
    const qint64 n = text.size();
    const QByteArray gz = compressed(text, 16 + MAX_WBITS);
    QTest::newRow("identity") << text << Encoding::Identity << n << InflateResult::Ok << text;
    // The cap is inclusive: n bytes pass at a cap of n and are refused at n - 1.
    QTest::newRow("identity over the cap") << text << Encoding::Identity << n - 1 << InflateResult::TooLarge << QByteArray();
    QTest::newRow("gzip") << gz << Encoding::Gzip << n << InflateResult::Ok << text;
    QTest::newRow("gzip, a byte over the cap") << gz << Encoding::Gzip << n - 1 << InflateResult::TooLarge << QByteArray();
    QTest::newRow("gzip far over the cap") << gz << Encoding::Gzip << qint64(100) << InflateResult::TooLarge << QByteArray();
    // The four bytes of "tail" count too: the cap covers the sum of all members, not each one.
    QTest::newRow("two gzip members") << gz + compressed("tail", 16 + MAX_WBITS) << Encoding::Gzip << n + 4
                                      << InflateResult::Ok << text + "tail";
    QTest::newRow("zlib deflate") << compressed(text, MAX_WBITS) << Encoding::Deflate << n << InflateResult::Ok << text;
    // The same header value stands for both forms, so the decoder has to tell a zlib wrapper from
    // bare deflate data.
    QTest::newRow("raw deflate") << compressed(text, -MAX_WBITS) << Encoding::Deflate << n << InflateResult::Ok << text;
    // A gzip stream around no data is complete, so it is Ok with an empty result, unlike a cut-off
    // one.
    QTest::newRow("empty gzip body") << compressed(QByteArray(), 16 + MAX_WBITS) << Encoding::Gzip << n
                                     << InflateResult::Ok << QByteArray();
    QTest::newRow("cut off") << gz.left(gz.size() / 2) << Encoding::Gzip << n << InflateResult::Broken << QByteArray();
    QTest::newRow("not gzip") << text << Encoding::Gzip << n << InflateResult::Broken << QByteArray();
    // Bytes after a finished member must begin another member; anything else spoils the whole
    // body.
    QTest::newRow("garbage after a member") << gz + "xyz" << Encoding::Gzip << n << InflateResult::Broken << QByteArray();
    QTest::newRow("unknown encoding") << text << Encoding::Unknown << n << InflateResult::Broken << QByteArray();
}

void TestFleetInflate::inflate()
{
    QFETCH(QByteArray, in);
    QFETCH(Encoding, encoding);
    QFETCH(qint64, cap);
    QFETCH(InflateResult, result);
    QFETCH(QByteArray, out);
    // Filled beforehand, so that a decoder that appends, or leaves the buffer alone for an empty
    // body, fails the comparison.
    QByteArray got = "stale";
    QCOMPARE(kyfleet::inflateBody(in, encoding, cap, got), result);
    if (result == InflateResult::Ok)
        QCOMPARE(got, out);
    // Holds for refused bodies as well: whatever is left in the buffer may not exceed the cap, for
    // instance 100 bytes in the "far over" row.
    QVERIFY(got.size() <= cap);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below it is required
// because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestFleetInflate)
#include "tst_kyfleetinflate.moc"
