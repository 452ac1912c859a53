// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One repaint for a whole row of cells fed together (see the header).
#include "kycellrepaint_p.h"

#include <QLayout>
#include <QWidget>

#include "kycpuinfowidget.h"
#include "kycpuinfowidget_p.h"

namespace {

// Hands the panel's child cells that report to from over to to. A cell the
// panel gained while a batch was open reports to nobody: it asks for its
// own repaint.
void passCells(QWidget *panel, KyCellRepaintBatch *from, KyCellRepaintBatch *to)
{
    for (QObject *child : panel->children())
        if (auto *cell = qobject_cast<KyCpuInfoWidget *>(child)) {
            KyCpuInfoWidgetPrivate *d = KyCpuInfoWidgetPrivate::get(cell);
            if (d->openBatch == from)
                d->openBatch = to;
        }
}

// The batch the panel's cells report to now, if any.
KyCellRepaintBatch *openBatchOf(QWidget *panel)
{
    for (QObject *child : panel->children())
        if (auto *cell = qobject_cast<KyCpuInfoWidget *>(child))
            return KyCpuInfoWidgetPrivate::get(cell)->openBatch;
    return nullptr;
}

} // namespace

KyCellRepaintBatch::KyCellRepaintBatch(QWidget *panel)
    : m_panel(panel)
    , m_outer(openBatchOf(panel))
{
    passCells(m_panel, m_outer, this);
}

KyCellRepaintBatch::~KyCellRepaintBatch()
{
    passCells(m_panel, this, m_outer);
    if (!m_dirty.isEmpty())
        m_panel->update(m_dirty);
}

QRegion KyCellRepaintBatch::release()
{
    const QRegion dirty = m_dirty;
    m_dirty = QRegion();
    return dirty;
}

bool KyCellRepaintBatch::takeOver(const KyCpuInfoWidget *cell)
{
    KyCellRepaintBatch *batch = KyCpuInfoWidgetPrivate::get(cell)->openBatch;
    if (!batch || cell->parentWidget() != batch->m_panel || cell->isWindow())
        return false;
    // A cell that update() would ignore, or one that paints outside its
    // rectangle in the parent, keeps its own request.
    if (!cell->isVisible() || !cell->updatesEnabled() || cell->graphicsEffect())
        return false;
    const QLayout *layout = batch->m_panel->layout();
    const int gap = layout ? qMax(0, layout->spacing()) : 0;
    batch->m_dirty += cell->geometry().adjusted(-gap, 0, 0, 0);
    return true;
}
