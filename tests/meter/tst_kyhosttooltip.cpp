// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The hover text on the machine's own files: a panel on the real procfs
// and sysfs, a tooltip shown, this process spinning until the next
// refresh, and the tooltip's look must name this process among the
// busiest tasks of the processor it ran on, with a share the processor's
// own ticks make plausible. A loaded machine may give the spin little of
// its processor, so a few refreshes are tried.
#include <QtTest>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <memory>

#include <unistd.h>

#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycputooltip_p.h"
#include "kyhostprocess.h"

class TestKyHostTooltip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesThisProcessWhileItSpins();
};

void TestKyHostTooltip::namesThisProcessWhileItSpins()
{
    const QString name = kyUseHostAsSelf();
    QVERIFY(!name.isEmpty());

    KyCpuInfoWnd panel;
    panel.resize(400, 23);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<KyCpuInfoWidget *> cells = panel.findChildren<KyCpuInfoWidget *>();
    QVERIFY(!cells.isEmpty());
    panel.showCpuUsage();
    QWidget *hovered = cells.first();
    const QPoint local(hovered->width() / 2, hovered->height() / 2);
    QHelpEvent event(QEvent::ToolTip, local, hovered->mapToGlobal(local));
    QApplication::sendEvent(hovered, &event);
    QVERIFY(QToolTip::isVisible());

    double best = 0;
    QString line;
    for (int attempt = 0; attempt < 5 && best < 0.1; ++attempt) {
        kySpin(300);
        panel.showCpuUsage();
        QVERIFY(QToolTip::isVisible());
        const kysys::ProcessorWatch *watch = kymeter::tooltipWatch(&panel);
        QVERIFY(watch);
        for (KyCpuInfoWidget *cell : cells) {
            kymeter::TooltipFacts facts;
            if (!kymeter::cellFacts(cell, true, &facts, watch))
                continue;
            QVERIFY(facts.topTasks.size() <= kysys::kBusyTaskCount);
            for (const kysys::BusyTask &t : facts.topTasks) {
                QVERIFY(t.share > 0 && t.share <= 1);
                if (t.pid == std::uint64_t(::getpid()) && t.share > best) {
                    QCOMPARE(QString::fromStdString(t.name), name);
                    best = t.share;
                    line = kymeter::tooltipText(facts);
                }
            }
        }
    }
    QToolTip::hideText();
    QVERIFY2(best >= 0.1, qPrintable(QStringLiteral("best share %1").arg(best)));
    QVERIFY(line.section(QLatin1Char('\n'), -1).startsWith(QLatin1String("top: ")));
    qInfo("%s", qPrintable(line));
}

QTEST_MAIN(TestKyHostTooltip)
#include "tst_kyhosttooltip.moc"
