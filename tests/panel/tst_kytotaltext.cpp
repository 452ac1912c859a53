// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The total's text against Qt's own formatter of the same format, on the
// values where rounding and padding are decided and on a sweep of floats.

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

#include "kytotaltext_p.h"

namespace {

QString reference(float total)
{
    return QString::asprintf("CPU:%5.2f%%", double(total));
}

} // namespace

class TestKyTotalText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsQtFormatter_data();
    void sameAsQtFormatter();
    void sweep();
    void fullStopInEveryLocale();
};

void TestKyTotalText::sameAsQtFormatter_data()
{
    QTest::addColumn<float>("total");
    QTest::addColumn<QString>("text"); // empty: whatever Qt's formatter says
    QTest::newRow("7.5") << 7.5f << QStringLiteral("CPU: 7.50%");
    QTest::newRow("45.678") << 45.678f << QStringLiteral("CPU:45.68%");
    QTest::newRow("100") << 100.0f << QStringLiteral("CPU:100.00%");
    QTest::newRow("0") << 0.0f << QStringLiteral("CPU: 0.00%");
    QTest::newRow("-0") << -0.0f << QString();
    QTest::newRow("9.995") << 9.995f << QString(); // the pad goes as the carry adds a digit
    QTest::newRow("99.995") << 99.995f << QString();
    // Exact halves of a hundredth: the rounding direction shows.
    QTest::newRow("0.125") << 0.125f << QString();
    QTest::newRow("0.375") << 0.375f << QString();
    QTest::newRow("50.125") << 50.125f << QString();
    QTest::newRow("0.005 nearest") << 0.005f << QString();
    QTest::newRow("smallest") << std::numeric_limits<float>::denorm_min() << QString();
    QTest::newRow("just under 1e6") << std::nextafter(1e6f, 0.0f) << QString();
    QTest::newRow("1e6") << 1e6f << QString();
    QTest::newRow("huge") << 3e38f << QString();
    QTest::newRow("negative") << -2.5f << QString();
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << QString();
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QString();
}

void TestKyTotalText::sameAsQtFormatter()
{
    QFETCH(float, total);
    QFETCH(QString, text);
    const QString made = kymeter::totalUsageText(total);
    QCOMPARE(made, reference(total));
    if (!text.isEmpty())
        QCOMPARE(made, text);
}

// Floats from 0 up to 1000 in small steps, every thousandth's nearest
// float up to 100 (halves of a hundredth among them), then a sample of the
// rest of the fast range, each against Qt.
void TestKyTotalText::sweep()
{
    const auto check = [](float v) {
        const QString made = kymeter::totalUsageText(v);
        if (made != reference(v))
            QFAIL(qPrintable(QStringLiteral("%1: %2, Qt says %3")
                                 .arg(double(v), 0, 'g', 9)
                                 .arg(made, reference(v))));
    };
    for (float v = 0.0f; v <= 1000.0f; v = std::nextafter(v + std::max(v * 1e-5f, 1e-5f), 2000.0f)) {
        check(v);
        if (QTest::currentTestFailed())
            return;
    }
    for (int n = 0; n <= 100000; ++n) {
        check(float(n) / 1000.0f);
        if (QTest::currentTestFailed())
            return;
    }
    QRandomGenerator rng(7);
    for (int i = 0; i < 200000; ++i) {
        check(float(rng.generateDouble() * 1e6));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestKyTotalText::fullStopInEveryLocale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QString made = kymeter::totalUsageText(45.678f);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
    QCOMPARE(made, QStringLiteral("CPU:45.68%"));
}

QTEST_GUILESS_MAIN(TestKyTotalText)
#include "tst_kytotaltext.moc"
