// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The item model over the aggregator: its rows, their clocks and histories,
// and its timer.
#include "kycpuusagemodel.h"

#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kycpuinfoex_p.h"
#include "kycpuusagemodel_p.h"
#include "kycpumodel_p.h"
#include "kyhovertext_p.h"
#include "kyprocessorscope_p.h"
#include "kysysquery_p.h"
#include "kyusagetexts_p.h"

std::unique_ptr<KyCpuUsageModel> KyCpuUsageModelPrivate::createOver(CKyCpuInfoEx &aggregator,
                                                                    QQueue<float> &fractions, int rowCount)
{
    std::unique_ptr<KyCpuUsageModelPrivate> dd(new KyCpuUsageModelPrivate);
    dd->aggregator = &aggregator;
    dd->fractions = &fractions;
    dd->historyLength = 0;
    dd->quotaWanted = false;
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
    d->modeHistories.resize(d->rows.size());
    d->shown.resize(d->rows.size());
    for (int i = 0; i < d->shown.size(); ++i)
        d->shown[i] = i;
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &KyCpuUsageModel::refresh);
    d->watchIdle.setSingleShot(true);
    d->watchIdle.setInterval(kysys::kWatchIdleMs);
    connect(&d->watchIdle, &QTimer::timeout, this, [this] { d->watch.reset(); });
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
    return parent.isValid() ? 0 : int(d->shown.size());
}

namespace {

// Processor cpu's mode shares as QML and KQuickCharts take them; asking
// is what makes the next refresh read them.
QVariantList modeList(const KyCpuUsageModelPrivate &d, int cpu)
{
    d.modesAsked = true;
    QVariantList list;
    if (std::size_t(cpu) >= d.modes.size())
        return list;
    double busy[kyusage::ModeCount - 1];
    const int n = kyusage::busyModeShares(d.modes[std::size_t(cpu)], busy);
    list.reserve(n);
    for (int m = 0; m < n; ++m)
        list.append(busy[m]);
    return list;
}

// Processor cpu's busiest tasks as QML takes them: {name, share} maps.
QVariantList taskList(const KyCpuUsageModelPrivate &d, int cpu)
{
    std::vector<kysys::BusyTask> tasks;
    kysys::Temperature unused;
    d.watchFacts(cpu, &tasks, &unused);
    QVariantList list;
    list.reserve(int(tasks.size()));
    for (const kysys::BusyTask &t : tasks)
        list.append(QVariantMap{{QStringLiteral("name"), QString::fromStdString(t.name)},
                                {QStringLiteral("share"), t.share}});
    return list;
}

// Processor cpu's temperature in degrees Celsius; invalid where unknown.
QVariant temperatureOf(const KyCpuUsageModelPrivate &d, int cpu)
{
    std::vector<kysys::BusyTask> unused;
    kysys::Temperature t;
    if (!d.watchFacts(cpu, &unused, &t) || !t.known)
        return QVariant();
    return t.milliCelsius / 1000.0;
}

} // namespace

bool KyCpuUsageModelPrivate::watchFacts(int cpu, std::vector<kysys::BusyTask> *tasks,
                                        kysys::Temperature *temperature) const
{
    watchAsked = true;
    if (cpu < 0 || std::size_t(cpu) >= temperatures.size())
        return false;
    *tasks = busiest[std::size_t(cpu)];
    *temperature = temperatures[std::size_t(cpu)];
    return true;
}

QVariant KyCpuUsageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int m = d->shown.at(index.row());
    const kymodel::UsageRow &r = d->rows.at(m);
    switch (role) {
    case CpuRole:
        return m;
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
        return d->clocks.at(m);
    case HistoryRole: {
        QVariantList list;
        const QList<float> &h = d->histories.at(m);
        list.reserve(h.size());
        for (float v : h)
            list.append(double(v));
        return list;
    }
    case ModesRole:
        return modeList(*d, m);
    case BusiestTasksRole:
        return taskList(*d, m);
    case TemperatureRole:
        return temperatureOf(*d, m);
    default:
        return QVariant();
    }
}

QString KyCpuUsageModel::hoverText(int row) const
{
    if (row < 0 || row >= d->shown.size() || d->shown.at(row) >= d->fed)
        return QString();
    const int m = d->shown.at(row);
    const kymodel::UsageRow &r = d->rows.at(m);
    kymodel::TooltipFacts f;
    f.cpu = m;
    f.online = r.online;
    f.busy = r.busy;
    f.user = r.user;
    f.system = r.system;
    f.nice = r.nice;
    // An offline processor's text is one line: nothing to read or ask.
    if (r.online) {
        kymodel::addKernelFacts(unsigned(m), &f);
        f.looked = d->watchFacts(m, &f.topTasks, &f.temperature);
    }
    return kymodel::tooltipText(f);
}

QHash<int, QByteArray> KyCpuUsageModel::roleNames() const
{
    return {
        {CpuRole, "cpu"},       {BusyRole, "busy"},     {UserRole, "user"},           {SystemRole, "system"},
        {NiceRole, "nice"},     {OnlineRole, "online"}, {ClockRole, "clockText"},     {HistoryRole, "history"},
        {ModesRole, "modes"},   {BusiestTasksRole, "busiestTasks"},           {TemperatureRole, "temperature"},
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
    return int(d->shown.size());
}

int KyCpuUsageModel::fedRows() const
{
    // shown ascends: the fed ones are the first.
    int fed = 0;
    while (fed < d->shown.size() && d->shown.at(fed) < d->fed)
        ++fed;
    return fed;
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
    for (QList<QList<float>> &h : d->modeHistories)
        if (h.size() > samples)
            h.erase(h.begin(), h.begin() + (h.size() - samples));
    Q_EMIT historyLengthChanged();
    if (!d->shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->shown.size()) - 1), {HistoryRole});
}

QList<float> KyCpuUsageModel::history(int row) const
{
    return row >= 0 && row < d->shown.size() ? d->histories.at(d->shown.at(row)) : QList<float>();
}

QList<QList<float>> KyCpuUsageModel::modesHistory(int row) const
{
    d->modeHistoriesAsked = true;
    return row >= 0 && row < d->shown.size() ? d->modeHistories.at(d->shown.at(row)) : QList<QList<float>>();
}

KyCpuUsageModel::ProcessorScope KyCpuUsageModel::processorScope() const
{
    return d->scope;
}

void KyCpuUsageModel::setProcessorScope(ProcessorScope scope)
{
    if (scope == d->scope)
        return;
    d->scope = scope;
    followScope();
    Q_EMIT processorScopeChanged();
}

void KyCpuUsageModel::followScope()
{
    QVector<int> next;
    std::vector<unsigned> cpus;
    if (d->scope == AllowedProcessors && kysys::readProcessorScope(cpus)) {
        for (unsigned c : cpus)
            if (c < unsigned(d->rows.size()))
                next.append(int(c));
    }
    if (next.isEmpty()) {
        next.resize(d->rows.size());
        for (int i = 0; i < next.size(); ++i)
            next[i] = i;
    }
    if (next == d->shown)
        return;
    const bool counted = next.size() != d->shown.size();
    beginResetModel();
    d->shown = next;
    // A clock read for a processor outside the old set is no live figure.
    for (QString &clock : d->clocks)
        clock = QString();
    endResetModel();
    if (counted)
        Q_EMIT countChanged();
}

namespace {

// Each fed row's shares appended to its mode history, by the busy
// history's rule, when a view asked since the refresh before; every mode
// history dropped when none did. A refresh that fed no row changed no
// history, and leaves the question for the next one.
void keepModeHistories(KyCpuUsageModelPrivate &d, bool asked)
{
    if (d.fed == 0)
        return;
    if (!asked || d.historyLength == 0) {
        for (QList<QList<float>> &h : d.modeHistories)
            h.clear();
        return;
    }
    for (int i = 0; i < d.fed; ++i) {
        QList<QList<float>> &h = d.modeHistories[i];
        if (h.size() >= d.historyLength)
            h.removeFirst();
        h.append(std::size_t(i) < d.modes.size() ? kymodel::busyModeList(d.modes[std::size_t(i)]) : QList<float>());
    }
}

// The mode shares of the interval just sampled, one per row, for whoever
// wants them (the modes role, the mode histories, a stacked panel);
// nobody: none kept. Rows the refresh did not feed have none.
void readModes(KyCpuUsageModelPrivate &d)
{
    const bool historiesAsked = d.fed > 0 && std::exchange(d.modeHistoriesAsked, false);
    const bool wanted = std::exchange(d.modesAsked, false) || d.modesWanted || historiesAsked;
    if (!wanted || !kymodel::lastModeShares(d.aggregator, d.modes)) {
        d.modes.clear();
    } else {
        d.modes.resize(std::size_t(d.rows.size()));
        for (std::size_t i = std::size_t(d.fed); i < d.modes.size(); ++i)
            d.modes[i] = kyusage::ModeShares();
    }
    keepModeHistories(d, historiesAsked);
}

// One look of the watch for whoever asked since the last refresh, its
// answers kept for the rows the refresh fed online; nobody: no look and
// nothing kept, and the watch goes kWatchIdleMs after its last look.
void readWatch(KyCpuUsageModelPrivate &d)
{
    d.busiest.clear();
    d.temperatures.clear();
    if (!std::exchange(d.watchAsked, false))
        return;
    if (!d.watch)
        d.watch.reset(new kysys::ProcessorWatch);
    d.watch->look(); // a failed look leaves the last one's answers
    d.watchIdle.start();
    d.busiest.resize(std::size_t(d.rows.size()));
    d.temperatures.resize(std::size_t(d.rows.size()));
    for (int i : d.shown) {
        if (i >= d.fed || !d.rows.at(i).online)
            continue;
        d.busiest[std::size_t(i)] = d.watch->busiest(unsigned(i));
        d.temperatures[std::size_t(i)] = d.watch->temperature(unsigned(i));
    }
}

} // namespace

void KyCpuUsageModel::refresh()
{
    if (d->scope != WholeMachine)
        followScope();
    d->fed = kymodel::refreshUsage(*d->aggregator, *d->fractions, d->rows, d->total);
    if (d->scope != WholeMachine)
        kymodel::scopeTotal(d->rows, d->shown, d->fed, d->total);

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
    for (int i : d->shown) {
        std::uint64_t khz = 0;
        if (readClocks && d->rows.at(i).online && kycpu::readCurrentClockKHz(unsigned(i), &khz) && khz > 0)
            d->clocks[i] = kymodel::clockText(khz);
        else if (!d->clocks.at(i).isNull())
            d->clocks[i] = QString();
    }

    readModes(*d);
    readWatch(*d);

    if (!d->shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(d->shown.size()) - 1));
    if (d->quotaWanted)
        followQuota();
    Q_EMIT refreshed();
}

double KyCpuUsageModel::quotaShare() const
{
    return d->quotaShare;
}

QString KyCpuUsageModel::quotaText() const
{
    return d->quotaText;
}

void KyCpuUsageModel::followQuota()
{
    // steady_clock is CLOCK_MONOTONIC, the sampler's clock.
    const std::uint64_t now = std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    const std::uint64_t roots = kysys::rootsGeneration();
    if (roots != d->quotaRoots) {
        d->quotaRoots = roots;
        d->quotaLooked = false;
    }
    if (!kymodel::quotaLookDue(d->quotaLimited, d->quotaLooked, d->quotaLookedNs, now))
        return;
    const kysys::QuotaSample q = d->quota.sample(now);
    d->quotaLimited = q.limited;
    d->quotaLooked = true;
    d->quotaLookedNs = now;
    const double share = q.hasShare ? q.share : -1;
    const QString text = q.hasShare ? kymodel::quotaText(q.share, q.processors) : QString();
    if (share == d->quotaShare && text == d->quotaText)
        return;
    d->quotaShare = share;
    d->quotaText = text;
    Q_EMIT quotaChanged();
}
