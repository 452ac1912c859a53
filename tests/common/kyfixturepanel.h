// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A meter panel on a fixture machine, shown as a host shows it.
#ifndef KYFIXTUREPANEL_H
#define KYFIXTUREPANEL_H

#include <QList>
#include <QtTest>

#include <memory>

#include "kycpuinfoex.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kyfixturemachine.h"

// The machine has `cpus` processors with the small, equal counters of
// KyFixtureMachine::makeMachine; the panel is `width` pixels wide and
// exposed (check panel for null: the window never was).
struct KyFixturePanel {
    KyFixtureMachine machine;
    std::unique_ptr<KyCpuInfoWnd> panel;
    QList<KyCpuInfoWidget *> cells;

    explicit KyFixturePanel(int cpus, int width = 100)
    {
        machine.makeMachine(cpus);
        machine.use();
        CKyCpuInfoEx::m_nCpuNumber = 0; // counted afresh on this machine
        panel = std::make_unique<KyCpuInfoWnd>();
        panel->resize(width, 23);
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get()))
            panel.reset();
        else
            cells = panel->findChildren<KyCpuInfoWidget *>();
    }
};

#endif // KYFIXTUREPANEL_H
