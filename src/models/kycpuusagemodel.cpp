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
#include "kycpumodel_p.h"
#include "kyusagerefresh_p.h"
#include "kyusagetexts_p.h"

struct KyCpuUsageModelPrivate {
    CKyCpuInfoEx aggregator;
    QTimer timer;
    QVector<kymodel::UsageRow> rows;
    QQueue<float> fractions;
    int fed = 0;
    kymodel::UsageTotal total;
};

KyCpuUsageModel::KyCpuUsageModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(new KyCpuUsageModelPrivate)
{
    d->rows.resize(CKyCpuInfoEx::GetCpuNumber());
    for (int i = 0; i < d->rows.size(); ++i)
        d->rows[i].cpu = i;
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
    case ClockRole: {
        std::uint64_t khz = 0;
        if (!r.online || !kycpu::readCurrentClockKHz(unsigned(index.row()), &khz))
            khz = 0;
        return khz == 0 ? QString() : kymodel::clockText(khz);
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

void KyCpuUsageModel::refresh()
{
    d->fed = kymodel::refreshUsage(d->aggregator, d->fractions, d->rows, d->total);
    if (!d->rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->rows.size()) - 1));
    Q_EMIT refreshed();
}
