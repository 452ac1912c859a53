// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// What the panel tells screen readers: "CPU usage" described by the total,
// and each cell by its hover text.
#include "kyaccessible_p.h"
#include "kyaccessiblenames_p.h"
#include "kybusypercent_p.h"

#include <QPointer>

#include "kycellreading_p.h"
#include "kycpuinfowidget.h"
#include "kycpuinfownd.h"
#include "kycputooltip_p.h"

namespace kymeter {

namespace {


class PanelAccessibility : public MeterAccessibility
{
public:
    PanelAccessibility(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells)
        : MeterAccessibility(panel)
    {
        for (KyCpuInfoWidget *cell : cells)
            m_cells.append(cell);
    }

    // A host may delete a cell; its place stays empty. A cell the
    // processor scope hides is no part of the meter either.
    QList<KyCpuInfoWidget *> cellsOf(const QWidget *) const override
    {
        QList<KyCpuInfoWidget *> cells;
        for (KyCpuInfoWidget *cell : m_cells)
            if (cell && cell->parentWidget() == meter() && cell->isVisibleTo(meter()))
                cells.append(cell);
        return cells;
    }
    QString name(const QWidget *) const override
    {
        return meterName();
    }
    QString description(const QWidget *) const override { return m_total; }
    // The total as the host last heard it, copied into a buffer kept from
    // one refresh to the next: the meter allocates nothing more per refresh.
    void inspected() override
    {
        if (m_follows)
            return;
        m_total.reserve(16);
        m_follows = QObject::connect(static_cast<KyCpuInfoWnd *>(meter()), &KyCpuInfoWnd::totleCpuUsage, this,
                                     [this](const QString &text) {
                                         m_total.resize(0);
                                         m_total.append(text);
                                     });
    }

    // The kernel's number once the cell has been fed; before, its place
    // among all the panel's cells, which is the same number (cells are in
    // processor order, hidden ones too).
    int cpuNumber(const KyCpuInfoWidget *cell, int index) const override
    {
        if (const CellReading *r = cellReading(cell))
            return r->cpu;
        for (int i = 0; i < m_cells.size(); ++i)
            if (m_cells.at(i) == cell)
                return i;
        return index;
    }
    bool isGreyed(const QWidget *row, int index) const override
    {
        const CellReading *r = cellReading(cellsOf(row).value(index));
        return r && !r->online;
    }
    double value(const QWidget *row, int index) const override { return cellValue(cellsOf(row).value(index)); }
    // The hover text, whatever it holds: a screen reader asks for it as a
    // pointer asks for the tooltip, so reading the kernel for it is fine.
    QString cellDescription(const KyCpuInfoWidget *cell, const QWidget *, int) const override
    {
        return cellHoverText(cell);
    }

private:
    QList<QPointer<KyCpuInfoWidget>> m_cells;
    QMetaObject::Connection m_follows;
    QString m_total;
};

} // namespace

void installMeterAccessibility(KyCpuInfoWnd *panel, const QList<KyCpuInfoWidget *> &cells)
{
    new PanelAccessibility(panel, cells);
}

double cellValue(const KyCpuInfoWidget *cell)
{
    const CellReading *r = cell ? cellReading(cell) : nullptr;
    if (!r || !r->online)
        return 0;
    return busyPercent(r->busy);
}

} // namespace kymeter
