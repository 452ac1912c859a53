// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

/// \file
/// The meter panel KyCpuInfoWnd, the one widget a host needs to show the meter.
#ifndef KYCPUINFOWND_H
#define KYCPUINFOWND_H

#include <QList>
#include <QQueue>
#include <QString>
#include <QWidget>

#include <memory>

#include "kycpuinfoex.h"
#include "kycpuusage_export.h"
#include "kycpuusagemodel.h"

class QResizeEvent;
class QTimer;
class KyCpuInfoWidget;
struct KyCpuInfoWndPrivate;

/// The meter: one history cell (KyCpuInfoWidget) per logical processor, in
/// processor order from left to right, refreshed every 1000 ms, with the
/// total usage emitted as text through totleCpuUsage().
///
/// The host creates the panel and puts it into its own layout or window,
/// which then owns it. The panel owns its layout, cells and timer (as their
/// Qt parent) and its usage aggregator; deleting the panel stops the timer,
/// so no refresh or signal follows.
///
/// Thread: the GUI thread only, like every widget. The host must run the Qt
/// event loop for the timer to fire; the panel goes on sampling while it is
/// hidden.
class KYCPUUSAGE_EXPORT KyCpuInfoWnd : public QWidget
{
    Q_OBJECT
    /// The cap on each cell's width, in pixels; 40 by default. Writing it
    /// has the same immediate effect as setMaxInfoWidth(). Editable in Qt
    /// Designer.
    Q_PROPERTY(int maxInfoWidth READ maxInfoWidth WRITE setMaxInfoWidth)

public:
    /// Builds a panel without a parent: one cell per processor counted now
    /// (CKyCpuInfoEx::GetCpuNumber()), and the timer, already running. It
    /// takes the first sample, which the first refresh, a second later,
    /// measures from. Cell widths are set by the first resize.
    KyCpuInfoWnd();

    /// The same panel, made a child of \a parent (which then owns it), as
    /// code generated from a Designer form creates its widgets.
    explicit KyCpuInfoWnd(QWidget *parent);
    /// Stops the meter: the timer, the cells and the sampler go with it.
    ~KyCpuInfoWnd() override;

    /// The cap on a cell's width in pixels, as last set (40 if never).
    int maxInfoWidth() const;

    /// Lays the cells out in \a rows rows instead of one, for machines with
    /// many processors. The cells fill the rows in processor order, as evenly
    /// as can be (the first rows take one more cell where the count does not
    /// divide evenly), and each row shares the panel's width out among its
    /// own cells with the same rule and cap as a single row. \a rows is
    /// taken as 1 if it is less than 1 and as the number of cells if it is
    /// more. The panel's layout is rebuilt (the cells stay the panel's
    /// children; a layout the host changed is replaced, keeping its margins
    /// and spacing) and the widths are shared out at once. 1 is the default
    /// and gives the single row of a panel that was never asked. GUI thread
    /// only. A plain member function: not a slot or property, so the
    /// meta-object does not change.
    void setRowCount(int rows);

    /// The number of rows the cells are laid out in: 1 unless setRowCount()
    /// asked for more, and never more than the number of cells. GUI thread
    /// only.
    int rowCount() const;

    /// With true, every cell takes its colours from the palette, for hosts
    /// in a dark (or any other) theme, as
    /// KyCpuInfoWidget::setColorsFromPalette() describes; a palette change
    /// repaints the cells at once. Until the host calls it, the cells
    /// follow a dark palette and keep the fixed green and grey colour sets
    /// on a light one. A plain member function, like setRowCount().
    void setColorsFromPalette(bool on);
    /// Whether the cells' colours follow the palette.
    bool colorsFromPalette() const;

    /// Sets the time between the timer's refreshes to \a ms milliseconds
    /// (values below 1 are taken as 1); a running timer goes on at the new
    /// pace, its next refresh \a ms from now. 1000 by default. Each
    /// refresh measures since the one before, so the figures are over the
    /// new interval from then on. A plain member function, like
    /// setRowCount().
    void setInterval(int ms);
    /// Milliseconds between the timer's refreshes; 1000 unless
    /// setInterval() asked for another.
    int interval() const;

    /// With true, every cell draws its bars stacked by mode (user, nice,
    /// system, iowait, irq, softirq, steal where the kernel has them), as
    /// KyCpuInfoWidget::setStackedModes() describes, and each refresh
    /// feeds the cells their processor's shares of the interval per mode
    /// with the busy fraction (KyCpuInfoWidget::addCpuModes()). Samples
    /// taken before come without shares and keep their single-colour bars.
    /// With false (the default) the panel feeds busy fractions alone, reads
    /// no mode, and its cells draw single-colour bars, pixel for pixel as a
    /// panel that was never asked. A plain member function, like
    /// setRowCount().
    void setStackedModes(bool on);
    /// Whether the cells' bars are stacked by mode: as last set, false if
    /// never.
    bool stackedModes() const;

    /// Limits the cells to the processors this process may run on
    /// (KyCpuUsageModel::AllowedProcessors) or shows the whole machine
    /// again (\a scope WholeMachine, the default). The cells out of the
    /// scope are hidden and fed no more; the others keep their place in
    /// processor order, each named, announced and described by its kernel
    /// number, and share the width and rows (setRowCount()) among
    /// themselves. totleCpuUsage() then carries the total over the shown
    /// cells, in the same format. The scope is followed on every refresh,
    /// as the model describes. A plain member function, like setRowCount().
    void setProcessorScope(KyCpuUsageModel::ProcessorScope scope);
    /// The scope last set; WholeMachine if never.
    KyCpuUsageModel::ProcessorScope processorScope() const;

    /// The item model the panel refreshes through, read-only: its rows,
    /// total and quota are the panel's. A host connects to its
    /// KyCpuUsageModel::quotaChanged() to hear of the quota (the panel has
    /// no signal of its own for it). The panel samples the quota only once
    /// this or quotaText() has been called: until then it reads no cgroup
    /// file. A plain member function, like setRowCount().
    const KyCpuUsageModel *usageModel() const;
    /// The quota's share as the model's quotaText gives it ("Quota: 37.5 %
    /// of 2 CPUs"); empty without a quota, and until the second refresh
    /// after the first call (the first one takes the baseline).
    QString quotaText() const;

Q_SIGNALS:
    /// Emitted once per refresh, after every cell has its new sample. The
    /// text is the total usage over the last interval, 0 to 100 percent,
    /// as "CPU:" and the figure with two decimals in a field of at least
    /// five characters, then "%": "CPU: 7.50%", "CPU:45.68%",
    /// "CPU:100.00%". The decimal point is a full stop in every locale.
    /// Receivers on the GUI thread run inside the refresh.
    void totleCpuUsage(const QString &strTotleCpuUsage);

public Q_SLOTS:
    /// Sets the cap on a cell's width (pixels; any value is taken as it is)
    /// and at once gives every cell the smaller of the cap and its share of
    /// the panel's width: (width - 2 - (cells - 1) x spacing) / cells.
    void setMaxInfoWidth(int value);
    /// One refresh: samples every processor's load since the previous
    /// refresh, feeds each cell its fraction and emits totleCpuUsage().
    /// The timer calls it every 1000 ms; a call between ticks makes an
    /// extra sample, and the next tick measures from it.
    void showCpuUsage();

protected:
    /// Shares the new width out among the cells, as setMaxInfoWidth() does.
    void resizeEvent(QResizeEvent *event) override;

private:
    QTimer *m_pTimer;
    QList<KyCpuInfoWidget *> m_cpuWidgets;
    QQueue<float> m_cpuUsages;
    CKyCpuInfoEx m_cpuInfo;
    int m_maxInfoWidth;
    std::unique_ptr<KyCpuInfoWndPrivate> d;
};

#endif // KYCPUINFOWND_H
