// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

#include "kycpuinfowidget.h"

#include <QPaintEvent>
#include <QPainter>

#include <vector>

#include "kycellblit_p.h"
#include "kycellpaint_p.h"
#include "kycellpicture_p.h"
#include "kycellreading.h"
#include "kycellrepaint_p.h"

KyCpuInfoWidget::KyCpuInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_showToggleMark(false)
    , m_active(true)
{
    setAttribute(Qt::WA_MouseTracking, true);
    setFixedHeight(21);
}

KyCpuInfoWidget::~KyCpuInfoWidget()
{
    kymeter::forgetCellReading(this);
    kymeter::forgetCellPicture(this);
}

QSize KyCpuInfoWidget::sizeHint() const
{
    return QSize(30, 22);
}

void KyCpuInfoWidget::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

bool KyCpuInfoWidget::isActive() const
{
    return m_active;
}

void KyCpuInfoWidget::setShowToggleMark(bool show)
{
    if (m_showToggleMark == show)
        return;
    m_showToggleMark = show;
    update();
}

bool KyCpuInfoWidget::showToggleMark() const
{
    return m_showToggleMark;
}

void KyCpuInfoWidget::addCpuInfo(float cupInfo)
{
    // One column per sample plus the one hidden at x = W. The length is
    // taken before the append and at most one sample leaves per call, so a
    // narrowed cell keeps its longer history.
    const int length = m_history.size();
    const int width = this->width();
    m_history.append(cupInfo);
    if (length > width)
        m_history.removeFirst();
    if (!KyCellRepaintBatch::takeOver(this))
        update();
}

void KyCpuInfoWidget::paintEvent(QPaintEvent *event)
{
    if (m_history.isEmpty())
        return;

    const kymeter::CellLook look =
        kymeter::cellLook(size(), devicePixelRatioF(), m_active, m_showToggleMark, layoutDirection());
    const auto drawDirect = [&look](QPainter &painter, const QList<float> &history) {
        kymeter::paintCell(painter, look, history);
    };

    // Painted into the window's backing store, the cell's columns are
    // copied there straight from the shared store of columns; every other
    // device gets the kept picture through a painter. The store is made,
    // and a column it lacks drawn into it, by the kept picture.
    // The caches know nothing of mirroring: a mirrored cell is drawn afresh.
    const bool cacheable = look.direction == Qt::LeftToRight;
    QPoint redirect;
    QPaintDevice *device = !cacheable || sharedPainter() ? nullptr : redirected(&redirect);
    if (const int ratio = kymeter::blitRatio(device)) {
        static std::vector<const quint32 *> columns;
        const auto haveColumns = [&]() {
            return kymeter::cellColumns(ratio, this, m_history, m_active, m_showToggleMark, columns);
        };
        const bool ready = haveColumns()
            || (kymeter::keptCellPicture(ratio, this, m_history, m_active, m_showToggleMark, drawDirect)
                && haveColumns());
        if (ready
            && kymeter::copyColumnsIntoBackingStore(device, redirect, event->region(), size(),
                                                    columns))
            return;
    }

    QPainter painter(this);
    if (!cacheable || !kymeter::paintCachedCell(painter, this, m_history, m_active, m_showToggleMark, drawDirect))
        drawDirect(painter, m_history);
    painter.end();
}

void KyCpuInfoWidget::fillWithPattern(QPainter *painter, QColor color)
{
    kymeter::paintStripes(*painter, size(), color);
}
