// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One repaint for a whole row of cells fed together (see the header).
#include "kycellrepaint_p.h"

#include <QLayout>
#include <QWidget>

namespace {

// Widgets live on the GUI thread only, and so does the open batch.
KyCellRepaintBatch *s_open = nullptr;

} // namespace

KyCellRepaintBatch::KyCellRepaintBatch(QWidget *panel)
    : m_panel(panel)
    , m_outer(s_open)
{
    s_open = this;
}

KyCellRepaintBatch::~KyCellRepaintBatch()
{
    s_open = m_outer;
    if (!m_dirty.isEmpty())
        m_panel->update(m_dirty);
}

QRegion KyCellRepaintBatch::release()
{
    const QRegion dirty = m_dirty;
    m_dirty = QRegion();
    return dirty;
}

bool KyCellRepaintBatch::takeOver(const QWidget *cell)
{
    KyCellRepaintBatch *batch = s_open;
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
