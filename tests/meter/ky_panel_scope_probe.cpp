// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Prints the processors a panel and a model limited to this process's
// processors show, for a run under taskset: the kernel numbers the shown
// cells were fed for, and the model's rows.
#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycpuusagemodel.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    KyCpuInfoWnd panel;
    panel.setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    panel.resize(200, 23);
    panel.show();
    panel.showCpuUsage();
    QStringList cells;
    for (const KyCpuInfoWidget *cell : panel.findChildren<KyCpuInfoWidget *>()) {
        const kymeter::CellReading *r = kymeter::cellReading(cell);
        if (cell->isVisible())
            cells << (r ? QString::number(r->cpu) : QStringLiteral("?"));
    }
    KyCpuUsageModel model;
    model.setProcessorScope(KyCpuUsageModel::AllowedProcessors);
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows << model.index(i).data(KyCpuUsageModel::CpuRole).toString();
    std::printf("panel %s model %s\n", qPrintable(cells.join(QLatin1Char(','))),
                qPrintable(rows.join(QLatin1Char(','))));
    return 0;
}
