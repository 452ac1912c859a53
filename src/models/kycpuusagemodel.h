// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The meter's figures as an item model, for views and QML bindings.
#ifndef KYCPUUSAGEMODEL_H
#define KYCPUUSAGEMODEL_H

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <memory>

#include "kycpuusage_export.h"

struct KyCpuUsageModelPrivate;

/// What the panel KyCpuInfoWnd shows, without the widgets: one row per
/// logical processor (counted once, at construction, as the panel counts
/// its cells) and the total text, refreshed by a timer of its own.
///
/// Every refresh samples through one CKyCpuInfoEx, so the figures are the
/// panel's on the same kernel files: the same busy fractions, the same
/// offline rule (a processor that gained no ticks in the interval) and the
/// same total text. The first refresh measures from construction.
///
/// Thread: the GUI thread, as the panel. Needs only QtCore: a QGuiApplication
/// or even a QCoreApplication will do.
class KYCPUUSAGE_EXPORT KyCpuUsageModel : public QAbstractListModel
{
    Q_OBJECT
    /// The total usage of the last refresh as the panel emits it:
    /// "CPU:45.68%"; empty before the first refresh.
    Q_PROPERTY(QString total READ total NOTIFY refreshed)
    /// The same total as a number, 0 to 100.
    Q_PROPERTY(double totalPercent READ totalPercent NOTIFY refreshed)
    /// Milliseconds between refreshes; 1000 by default. Values below 1 are
    /// taken as 1.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    /// Whether the timer runs; true by default. A stopped model reads
    /// nothing and wakes nobody, so a hidden page costs nothing; the first
    /// refresh after a restart covers the whole pause.
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    /// The number of rows: for the whole machine, fixed at construction;
    /// under AllowedProcessors, as many as the scope holds now.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// How many samples each row's history keeps (the \c history role,
    /// history()); 64 by default, enough for a cell of the panel's default
    /// width. A view that draws more columns raises it to what it draws.
    /// Values below 0 are taken as 0 (no history); lowering it drops the
    /// oldest samples at once.
    Q_PROPERTY(int historyLength READ historyLength WRITE setHistoryLength NOTIFY historyLengthChanged)
    /// Which processors the rows show; WholeMachine by default (see
    /// ProcessorScope).
    Q_PROPERTY(ProcessorScope processorScope READ processorScope WRITE setProcessorScope NOTIFY
                   processorScopeChanged)
    /// The share of this process's cgroup CPU quota used over the last
    /// refresh's interval: from 0, 1 being the whole quota (a cgroup
    /// allowed to burst may go a little above 1); -1 where no quota
    /// applies, and on the first refresh under a quota (or a changed one),
    /// which takes its baseline. The quota is the nearest one set on the
    /// process's cgroup or an ancestor (cpu.max in cgroup v2, cpu.cfs_*
    /// in v1), its use that cgroup's CPU time.
    ///
    /// Cost: while a quota applies, every refresh rereads the membership,
    /// the quota files up the hierarchy and the CPU time (a few small
    /// files). Where none applies, one look tells, and the next look comes
    /// a minute later (or at once after KySetSystemRoots()).
    Q_PROPERTY(double quotaShare READ quotaShare NOTIFY quotaChanged)
    /// The quota share as text, "Quota: 37.5 % of 2 CPUs" in the
    /// application's language and number format; empty while
    /// quotaShare is -1. The total text stays as it is.
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY quotaChanged)

public:
    /// Which processors get a row.
    ///
    /// WholeMachine: one row per processor counted at construction, row i
    /// showing processor i, and the total over all of them.
    ///
    /// AllowedProcessors: only the processors this process may run on (its
    /// CPU affinity, which inside a container follows the cgroup's
    /// cpuset.cpus.effective, met with the online list), in kernel order,
    /// each row's \c cpu role its kernel number; the total (same text) is
    /// the mean over those rows alone, by the same offline rule. The scope
    /// is read when it is set and again before every refresh (one small
    /// procfs file), since the affinity and a container's cpuset may change
    /// at any time; a changed set resets the model (modelReset, countChanged).
    /// A row's history and clock belong to its processor and stay with it.
    /// Where the affinity cannot be read, or names none of the counted
    /// processors, every row is shown.
    enum ProcessorScope {
        WholeMachine,     ///< every processor counted at construction
        AllowedProcessors ///< the processors this process may run on
    };
    Q_ENUM(ProcessorScope)

    /// The roles of a row, with their QML names.
    enum Role {
        CpuRole = Qt::UserRole + 1, ///< "cpu": the processor's number, from 0
        BusyRole,                   ///< "busy": the busy fraction, 0 to 1
        UserRole,                   ///< "user": the user share of the interval, 0 to 1
        SystemRole,                 ///< "system": the system share, 0 to 1
        NiceRole,                   ///< "nice": the nice share, 0 to 1
        OnlineRole,                 ///< "online": false while the processor gains no ticks
        ClockRole,                  ///< "clockText": "2.45 GHz", "800 MHz", empty if unknown (see data())
        HistoryRole,                ///< "history": the last busy fractions, oldest first (see history())
        ModesRole,                  ///< "modes": the interval's shares per mode, 0 to 1 each (see data())
        BusiestTasksRole,           ///< "busiestTasks": the tasks busiest on the processor, most first (see data())
        TemperatureRole,            ///< "temperature": the processor's temperature in °C, undefined if unknown (see data())
    };
    Q_ENUM(Role)

    /// Counts the processors, takes the first sample and starts the timer.
    explicit KyCpuUsageModel(QObject *parent = nullptr);
    ~KyCpuUsageModel() override;

    /// One row per processor for the root \a parent, none under any other.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The row's figures of the last refresh (0 and online before the
    /// first). data() reads no file: the clock text is the one the last
    /// refresh read. A refresh reads the clock of every online row only
    /// when ClockRole was asked for since the refresh before, so a view
    /// that shows clocks keeps them fresh and one that never asks costs
    /// nothing. The text is therefore empty until the first refresh after
    /// the first question, and always for a row that is offline or whose
    /// clock the kernel does not give.
    ///
    /// ModesRole follows the same rule: a list of the interval's shares per
    /// kernel mode, in the order a stacked cell draws them bottom to top
    /// (user, nice, system, iowait, irq, softirq, steal; KyCpuMode), as many
    /// as the kernel has (a 2.4 kernel gives three, one without steal six).
    /// Summed they are busy plus iowait, idle being the rest. It is empty
    /// until the first refresh after the first question, for a row the
    /// refresh did not feed and for a processor without a baseline yet (one
    /// that just appeared); an offline row gives zeros.
    ///
    /// BusiestTasksRole and TemperatureRole follow it too, together: asking
    /// for either makes the next refresh take one look at who ran on each
    /// processor and how hot it is, as a meter cell's tooltip does. The
    /// tasks are a list of up to three maps {name, share}, the command name
    /// and its share of the processor's ticks over the interval between the
    /// last two looks (0 to 1), busiest first; empty where nobody used the
    /// processor, and after the first look, which has nothing to compare
    /// with (the tasks come with the second). The temperature is a number
    /// in degrees Celsius from the processor's sensor (coretemp per core,
    /// k10temp per die, else a thermal zone), undefined where it has none,
    /// before the first look, and for an offline or unfed row. The
    /// procfs walk behind the tasks costs nothing while no view asks: the
    /// model keeps what it needs for the next look for 10 seconds after the
    /// last one, then drops it, and the next question starts afresh.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The QML names of the roles, as listed in Role.
    QHash<int, QByteArray> roleNames() const override;

    /// The \c total property.
    QString total() const;
    /// The \c totalPercent property.
    double totalPercent() const;
    /// The \c count property.
    int count() const;
    /// The \c historyLength property.
    int historyLength() const;
    /// Sets the \c historyLength property to \a samples.
    void setHistoryLength(int samples);
    /// The busy fractions of \a row's last samples, 0 to 1, oldest first,
    /// at most historyLength(); empty for a row out of range. Every
    /// refresh appends the sample it fed the row; a row it did not feed (a
    /// failed sample, a processor the kernel stopped reporting) gets
    /// nothing appended and keeps its history as it was, as a panel's cell
    /// keeps its frozen graph. An offline row that was fed appends its 0.
    QList<float> history(int row) const;
    /// The mode shares (as the \c modes role gives them, one list per
    /// sample, empty for a sample without them) of \a row's last samples,
    /// oldest first, for views that stack the history's bars by mode: the
    /// last entry belongs to history()'s last sample, and there may be
    /// fewer than there are history() samples (the older ones then have
    /// none). Kept only while asked: a refresh that feeds rows appends each
    /// fed row's shares when this was called (for any row) since the
    /// refresh before, and drops every mode history otherwise, so a model
    /// whose views never ask reads and keeps no mode. A refresh that feeds
    /// no row leaves them, and the question, as they are. Empty for a row
    /// out of range.
    QList<QList<float>> modesHistory(int row) const;
    /// The \c interval property.
    int interval() const;
    /// Sets the \c interval property to \a ms; a running timer goes on at the new pace.
    void setInterval(int ms);
    /// The \c running property.
    bool isRunning() const;
    /// Starts or stops the timer (\a running).
    void setRunning(bool running);
    /// The \c processorScope property.
    ProcessorScope processorScope() const;
    /// Sets the \c processorScope property to \a scope; the rows follow at once.
    void setProcessorScope(ProcessorScope scope);
    /// The \c quotaShare property.
    double quotaShare() const;
    /// The \c quotaText property.
    QString quotaText() const;

    /// How many rows, from the first, the last refresh fed with a sample;
    /// 0 before the first refresh and after a failed sample. The others
    /// read offline with nothing busy, as the panel's unfed cells do.
    int fedRows() const;

    /// One refresh now, timer or not: samples, updates every row (one
    /// dataChanged for them all) and emits refreshed(). As with the
    /// panel's showCpuUsage(), the next tick measures from this call.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    /// After every refresh, once the rows and the total are new.
    void refreshed();
    /// The \c interval property changed.
    void intervalChanged();
    /// The \c running property changed.
    void runningChanged();
    /// The \c historyLength property changed.
    void historyLengthChanged();
    /// The \c count property changed (the scope's set of processors did).
    void countChanged();
    /// The \c processorScope property changed.
    void processorScopeChanged();
    /// The \c quotaShare and \c quotaText properties changed, after a
    /// refresh.
    void quotaChanged();

private:
    KyCpuUsageModel(std::unique_ptr<KyCpuUsageModelPrivate> dd, int rowCount, QObject *parent);
    // Reads the scope and, where its set changed, resets the rows to it.
    void followScope();
    // Samples the quota where one is due (see quotaShare).
    void followQuota();
    // Row's text as a meter cell's tooltip would give it now, for the QML
    // cells' descriptions (through KyCpuUsageModelPrivate::hoverText): the
    // last refresh's figures, the clock and core type read now and, as
    // data() gives them, the tasks and temperature of the last look. Empty
    // for a row the last refresh did not feed.
    QString hoverText(int row) const;

    std::unique_ptr<KyCpuUsageModelPrivate> d;
    friend struct KyCpuUsageModelPrivate;
};

#endif // KYCPUUSAGEMODEL_H
