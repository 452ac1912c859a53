// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The model's busiest tasks and temperatures on the machine's own files: a
// view asking, this process spinning between refreshes, and some row must
// name this process with a share its processor's ticks make plausible; a
// temperature, where the machine has a sensor, must be one a processor can
// have. A loaded machine may give the spin little of its processor, so a
// few refreshes are tried.
#include <QtTest>


#include "kycpuusagemodel.h"
#include "kyhostprocess.h"

class TestKyHostUsageModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesThisProcessWhileItSpins();
};

void TestKyHostUsageModel::namesThisProcessWhileItSpins()
{
    const QString name = kyUseHostAsSelf();
    QVERIFY(!name.isEmpty());

    KyCpuUsageModel model;
    model.setRunning(false);
    QVERIFY(model.count() > 0);
    const auto ask = [&]() {
        for (int row = 0; row < model.count(); ++row)
            model.index(row).data(KyCpuUsageModel::BusiestTasksRole);
    };
    ask();
    model.refresh();

    double best = 0;
    QString heats;
    for (int attempt = 0; attempt < 5 && best < 0.1; ++attempt) {
        ask();
        kySpin(300);
        model.refresh();
        heats.clear();
        for (int row = 0; row < model.count(); ++row) {
            const QModelIndex index = model.index(row);
            const QVariantList tasks = index.data(KyCpuUsageModel::BusiestTasksRole).toList();
            QVERIFY(tasks.size() <= 3);
            double previous = 1;
            for (const QVariant &v : tasks) {
                const QVariantMap task = v.toMap();
                const double share = task.value(QStringLiteral("share")).toDouble();
                QVERIFY(share > 0 && share <= previous);
                previous = share;
                if (task.value(QStringLiteral("name")).toString() == name)
                    best = qMax(best, share);
            }
            const QVariant heat = index.data(KyCpuUsageModel::TemperatureRole);
            if (heat.isValid())
                QVERIFY2(heat.toDouble() >= -40 && heat.toDouble() <= 150, qPrintable(heat.toString()));
            heats += QLatin1Char(' ') + (heat.isValid() ? heat.toString() : QStringLiteral("-"));
        }
    }
    qInfo("%s: best share %.2f; temperatures:%s", qPrintable(name), best, qPrintable(heats));
    QVERIFY2(best >= 0.1, qPrintable(QStringLiteral("best share %1").arg(best)));
}

QTEST_MAIN(TestKyHostUsageModel)
#include "tst_kyhostusagemodel.moc"
