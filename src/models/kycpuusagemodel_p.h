// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The item model's private data, and the model the panel builds over its
// own aggregator.
#ifndef KYCPUUSAGEMODEL_P_H
#define KYCPUUSAGEMODEL_P_H

#include <QList>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

#include "kycpuinfoex.h"
#include "kycpuusagemodel.h"
#include "kyusagemath_p.h"
#include "kyprocessorwatch_p.h"
#include "kyquotasampler_p.h"
#include "kyusagerefresh_p.h"

struct KyCpuUsageModelPrivate {
    // The aggregator and the fractions a refresh samples into: the model's
    // own, or a panel's (see createOver()).
    std::unique_ptr<CKyCpuInfoEx> ownAggregator;
    QQueue<float> ownFractions;
    CKyCpuInfoEx *aggregator = nullptr;
    QQueue<float> *fractions = nullptr;

    QTimer timer;
    QVector<kymodel::UsageRow> rows;
    int fed = 0;
    kymodel::UsageTotal total;

    // The clock text of each row as the last refresh read it, and whether
    // data() was asked for one since.
    QVector<QString> clocks;
    mutable bool clockAsked = false;

    // The last busy fractions per row, oldest first, at most historyLength.
    QVector<QList<float>> histories;
    int historyLength = 64;

    // The mode shares of each row's last interval, as the last refresh read
    // them: one per row, or none when nobody wanted them; wanted when data()
    // was asked for them since, or always while modesWanted (a panel that
    // stacks its bars).
    std::vector<kyusage::ModeShares> modes;
    mutable bool modesAsked = false;
    bool modesWanted = false;
    // Per row, the mode shares of its newest busy samples (modesHistory()),
    // aligned with histories' newest end; all empty unless asked.
    QVector<QList<QList<float>>> modeHistories;
    mutable bool modeHistoriesAsked = false;

    // Who was busy on each processor and how hot it was, by row, as the
    // last refresh read them: none kept when nobody asked since the refresh
    // before (data() for either role). The watch behind them looks once a
    // refresh while asked and is dropped kWatchIdleMs after its last look.
    std::unique_ptr<kysys::ProcessorWatch> watch;
    QTimer watchIdle;
    std::vector<std::vector<kysys::BusyTask>> busiest;
    std::vector<kysys::Temperature> temperatures;
    mutable bool watchAsked = false;

    // What the last refresh's look found for processor cpu, as data()
    // gives it, and so asking for the next one; false when it took none
    // for that row.
    bool watchFacts(int cpu, std::vector<kysys::BusyTask> *tasks, kysys::Temperature *temperature) const;

    // A model of rowCount rows refreshing through aggregator into
    // fractions, which the caller owns and keeps alive as long as the
    // model. Its timer does not run: the caller calls refresh(). It keeps
    // no history until setHistoryLength() asks for one. No parent: the
    // caller owns it.
    // The processors the model's rows show, as indices into rows (which
    // hold every counted processor, in kernel order), ascending: all of
    // them for the whole machine.
    KyCpuUsageModel::ProcessorScope scope = KyCpuUsageModel::WholeMachine;
    QVector<int> shown;

    // The cgroup quota: its sampler and last answer (share -1: none), and
    // when it was last looked at. A panel's model samples it only once the
    // panel was asked about it (wanted).
    kysys::QuotaSampler quota;
    double quotaShare = -1;
    QString quotaText;
    bool quotaWanted = true;
    bool quotaLimited = false;
    bool quotaLooked = false;
    std::uint64_t quotaLookedNs = 0;
    std::uint64_t quotaRoots = 0;

    static std::unique_ptr<KyCpuUsageModel> createOver(CKyCpuInfoEx &aggregator, QQueue<float> &fractions,
                                                       int rowCount);

    // The model's hover text of row (KyCpuUsageModel::hoverText), for the
    // QML cells, which reach the library only through its exported classes.
    static QString hoverText(const KyCpuUsageModel *model, int row) { return model->hoverText(row); }

    static const KyCpuUsageModelPrivate *get(const KyCpuUsageModel *model) { return model->d.get(); }
    static KyCpuUsageModelPrivate *get(KyCpuUsageModel *model) { return model->d.get(); }
};

#endif // KYCPUUSAGEMODEL_P_H
