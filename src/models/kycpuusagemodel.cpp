// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The item model over the aggregator: its rows, their clocks and histories,
// and its timer.
#include "kycpuusagemodel.h"

#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "kycpuinfoex_p.h"
#include "kycpuusagemodel_p.h"
#include "kycpumodel_p.h"
#include "kyusagetexts_p.h"

std::unique_ptr<KyCpuUsageModel> KyCpuUsageModelPrivate::createOver(CKyCpuInfoEx &aggregator,
                                                                    QQueue<float> &fractions, int rowCount)
{
    std::unique_ptr<KyCpuUsageModelPrivate> dd(new KyCpuUsageModelPrivate);
    dd->aggregator = &aggregator;
    dd->fractions = &fractions;
    dd->historyLength = 0;
    return std::unique_ptr<KyCpuUsageModel>(new KyCpuUsageModel(std::move(dd), rowCount, nullptr));
}

KyCpuUsageModel::KyCpuUsageModel(std::unique_ptr<KyCpuUsageModelPrivate> dd, int rowCount, QObject *parent)
    : QAbstractListModel(parent)
    , d(std::move(dd))
{
    d->rows.resize(qMax(0, rowCount));
    for (int i = 0; i < d->rows.size(); ++i)
        d->rows[i].cpu = i;
    d->clocks.resize(d->rows.size());
    d->histories.resize(d->rows.size());
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &KyCpuUsageModel::refresh);
}

namespace {

// A model that samples on its own: the aggregator first, which counts the
// processors and takes the first sample.
std::unique_ptr<KyCpuUsageModelPrivate> ownSampling()
{
    std::unique_ptr<KyCpuUsageModelPrivate> dd(new KyCpuUsageModelPrivate);
    dd->ownAggregator.reset(new CKyCpuInfoEx);
    dd->aggregator = dd->ownAggregator.get();
    dd->fractions = &dd->ownFractions;
    return dd;
}

} // namespace

KyCpuUsageModel::KyCpuUsageModel(QObject *parent)
    : KyCpuUsageModel(ownSampling(), CKyCpuInfoEx::GetCpuNumber(), parent)
{
    d->timer.start();
}

KyCpuUsageModel::~KyCpuUsageModel() = default;

int KyCpuUsageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

namespace {

// A row's mode shares as QML and KQuickCharts take them; asking is what
// makes the next refresh read them.
QVariantList modeList(const KyCpuUsageModelPrivate &d, int row)
{
    d.modesAsked = true;
    QVariantList list;
    if (std::size_t(row) >= d.modes.size())
        return list;
    double busy[kyusage::ModeCount - 1];
    const int n = kyusage::busyModeShares(d.modes[std::size_t(row)], busy);
    list.reserve(n);
    for (int m = 0; m < n; ++m)
        list.append(busy[m]);
    return list;
}

} // namespace

QVariant KyCpuUsageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const kymodel::UsageRow &r = d->rows.at(index.row());
    switch (role) {
    case CpuRole:
        return index.row();
    case Qt::DisplayRole:
    case BusyRole:
        return double(r.busy);
    case UserRole:
        return r.user;
    case SystemRole:
        return r.system;
    case NiceRole:
        return r.nice;
    case OnlineRole:
        return r.online;
    case ClockRole:
        d->clockAsked = true;
        return d->clocks.at(index.row());
    case HistoryRole: {
        QVariantList list;
        const QList<float> &h = d->histories.at(index.row());
        list.reserve(h.size());
        for (float v : h)
            list.append(double(v));
        return list;
    }
    case ModesRole:
        return modeList(*d, index.row());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KyCpuUsageModel::roleNames() const
{
    return {
        {CpuRole, "cpu"},       {BusyRole, "busy"},     {UserRole, "user"},           {SystemRole, "system"},
        {NiceRole, "nice"},     {OnlineRole, "online"}, {ClockRole, "clockText"},     {HistoryRole, "history"},
        {ModesRole, "modes"},
    };
}

QString KyCpuUsageModel::total() const
{
    return d->total.text;
}

double KyCpuUsageModel::totalPercent() const
{
    return double(d->total.percent);
}

int KyCpuUsageModel::count() const
{
    return int(d->rows.size());
}

int KyCpuUsageModel::fedRows() const
{
    return d->fed;
}

int KyCpuUsageModel::interval() const
{
    return d->timer.interval();
}

void KyCpuUsageModel::setInterval(int ms)
{
    ms = qMax(1, ms);
    if (ms == d->timer.interval())
        return;
    // QTimer restarts a running timer on a new interval.
    d->timer.setInterval(ms);
    Q_EMIT intervalChanged();
}

bool KyCpuUsageModel::isRunning() const
{
    return d->timer.isActive();
}

void KyCpuUsageModel::setRunning(bool running)
{
    if (running == d->timer.isActive())
        return;
    if (running)
        d->timer.start();
    else
        d->timer.stop();
    Q_EMIT runningChanged();
}

int KyCpuUsageModel::historyLength() const
{
    return d->historyLength;
}

void KyCpuUsageModel::setHistoryLength(int samples)
{
    samples = qMax(0, samples);
    if (samples == d->historyLength)
        return;
    d->historyLength = samples;
    for (QList<float> &h : d->histories)
        if (h.size() > samples)
            h.erase(h.begin(), h.begin() + (h.size() - samples));
    Q_EMIT historyLengthChanged();
    if (!d->rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->rows.size()) - 1), {HistoryRole});
}

QList<float> KyCpuUsageModel::history(int row) const
{
    return row >= 0 && row < d->histories.size() ? d->histories.at(row) : QList<float>();
}

namespace {

// The mode shares of the interval just sampled, one per row, for whoever
// wants them; nobody: none kept. Rows the refresh did not feed have none.
void readModes(KyCpuUsageModelPrivate &d)
{
    const bool wanted = std::exchange(d.modesAsked, false) || d.modesWanted;
    if (!wanted || !kymodel::lastModeShares(d.aggregator, d.modes)) {
        d.modes.clear();
        return;
    }
    d.modes.resize(std::size_t(d.rows.size()));
    for (std::size_t i = std::size_t(d.fed); i < d.modes.size(); ++i)
        d.modes[i] = kyusage::ModeShares();
}

} // namespace

void KyCpuUsageModel::refresh()
{
    d->fed = kymodel::refreshUsage(*d->aggregator, *d->fractions, d->rows, d->total);

    if (d->historyLength > 0) {
        for (int i = 0; i < d->fed; ++i) {
            QList<float> &h = d->histories[i];
            if (h.size() >= d->historyLength)
                h.removeFirst();
            h.append(d->rows.at(i).busy);
        }
    }

    // The clocks are read here, once a refresh, and only for a view that
    // asked since the last one; a text nobody asked for is not kept either.
    const bool readClocks = std::exchange(d->clockAsked, false);
    for (int i = 0; i < d->rows.size(); ++i) {
        std::uint64_t khz = 0;
        if (readClocks && d->rows.at(i).online && kycpu::readCurrentClockKHz(unsigned(i), &khz) && khz > 0)
            d->clocks[i] = kymodel::clockText(khz);
        else if (!d->clocks.at(i).isNull())
            d->clocks[i] = QString();
    }

    readModes(*d);

    if (!d->rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->rows.size()) - 1));
    Q_EMIT refreshed();
}
