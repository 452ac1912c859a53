// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfownd.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QResizeEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cstddef>
#include <vector>

#include "kyaccessible_p.h"
#include "kycellmodes_p.h"
#include "kycellreading_p.h"
#include "kycellrepaint_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd_p.h"
#include "kycpuusagemodel_p.h"
#include "kycputooltip_p.h"
#include "kylayoutmath_p.h"

KyCpuInfoWnd::KyCpuInfoWnd()
    : QWidget(nullptr, Qt::WindowFlags())
    , m_pTimer(nullptr)
    , m_maxInfoWidth(40)
    , d(new KyCpuInfoWndPrivate)
{
    // The aggregator (a member) has already filled the processor count
    // cache and taken the first snapshot by the time we get here.
    QHBoxLayout *layout = new QHBoxLayout;
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);

    const int n = CKyCpuInfoEx::GetCpuNumber();
    d->model = KyCpuUsageModelPrivate::createOver(m_cpuInfo, m_cpuUsages, n);
    for (int i = 0; i < n; ++i) {
        KyCpuInfoWidget *cell = new KyCpuInfoWidget(this);
        layout->addWidget(cell, 0);
        m_cpuWidgets.append(cell);
        // A host may delete a cell it took out of the panel. Its place
        // stays, empty, so that processor i keeps cell i; every loop over
        // the cells passes over an empty place.
        connect(cell, &QObject::destroyed, this, [this, i] { m_cpuWidgets[i] = nullptr; });
    }
    // Leftover width gathers to the right, keeping the cells packed left.
    layout->addStretch(0);
    setLayout(layout);

    // The timer is our child, so it dies with us and no tick outlives the
    // panel.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, SIGNAL(timeout()), this, SLOT(showCpuUsage()), Qt::AutoConnection);
    m_pTimer->start(1000);

    // Hover texts and screen-reader interfaces; neither costs a refresh
    // anything until someone hovers or a screen reader is active.
    kymeter::installTooltips(this, m_cpuWidgets);
    kymeter::installMeterAccessibility(this, m_cpuWidgets);
}

// Forms compiled by uic construct every widget with its parent.
KyCpuInfoWnd::KyCpuInfoWnd(QWidget *parent)
    : KyCpuInfoWnd()
{
    setParent(parent);
}

KyCpuInfoWnd::~KyCpuInfoWnd()
{
    // The cells outlive this body by a moment (the base class deletes them);
    // nobody should read a processor's figures from a panel that is going.
    // The base class deletes the cells after this body, when the list is
    // gone: their deaths must not reach it.
    for (const KyCpuInfoWidget *cell : m_cpuWidgets) {
        if (!cell)
            continue;
        disconnect(cell, nullptr, this, nullptr);
        kymeter::forgetCellReading(cell);
    }
}

int KyCpuInfoWnd::maxInfoWidth() const
{
    return m_maxInfoWidth;
}

namespace {

// The rows of a panel laid out in several: the row layouts inside the
// panel's vertical layout. A single row is the panel's own layout.
QList<QBoxLayout *> rowLayouts(QLayout *layout)
{
    QList<QBoxLayout *> rows;
    if (!qobject_cast<QVBoxLayout *>(layout))
        return rows;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(i)->layout()))
            rows.append(row);
    return rows;
}

// Every cell of a row gets the same width: the panel's width less the two
// 1-pixel margins and the gaps, divided evenly, but never more than the
// cap. The result is handed over as it is, even when it comes out zero or
// negative. With rows, each row counts its own cells; the gaps are the
// panel layout's spacing, which the rows follow.
void shareWidth(const QList<KyCpuInfoWidget *> &cells, QLayout *layout, int panelWidth,
                int maxInfoWidth)
{
    const int n = cells.size();
    if (n == 0)
        return;
    const int spacing = layout ? layout->spacing() : 0;
    const QList<QBoxLayout *> rows = rowLayouts(layout);
    const int rowCount = rows.isEmpty() ? 1 : int(rows.size());
    int first = 0;
    for (int r = 0; r < rowCount; ++r) {
        const int length = rows.isEmpty() ? n : kymeter::rowLength(n, rowCount, r);
        if (!rows.isEmpty() && rows.at(r)->spacing() != spacing)
            rows.at(r)->setSpacing(spacing);
        const int cellWidth = kymeter::cellWidth(panelWidth, length, spacing, maxInfoWidth);
        for (int i = first; i < first + length && i < n; ++i)
            if (KyCpuInfoWidget *cell = cells.at(i))
                cell->setFixedWidth(cellWidth);
        first += length;
    }
}

// The cells the processor scope shows, in processor order: all of them
// unless it hides some.
QList<KyCpuInfoWidget *> scopedCells(const QList<KyCpuInfoWidget *> &cells, const KyCpuInfoWndPrivate &d)
{
    if (d.outOfScope.isEmpty())
        return cells;
    QList<KyCpuInfoWidget *> in;
    for (int i = 0; i < cells.size(); ++i)
        if (d.inScope(i))
            in.append(cells.at(i));
    return in;
}

// Lays cells out in rows rows (the caller clamps it) and shares the width
// out among them.
void layOutCells(QWidget *panel, const QList<KyCpuInfoWidget *> &cells, int rows, int maxInfoWidth)
{
    QLayout *old = panel->layout();
    const QMargins margins = old ? old->contentsMargins() : QMargins(1, 1, 1, 1);
    const int spacing = old ? old->spacing() : 2;
    // The cells are the panel's children, not the layout's: they stay.
    delete old;

    // One row is exactly the layout the constructor builds; more are rows
    // like it, stacked, with the leftover height gathering below them.
    QBoxLayout *top = rows == 1 ? static_cast<QBoxLayout *>(new QHBoxLayout)
                                : static_cast<QBoxLayout *>(new QVBoxLayout);
    top->setContentsMargins(margins);
    top->setSpacing(spacing);
    const int n = int(cells.size());
    int first = 0;
    for (int r = 0; r < rows; ++r) {
        QBoxLayout *row = top;
        if (rows > 1) {
            row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(spacing);
            top->addLayout(row);
        }
        const int length = kymeter::rowLength(n, rows, r);
        for (int i = first; i < first + length; ++i)
            if (cells.at(i))
                row->addWidget(cells.at(i), 0);
        row->addStretch(0);
        first += length;
    }
    if (rows > 1)
        top->addStretch(0);
    panel->setLayout(top);

    shareWidth(cells, panel->layout(), panel->width(), maxInfoWidth);
}

// Hides the cells the model's scope leaves out and shows the others, laid
// out afresh; nothing when the set is as it was.
void followScope(QWidget *panel, const QList<KyCpuInfoWidget *> &cells, KyCpuInfoWndPrivate &d, int maxInfoWidth)
{
    const QVector<int> &shown = KyCpuUsageModelPrivate::get(d.model.get())->shown;
    QVector<bool> out;
    if (shown.size() != cells.size()) {
        out.fill(true, int(cells.size()));
        for (int i : shown)
            if (i < out.size())
                out[i] = false;
    }
    if (out == d.outOfScope)
        return;
    d.outOfScope = out;
    for (int i = 0; i < cells.size(); ++i) {
        if (KyCpuInfoWidget *cell = cells.at(i)) {
            cell->setVisible(d.inScope(i));
            if (!d.inScope(i))
                kymeter::markCellUnfed(cell);
        }
    }
    const QList<KyCpuInfoWidget *> in = scopedCells(cells, d);
    layOutCells(panel, in, kymeter::usedRows(int(in.size()), d.rowsAsked), maxInfoWidth);
}

} // namespace

void KyCpuInfoWnd::setMaxInfoWidth(int value)
{
    m_maxInfoWidth = value;
    shareWidth(scopedCells(m_cpuWidgets, *d), layout(), width(), m_maxInfoWidth);
}

void KyCpuInfoWnd::showCpuUsage()
{
    const bool fromTimer = sender() == m_pTimer;
    // The model samples into m_cpuUsages through m_cpuInfo and says what
    // each processor's cell shows, an offline one greyed.
    d->model->refresh();
    if (d->model->processorScope() != KyCpuUsageModel::WholeMachine)
        followScope(this, m_cpuWidgets, *d, m_maxInfoWidth);
    // Cell i shows processor i: the model's rows by processor, not its
    // scope's.
    const KyCpuUsageModelPrivate *sampled = KyCpuUsageModelPrivate::get(d->model.get());
    const QVector<kymodel::UsageRow> &rows = sampled->rows;
    const int fed = qMin(int(m_cpuWidgets.size()), sampled->fed);
    // One per processor while stacked (the model reads them then), else none.
    const std::vector<kyusage::ModeShares> &modes = sampled->modes;

    QRegion dirty;
    QList<KyCpuInfoWidget *> fedCells;
    {
        KyCellRepaintBatch oneRepaint(this);
        for (int i = 0; i < fed; ++i) {
            KyCpuInfoWidget *cell = m_cpuWidgets.at(i);
            if (!cell || !d->inScope(i))
                continue;
            fedCells.append(cell);
            const kymodel::UsageRow &r = rows.at(i);
            kymeter::setCellReading(cell, kymeter::CellReading{r.cpu, r.online, r.busy, r.user, r.system, r.nice});
            cell->setActive(r.online);
            if (d->stackedModes && std::size_t(i) < modes.size())
                cell->addCpuModes(r.busy, kymeter::cellModeShares(modes[std::size_t(i)]));
            else
                cell->addCpuInfo(r.busy);
        }
        dirty = oneRepaint.release();
    }
    // Cells this refresh did not feed keep their frozen graph, but what
    // they say of their processor is no longer live.
    QList<KyCpuInfoWidget *> unfed;
    for (int i = fed; i < m_cpuWidgets.size(); ++i)
        if (m_cpuWidgets.at(i) && d->inScope(i) && kymeter::markCellUnfed(m_cpuWidgets.at(i)))
            unfed.append(m_cpuWidgets.at(i));

    if (QToolTip::isVisible())
        kymeter::followTooltip(this);
    if (QAccessible::isActive()) {
        kymeter::announceRefresh(fedCells, int(fedCells.size()));
        kymeter::announceRefresh(unfed, int(unfed.size()));
    }

    const QPointer<KyCpuInfoWnd> alive(this);
    Q_EMIT totleCpuUsage(d->model->total());
    // The cells are repainted once the host has answered the signal, so
    // that what it changed in the same window (a label showing the total,
    // say) is painted in the same pass. The panel's own once-a-second
    // refresh paints at once: waiting would only cost another turn of the
    // event loop. A direct call schedules the repaint, so that several
    // calls in a row still paint once.
    if (alive && !dirty.isEmpty()) {
        if (fromTimer)
            repaint(dirty);
        else
            update(dirty);
    }
}

void KyCpuInfoWnd::setRowCount(int rows)
{
    d->rowsAsked = rows;
    const QList<KyCpuInfoWidget *> cells = scopedCells(m_cpuWidgets, *d);
    rows = kymeter::usedRows(int(cells.size()), rows);
    if (rows == rowCount())
        return;
    layOutCells(this, cells, rows, m_maxInfoWidth);
}

int KyCpuInfoWnd::rowCount() const
{
    const QList<QBoxLayout *> rows = rowLayouts(layout());
    return rows.isEmpty() ? 1 : int(rows.size());
}

// The cells hold the setting; the panel only hands it on, to all of them.
void KyCpuInfoWnd::setColorsFromPalette(bool on)
{
    for (KyCpuInfoWidget *cell : m_cpuWidgets)
        if (cell)
            cell->setColorsFromPalette(on);
}

bool KyCpuInfoWnd::colorsFromPalette() const
{
    for (const KyCpuInfoWidget *cell : m_cpuWidgets)
        if (cell)
            return cell->colorsFromPalette();
    return false;
}

void KyCpuInfoWnd::setInterval(int ms)
{
    // QTimer restarts a running timer on a new interval.
    m_pTimer->setInterval(qMax(1, ms));
}

int KyCpuInfoWnd::interval() const
{
    return m_pTimer->interval();
}

// The cells draw the stack; the model reads the shares they are fed.
void KyCpuInfoWnd::setStackedModes(bool on)
{
    d->stackedModes = on;
    KyCpuUsageModelPrivate::get(d->model.get())->modesWanted = on;
    for (KyCpuInfoWidget *cell : m_cpuWidgets)
        if (cell)
            cell->setStackedModes(on);
}

bool KyCpuInfoWnd::stackedModes() const
{
    return d->stackedModes;
}

void KyCpuInfoWnd::resizeEvent(QResizeEvent *event)
{
    shareWidth(scopedCells(m_cpuWidgets, *d), layout(), event->size().width(), m_maxInfoWidth);
}

void KyCpuInfoWnd::setProcessorScope(KyCpuUsageModel::ProcessorScope scope)
{
    d->model->setProcessorScope(scope);
    followScope(this, m_cpuWidgets, *d, m_maxInfoWidth);
}

KyCpuUsageModel::ProcessorScope KyCpuInfoWnd::processorScope() const
{
    return d->model->processorScope();
}

const KyCpuUsageModel *KyCpuInfoWnd::usageModel() const
{
    KyCpuUsageModelPrivate::get(d->model.get())->quotaWanted = true;
    return d->model.get();
}

QString KyCpuInfoWnd::quotaText() const
{
    return usageModel()->quotaText();
}
