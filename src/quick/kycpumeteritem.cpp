// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item: feeding its cells from the model, layout and painting.
#include "kycpumeteritem_p.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "kycpucellpaint.h"
#include "kycpumeteraccessible_p.h"
#include "kylayoutmath_p.h"
#include "kyquickcells_p.h"

namespace {

// The panel's layout: margins of 1 and gaps of 2; the cells' fixed height.
const int kMargin = 1;
const int kSpacing = 2;
const int kCellHeight = 21;
// A cell's preferred width, as KyCpuInfoWidget's size hint gives it.
const int kCellHintWidth = 30;

} // namespace

KyCpuMeterItem::KyCpuMeterItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_model(new KyCpuUsageModel(this))
    , m_paletteFollower(new kyquick::PaletteFollower(this, [this] { updateAll(); }))
{
    const int n = m_model->count();
    for (int i = 0; i < n; ++i) {
        m_histories.append(QList<float>());
        m_active.append(true);
    }
    setImplicitSize(2 * kMargin + n * kCellHintWidth + (n - 1) * kSpacing, 2 * kMargin + kCellHeight);
    // A Tab stop, from which screen-reader users walk the cells.
    setActiveFocusOnTab(true);
    connect(m_model, &KyCpuUsageModel::refreshed, this, [this] {
        const QRect changed = feed();
        if (!changed.isEmpty())
            update(changed);
        kyquick::announceRefresh(this);
        Q_EMIT refreshed();
    });
    connect(m_model, &KyCpuUsageModel::intervalChanged, this, &KyCpuMeterItem::intervalChanged);
    connect(m_model, &KyCpuUsageModel::runningChanged, this, &KyCpuMeterItem::runningChanged);
}

void KyCpuMeterItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    kyquick::makeAccessible(this);
}

KyCpuMeterItem::~KyCpuMeterItem() = default;

KyCpuUsageModel *KyCpuMeterItem::model() const
{
    return m_model;
}

QString KyCpuMeterItem::total() const
{
    return m_model->total();
}

int KyCpuMeterItem::interval() const
{
    return m_model->interval();
}

void KyCpuMeterItem::setInterval(int ms)
{
    m_model->setInterval(ms);
}

bool KyCpuMeterItem::isRunning() const
{
    return m_model->isRunning();
}

void KyCpuMeterItem::setRunning(bool running)
{
    m_model->setRunning(running);
}

int KyCpuMeterItem::maxInfoWidth() const
{
    return m_maxInfoWidth;
}

void KyCpuMeterItem::setMaxInfoWidth(int value)
{
    if (value == m_maxInfoWidth)
        return;
    m_maxInfoWidth = value;
    updateAll();
    Q_EMIT maxInfoWidthChanged();
}

int KyCpuMeterItem::currentCellWidth() const
{
    return kymeter::cellWidth(qint64(width()), int(m_histories.size()), kSpacing, m_maxInfoWidth);
}

QRect KyCpuMeterItem::cellRect(int i) const
{
    const int w = currentCellWidth();
    // A fixed-height widget in a box layout is centred in the row's height.
    const int y = kMargin + (int(height()) - 2 * kMargin - kCellHeight) / 2;
    return QRect(kMargin + i * (w + kSpacing), y, w, kCellHeight);
}

int KyCpuMeterItem::cellCount() const
{
    return int(m_histories.size());
}

bool KyCpuMeterItem::isCellActive(int i) const
{
    return m_active.value(i, true);
}

QRect KyCpuMeterItem::feed()
{
    // As the panel feeds its cells: a cell without a sample this refresh
    // keeps its graph and its colour. Only the cells whose pixels the new
    // sample changed are painted again, as the panel's are: on an idle
    // machine most cells on most refreshes are not.
    const int w = currentCellWidth();
    const QSize cell(w, kCellHeight);
    const int fed = qMin(m_model->fedRows(), int(m_histories.size()));
    QRect changed;
    for (int i = 0; i < fed; ++i) {
        const QModelIndex row = m_model->index(i);
        const bool active = row.data(KyCpuUsageModel::OnlineRole).toBool();
        KyAppendCpuSample(m_histories[i], row.data(KyCpuUsageModel::BusyRole).toFloat(), w);
        if (active != m_active.at(i) || KyCpuSampleChangesCell(m_histories.at(i), cell))
            changed |= cellRect(i);
        m_active[i] = active;
    }
    return changed;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void KyCpuMeterItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
#else
void KyCpuMeterItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
#endif
    // Every cell moves or takes a new width.
    if (newGeometry.size() != oldGeometry.size())
        updateAll();
}

void KyCpuMeterItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        updateAll();
    if (change == ItemSceneChange)
        m_paletteFollower->setWindow(value.window);
}

void KyCpuMeterItem::updateAll()
{
    // Not update(): the scene graph reads a null rectangle as the whole
    // item only while nothing else is asked for before the next frame, and
    // a refresh in between would then leave all but its own cells unpainted.
    update(boundingRect().toAlignedRect());
}

void KyCpuMeterItem::paint(QPainter *painter)
{
    // The scene graph clips the painter to the rectangle that update() was
    // given, on a surface that keeps the other cells' pixels.
    const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF(boundingRect());
    // The rule of a panel whose host chose no colours.
    const QPalette application = QGuiApplication::palette();
    const QPalette *palette = kyquick::cellPalette(application);
    for (int i = 0; i < m_histories.size(); ++i) {
        const QRect r = cellRect(i);
        if (r.width() <= 0)
            return;
        if (!clip.intersects(r))
            continue;
        painter->save();
        painter->translate(r.topLeft());
        kyquick::paintCell(*painter, r.size(), m_histories.at(i), m_active.at(i), palette);
        painter->restore();
    }
}
