// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The item model over the aggregator: sampling, the rows and the total.
#include "kycpuusagemodel.h"

#include <QQueue>
#include <QTimer>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kycpuinfoex.h"
#include "kycpuinfoex_p.h"
#include "kycpumodel_p.h"
#include "kycputooltip_p.h"
#include "kyusagemath_p.h"

namespace {

struct Row {
    bool online = true;
    float busy = 0;
    double user = 0, system = 0, nice = 0;
};

} // namespace

struct KyCpuUsageModelPrivate {
    CKyCpuInfoEx aggregator;
    QTimer timer;
    QVector<Row> rows;
    QQueue<float> fractions;
    int fed = 0;
    float total = 0;
    QString totalText;
};

KyCpuUsageModel::KyCpuUsageModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(new KyCpuUsageModelPrivate)
{
    d->rows.resize(CKyCpuInfoEx::GetCpuNumber());
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &KyCpuUsageModel::refresh);
    d->timer.start();
}

KyCpuUsageModel::~KyCpuUsageModel() = default;

int KyCpuUsageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant KyCpuUsageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Row &r = d->rows.at(index.row());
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
    case ClockRole: {
        std::uint64_t khz = 0;
        if (!r.online || !kycpu::readCurrentClockKHz(unsigned(index.row()), &khz))
            khz = 0;
        return khz == 0 ? QString() : kymeter::clockText(khz);
    }
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KyCpuUsageModel::roleNames() const
{
    return {
        {CpuRole, "cpu"},       {BusyRole, "busy"},     {UserRole, "user"},           {SystemRole, "system"},
        {NiceRole, "nice"},     {OnlineRole, "online"}, {ClockRole, "clockText"},
    };
}

QString KyCpuUsageModel::total() const
{
    return d->totalText;
}

double KyCpuUsageModel::totalPercent() const
{
    return double(d->total);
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

void KyCpuUsageModel::refresh()
{
    d->fractions.clear();
    d->total = d->aggregator.GetCpuUsage(d->fractions);
    // The panel's text, letter for letter; asprintf ignores the locale.
    d->totalText = QString::asprintf("CPU:%5.2f%%", double(d->total));

    // Whether each processor was online is the sampler's to say, as for
    // the panel's cells. Missing splits mean online.
    static const std::vector<kyusage::Split> kNoSplits;
    const std::vector<kyusage::Split> *last = kymeter::lastSplits(&d->aggregator);
    const std::vector<kyusage::Split> &splits = last ? *last : kNoSplits;

    const int fed = qMin(int(d->rows.size()), int(d->fractions.size()));
    for (int i = 0; i < fed; ++i) {
        const std::size_t k = std::size_t(i);
        const kyusage::Split split = k < splits.size() ? splits[k] : kyusage::Split();
        Row &r = d->rows[i];
        r.online = k >= splits.size() || split.online;
        r.busy = d->fractions.at(i);
        r.user = split.user;
        r.system = split.system;
        r.nice = split.nice;
    }
    // A row this refresh did not feed says nothing live of its processor
    // any more, as an unfed cell of the panel: offline, nothing busy.
    for (int i = fed; i < d->rows.size(); ++i)
        d->rows[i] = Row{false, 0, 0, 0, 0};
    d->fed = fed;
    if (!d->rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->rows.size()) - 1));
    Q_EMIT refreshed();
}
