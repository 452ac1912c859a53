// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item: its model, feeding its cells, layout and painting.
#include "kycpumeteritem_p.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "kycellpaint_p.h"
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
    , m_own(new KyCpuUsageModel(this))
    , m_paletteFollower(new kyquick::PaletteFollower(this, [this] {
        updateAll();
        Q_EMIT colorsChanged();
    }))
{
    // A Tab stop, from which screen-reader users walk the cells.
    setActiveFocusOnTab(true);
    showModel(m_own);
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

void KyCpuMeterItem::setModel(KyCpuUsageModel *model)
{
    if ((model ? model : m_own) == m_model)
        return;
    showModel(model);
}

void KyCpuMeterItem::resetModel()
{
    setModel(nullptr);
}

void KyCpuMeterItem::showModel(KyCpuUsageModel *model)
{
    KyCpuUsageModel *next = model ? model : m_own;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // The own model takes no samples while another is shown, and goes on
    // as it was when it is shown again.
    if (next != m_own && !m_ownAside) {
        m_ownRunning = m_own->isRunning();
        m_own->setRunning(false);
        m_ownAside = true;
    } else if (next == m_own && m_ownAside) {
        m_own->setRunning(m_ownRunning);
        m_ownAside = false;
    }
    m_model = next;

    connect(next, &KyCpuUsageModel::refreshed, this, &KyCpuMeterItem::onRefreshed);
    connect(next, &KyCpuUsageModel::intervalChanged, this, &KyCpuMeterItem::intervalChanged);
    connect(next, &KyCpuUsageModel::runningChanged, this, &KyCpuMeterItem::runningChanged);
    // A host's model that goes leaves the item its own.
    if (next != m_own)
        connect(next, &QObject::destroyed, this, [this] { showModel(nullptr); });

    const int n = next->count();
    m_histories.clear();
    m_active.clear();
    for (int i = 0; i < n; ++i) {
        m_histories.append(QList<float>());
        m_active.append(true);
    }
    setImplicitSize(2 * kMargin + n * kCellHintWidth + (n - 1) * kSpacing, 2 * kMargin + kCellHeight);
    updateAll();

    Q_EMIT totalChanged();
    Q_EMIT intervalChanged();
    Q_EMIT runningChanged();
    Q_EMIT modelChanged();
}

void KyCpuMeterItem::onRefreshed()
{
    const QRect changed = feed();
    if (!changed.isEmpty())
        update(changed);
    kyquick::announceRefresh(this);
    Q_EMIT totalChanged();
    Q_EMIT refreshed();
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

bool KyCpuMeterItem::colorsFromPalette() const
{
    return kyquick::coloursFromPalette(QGuiApplication::palette(), m_colours);
}

void KyCpuMeterItem::setColorsFromPalette(bool on)
{
    const auto choice = on ? kyquick::CellColourChoice::FromPalette::Yes : kyquick::CellColourChoice::FromPalette::No;
    if (choice == m_colours.fromPalette)
        return;
    m_colours.fromPalette = choice;
    updateAll();
    Q_EMIT colorsChanged();
}

void KyCpuMeterItem::resetColorsFromPalette()
{
    if (m_colours.fromPalette == kyquick::CellColourChoice::FromPalette::Unchosen)
        return;
    m_colours.fromPalette = kyquick::CellColourChoice::FromPalette::Unchosen;
    updateAll();
    Q_EMIT colorsChanged();
}

kymeter::CellColours KyCpuMeterItem::coloursNow(bool active) const
{
    return kyquick::cellColours(QGuiApplication::palette(), active, m_colours);
}

void KyCpuMeterItem::setColour(QColor kyquick::CellColourChoice::*part, const QColor &colour)
{
    if (m_colours.*part == colour)
        return;
    m_colours.*part = colour;
    updateAll();
    Q_EMIT colorsChanged();
}

QColor KyCpuMeterItem::backgroundColor() const
{
    return coloursNow(true).background;
}

void KyCpuMeterItem::setBackgroundColor(const QColor &colour)
{
    setColour(&kyquick::CellColourChoice::background, colour);
}

void KyCpuMeterItem::resetBackgroundColor()
{
    setColour(&kyquick::CellColourChoice::background, QColor());
}

QColor KyCpuMeterItem::gridColor() const
{
    return coloursNow(true).stripes;
}

void KyCpuMeterItem::setGridColor(const QColor &colour)
{
    setColour(&kyquick::CellColourChoice::grid, colour);
}

void KyCpuMeterItem::resetGridColor()
{
    setColour(&kyquick::CellColourChoice::grid, QColor());
}

QColor KyCpuMeterItem::barColor() const
{
    return coloursNow(true).bars;
}

void KyCpuMeterItem::setBarColor(const QColor &colour)
{
    setColour(&kyquick::CellColourChoice::bar, colour);
}

void KyCpuMeterItem::resetBarColor()
{
    setColour(&kyquick::CellColourChoice::bar, QColor());
}

QColor KyCpuMeterItem::borderColor() const
{
    return coloursNow(true).border;
}

void KyCpuMeterItem::setBorderColor(const QColor &colour)
{
    setColour(&kyquick::CellColourChoice::border, colour);
}

void KyCpuMeterItem::resetBorderColor()
{
    setColour(&kyquick::CellColourChoice::border, QColor());
}

QColor KyCpuMeterItem::offlineColor() const
{
    return coloursNow(false).bars;
}

void KyCpuMeterItem::setOfflineColor(const QColor &colour)
{
    setColour(&kyquick::CellColourChoice::offline, colour);
}

void KyCpuMeterItem::resetOfflineColor()
{
    setColour(&kyquick::CellColourChoice::offline, QColor());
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
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (int i = 0; i < m_histories.size(); ++i) {
        const QRect r = cellRect(i);
        if (r.width() <= 0)
            return;
        if (!clip.intersects(r))
            continue;
        painter->save();
        painter->translate(r.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), r.size()), Qt::IntersectClip);
        kymeter::CellLook look = kymeter::cellLook(r.size(), ratio, m_active.at(i), false, Qt::LeftToRight);
        look.colours = coloursNow(m_active.at(i));
        kymeter::paintCell(*painter, look, m_histories.at(i));
        painter->restore();
    }
}
