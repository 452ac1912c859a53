// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The fleet widget against a real Prometheus serving a few hundred
// generated machines (kyfleetscale.h): the server chooses the busiest rows
// and counts the rest, the shown cells start with their history, and label
// matchers narrow the fleet to one query.
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "kycpuinfowidget.h"
#include "kyfakehttp.h"
#include "kyfleetcpuwnd.h"
#include "kyfleetscale.h"
#include "kywidgetpicture.h"

namespace {

const float kTolerance = 0.001f;

QList<KyCpuInfoWidget *> cellsOf(KyFleetCpuWnd &w, const QString &label)
{
    QWidget *row = w.findChild<QWidget *>(label);
    return row ? row->findChildren<KyCpuInfoWidget *>() : QList<KyCpuInfoWidget *>();
}

} // namespace

class TestFleetScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void serverChoosesTheRows();
    void selectorNarrowsTheFleet();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    KyFleetScale m_fleet;
};

void TestFleetScale::initTestCase()
{
    if (!KyFleetScale::installed())
        QSKIP("prometheus (with promtool) is not installed (tools/deps.sh installs it)");
    m_dir.reset(new QTemporaryDir);
    m_dir->setAutoRemove(qEnvironmentVariableIsEmpty("KY_FLEET_KEEP"));
    QVERIFY(m_dir->isValid());
    m_fleet.machines = 300;
    QVERIFY2(m_fleet.start(m_dir->path()), qPrintable(m_fleet.error));
}

void TestFleetScale::cleanupTestCase()
{
    m_fleet.stop();
}

void TestFleetScale::serverChoosesTheRows()
{
    KyFleetCpuWnd w;
    w.resize(700, 500);
    w.show();
    w.setInterval(500);
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(m_fleet.url());
    // The first answer finds 300 machines: from the second on the server
    // chooses the 16 rows. A loaded machine may see a refresh come before
    // an answer: the rows are read once a later one is good.
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 3 && w.lastAnswerOk(), 20000);
    QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
    QCOMPARE(w.statusText(), QStringLiteral("%1: 300 machines, scraped every 15 s").arg(m_fleet.url().toString()));
    QCOMPARE(w.machineCount(), 300);
    QCOMPARE(w.hiddenCount(), 284);
    const QStringList shown = w.shownMachines();
    QCOMPARE(shown.size(), 16);
    double lowestShown = 1;
    for (const QString &label : shown) {
        const int m = label.mid(5).toInt();
        lowestShown = std::min(lowestShown, m_fleet.mean(m));
        const QVector<float> got = w.machineFractions(label);
        QCOMPARE(got.size(), m_fleet.cpus);
        for (int c = 0; c < got.size(); ++c)
            QVERIFY2(qAbs(got[c] - float(m_fleet.fraction(m, c))) < kTolerance, qPrintable(label));
        QVERIFY(qAbs(w.machineTotal(label) - float(100 * m_fleet.mean(m))) < 100 * kTolerance);
    }
    for (int m = 0; m < m_fleet.machines; ++m)
        if (!shown.contains(KyFleetScale::label(m)))
            QVERIFY(m_fleet.mean(m) <= lowestShown + kTolerance);

    // Every shown cell had its past at once: its picture is that of a cell
    // fed the same fraction all along.
    const QString label = shown.first();
    KyCpuInfoWidget *cell = cellsOf(w, label).first();
    KyCpuInfoWidget reference;
    reference.setFixedSize(cell->size());
    for (int i = 0; i <= cell->width(); ++i)
        reference.addCpuInfo(float(m_fleet.fraction(label.mid(5).toInt(), 0)));
    QCOMPARE(kyWidgetPicture(cell), kyWidgetPicture(&reference));
}

void TestFleetScale::selectorNarrowsTheFleet()
{
    KyFleetCpuWnd w;
    w.setInterval(500);
    w.setSelector(QStringLiteral("job=\"node\", instance=~\"node-0000.\""));
    QSignalSpy answered(&w, &KyFleetCpuWnd::answered);
    w.setSource(m_fleet.url());
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 2, 20000);
    QVERIFY2(w.lastAnswerOk(), qPrintable(w.statusText()));
    QCOMPARE(w.machineCount(), 10);
    QCOMPARE(w.hiddenCount(), 0);
    QCOMPARE(w.shownMachines().first(), QStringLiteral("node-00000"));
    QVERIFY(qAbs(w.machineFractions(QStringLiteral("node-00003")).value(0) - float(m_fleet.fraction(3, 0))) < kTolerance);
    QCOMPARE(w.machineFractions(QStringLiteral("node-00003")).value(1), -1.0f);
}

QTEST_MAIN(TestFleetScale)
#include "tst_fleet_scale.moc"
