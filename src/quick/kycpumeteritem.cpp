// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The CpuMeter item: its model, feeding its cells, layout and the cells'
// textures.
#include "kycpumeteritem_p.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>

#include <cmath>
#include <cstring>
#include <memory>

#include "kycellpaint_p.h"
#include "kycpucellpaint.h"
#include "kycpumeteraccessible_p.h"
#include "kylayoutmath_p.h"
#include "kypalettecolours_p.h"
#include "kyquickcells_p.h"

namespace {

// The panel's layout: margins of 1 and gaps of 2; the cells' fixed height.
const int kMargin = 1;
const int kSpacing = 2;
const int kCellHeight = 21;
// A cell's preferred width, as KyCpuInfoWidget's size hint gives it.
const int kCellHintWidth = 30;

// The widest strip in device pixels, well within the texture sizes every
// scene graph backend takes.
const int kStripPixels = 2048;

// The item's node: the cells side by side in strips, each one image node
// over one texture of its strip's picture, so that a refresh costs the
// scene graph one node and one texture per strip rather than per cell
// (the software renderer's cost is per node). The gaps between the cells
// are transparent. The node owns the textures (an image node owns none
// here, so that replacing one texture by another is plain). A transform
// node (with no transform of its own) rather than a plain one: the
// software scene graph places a node added after the first frame by the
// state it recorded for the node's parent, and it records states for
// transform nodes, not for plain ones, so a strip that appears later would
// be drawn at the window's origin.
class CellsNode : public QSGTransformNode
{
public:
    struct Strip
    {
        QImage picture; // its cells' pixels at their places, in device pixels
        QSGImageNode *node = nullptr; // a child of this node, or none yet
        std::unique_ptr<QSGTexture> texture;
        bool changed = true; // since its texture was made
    };

    // Strips afresh, transparent, for `count` cells `width` wide at `ratio`.
    void layOut(int count, int width, qreal ratio)
    {
        for (Strip &strip : strips)
            delete strip.node; // takes itself out of the tree
        strips.clear();
        cells = count;
        cellWidth = width;
        devicePixelRatio = ratio;
        if (count <= 0)
            return;
        perStrip = qMax(1, kStripPixels / int(std::ceil((width + kSpacing) * ratio)));
        strips.resize(std::size_t((count + perStrip - 1) / perStrip));
        for (std::size_t s = 0; s < strips.size(); ++s) {
            const QSizeF size = stripSize(qMin(perStrip, count - int(s) * perStrip)) * ratio;
            strips[s].picture = QImage(int(std::ceil(size.width())), int(std::ceil(size.height())),
                                       QImage::Format_ARGB32_Premultiplied);
            strips[s].picture.fill(Qt::transparent);
        }
    }

    // The logical size of a strip of n cells.
    QSizeF stripSize(int n) const
    {
        return QSizeF(n * cellWidth + (n - 1) * kSpacing, kCellHeight);
    }

    // Cell i's place in its strip's picture, in device pixels.
    QRect slot(int i) const
    {
        const int x = qRound((i % perStrip) * (cellWidth + kSpacing) * devicePixelRatio);
        return QRect(x, 0, int(std::ceil(cellWidth * devicePixelRatio)),
                     int(std::ceil(kCellHeight * devicePixelRatio)));
    }

    std::vector<Strip> strips;
    int cells = 0; // laid out
    int cellWidth = -1;
    qreal devicePixelRatio = 0;
    int perStrip = 1;
};

// Puts the top-left pixels of `picture` (32 bits each, opaque or
// premultiplied, as `target`'s) at `slot` of `target`; what the picture
// does not cover, all of it for a null one, is left transparent.
void putCell(QImage &target, const QRect &slot, const QImage &picture)
{
    Q_ASSERT(picture.isNull() || picture.depth() == 32);
    const QRect r = slot & target.rect();
    const int w = picture.isNull() ? 0 : qMin(r.width(), picture.width());
    const int h = picture.isNull() ? 0 : qMin(r.height(), picture.height());
    const std::size_t pixel = sizeof(quint32);
    uchar *bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int y = 0; y < r.height(); ++y) {
        uchar *line = bits + (r.top() + y) * stride + std::size_t(r.left()) * pixel;
        const int copied = y < h ? w : 0;
        if (copied > 0)
            std::memcpy(line, picture.constScanLine(y), std::size_t(copied) * pixel);
        std::memset(line + std::size_t(copied) * pixel, 0, std::size_t(r.width() - copied) * pixel);
    }
}

} // namespace

KyCpuMeterItem::KyCpuMeterItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_own(new KyCpuUsageModel(this))
    , m_paletteFollower(new kyquick::PaletteFollower(this, [this] {
        updateAll();
        Q_EMIT colorsChanged();
    }))
{
    setFlag(ItemHasContents, true);
    // A Tab stop, from which screen-reader users walk the cells.
    setActiveFocusOnTab(true);
    showModel(m_own);
}

void KyCpuMeterItem::componentComplete()
{
    QQuickItem::componentComplete();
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
    connect(next, &KyCpuUsageModel::historyLengthChanged, this, &KyCpuMeterItem::onHistoryLengthChanged);
    // A host's model that goes leaves the item its own.
    if (next != m_own)
        connect(next, &QObject::destroyed, this, [this] { showModel(nullptr); });

    // A model whose rows change (its processor scope) is laid out anew.
    connect(next, &QAbstractItemModel::modelReset, this, &KyCpuMeterItem::takeRows);
    takeRows();
    askModes();

    Q_EMIT totalChanged();
    Q_EMIT intervalChanged();
    Q_EMIT runningChanged();
    Q_EMIT modelChanged();
}

void KyCpuMeterItem::takeRows()
{
    const int n = m_model->count();
    m_cells = std::vector<Cell>(std::size_t(n));
    // A model that has refreshed already: its rows' colours at once.
    for (int i = 0; i < qMin(m_model->fedRows(), n); ++i)
        m_cells[std::size_t(i)].active = m_model->index(i).data(KyCpuUsageModel::OnlineRole).toBool();
    m_cellsReplaced = true;
    setImplicitSize(2 * kMargin + n * kCellHintWidth + (n - 1) * kSpacing, 2 * kMargin + kCellHeight);
    updateAll();
}

void KyCpuMeterItem::onRefreshed()
{
    askModes();
    if (feed())
        update();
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

bool KyCpuMeterItem::stacked() const
{
    return m_stacked;
}

void KyCpuMeterItem::setStacked(bool on)
{
    if (on == m_stacked)
        return;
    m_stacked = on;
    askModes();
    updateAll();
    Q_EMIT stackedChanged();
}

void KyCpuMeterItem::askModes() const
{
    if (m_stacked)
        m_model->modesHistory(0);
}

QColor KyCpuMeterItem::modeColor(int m) const
{
    if (m < 0 || m >= kymeter::kModeCount)
        return QColor();
    return kymeter::modeColoursOn(m_colours.modes, coloursNow(true).background).colour[m];
}

void KyCpuMeterItem::setModeColor(int m, const QColor &colour)
{
    if (m < 0 || m >= kymeter::kModeCount || m_colours.modes[m] == colour)
        return;
    m_colours.modes[m] = colour;
    updateAll();
    Q_EMIT colorsChanged();
}

int KyCpuMeterItem::currentCellWidth() const
{
    return kymeter::cellWidth(qint64(width()), int(m_cells.size()), kSpacing, m_maxInfoWidth);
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
    return int(m_cells.size());
}

bool KyCpuMeterItem::isCellActive(int i) const
{
    return i >= 0 && i < cellCount() ? m_cells[std::size_t(i)].active : true;
}

bool KyCpuMeterItem::feed()
{
    // The model appended a sample to the history of each row it fed, as
    // the panel feeds its cells: a row without a sample this refresh keeps
    // its graph and its colour. Only the cells whose pixels the new sample
    // changed are made again, as only the panel's are painted: on an idle
    // machine most cells on most refreshes are not.
    const QSize size(currentCellWidth(), kCellHeight);
    const int fed = qMin(m_model->fedRows(), cellCount());
    bool any = false;
    for (int i = 0; i < fed; ++i) {
        Cell &cell = m_cells[std::size_t(i)];
        const bool active = m_model->index(i).data(KyCpuUsageModel::OnlineRole).toBool();
        cell.cache.sampleAdded();
        const QList<float> history = m_model->history(i);
        const bool changes = m_stacked && active
            ? kymeter::stackedSampleChangesCell(history, kymeter::modeSamples(m_model->modesHistory(i)), size)
            : KyCpuSampleChangesCell(history, size);
        if (active != cell.active || changes) {
            cell.changed = true;
            any = true;
        }
        cell.active = active;
    }
    return any;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void KyCpuMeterItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
#else
void KyCpuMeterItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
#endif
    // Every cell moves or takes a new width.
    if (newGeometry.size() != oldGeometry.size())
        updateAll();
}

void KyCpuMeterItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        updateAll();
    if (change == ItemSceneChange)
        m_paletteFollower->setWindow(value.window);
}

void KyCpuMeterItem::keepHistory()
{
    // A cell w wide draws the w + 1 newest samples (KyAppendCpuSample()).
    const int needed = currentCellWidth() + 1;
    if (m_model->historyLength() < needed)
        m_model->setHistoryLength(needed);
}

void KyCpuMeterItem::onHistoryLengthChanged()
{
    if (m_model->historyLength() > currentCellWidth())
        return;
    // The samples cut off are gone; the cells show what is left.
    for (Cell &cell : m_cells)
        cell.cache.clear();
    updateAll();
}

void KyCpuMeterItem::updateAll()
{
    keepHistory();
    // The colours are read here, on the GUI thread, where the palette
    // lives; the render thread only reads them back.
    for (const bool active : {false, true})
        m_colourSets[active] = coloursNow(active);
    // The stacked bars are an online processor's, on its background.
    m_modeColours = kymeter::modeColoursOn(m_colours.modes, m_colourSets[true].background);
    for (Cell &cell : m_cells)
        cell.changed = true;
    update();
}

const QImage &KyCpuMeterItem::cellPicture(int i, qreal ratio)
{
    Cell &cell = m_cells[std::size_t(i)];
    kymeter::CellLook look = kymeter::cellLook(QSize(currentCellWidth(), kCellHeight), ratio, cell.active, false,
                                               Qt::LeftToRight);
    look.colours = m_colourSets[cell.active];
    look.stacked = m_stacked && cell.active;
    look.modeColours = m_modeColours;
    const QList<float> history = m_model->history(i);
    const QList<kymeter::ModeSample> modes =
        look.stacked ? kymeter::modeSamples(m_model->modesHistory(i)) : QList<kymeter::ModeSample>();
    if (const QImage *picture = cell.cache.picture(look, history, modes)) {
        cell.direct = QImage();
        return *picture;
    }
    // A fractional ratio or translucent colours: drawn directly, at the
    // device pixels the cell covers.
    const QSize pixels(int(std::ceil(look.size.width() * ratio)), int(std::ceil(look.size.height() * ratio)));
    if (cell.direct.size() != pixels)
        cell.direct = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cell.direct.setDevicePixelRatio(ratio);
    cell.direct.fill(Qt::transparent);
    QPainter painter(&cell.direct);
    kymeter::paintCell(painter, look, history, modes);
    return cell.direct;
}

QSGNode *KyCpuMeterItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Called on the render thread while the GUI thread waits: the cells
    // and the model's histories may be read and the pictures brought up
    // to date here.
    auto *root = static_cast<CellsNode *>(old);
    if (!root)
        root = new CellsNode;
    QQuickWindow *win = window();
    const qreal ratio = win ? win->effectiveDevicePixelRatio() : 1.0;
    const int w = currentCellWidth();
    const int count = win && w > 0 ? cellCount() : 0;
    if (m_cellsReplaced || count != root->cells || w != root->cellWidth || ratio != root->devicePixelRatio) {
        root->layOut(count, w, ratio);
        for (Cell &cell : m_cells)
            cell.changed = true;
        m_cellsReplaced = false;
    }
    if (root->strips.empty())
        return root;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        Cell &cell = m_cells[i];
        if (!cell.changed)
            continue;
        CellsNode::Strip &strip = root->strips[i / std::size_t(root->perStrip)];
        if (!strip.changed) {
            // The texture may share the picture's pixels: it goes before
            // they are written, or writing them would copy them all.
            strip.texture.reset();
            strip.changed = true;
        }
        // Until its first sample a cell draws nothing, as the widget.
        putCell(strip.picture, root->slot(int(i)),
                m_model->history(int(i)).isEmpty() ? QImage() : cellPicture(int(i), ratio));
        cell.changed = false;
    }
    const QRect first = cellRect(0);
    for (std::size_t s = 0; s < root->strips.size(); ++s) {
        CellsNode::Strip &strip = root->strips[s];
        const QSizeF size = root->stripSize(qMin(root->perStrip, count - int(s) * root->perStrip));
        if (strip.changed) {
            if (!strip.node) {
                strip.node = win->createImageNode();
                strip.node->setFiltering(QSGTexture::Nearest);
                strip.node->setOwnsTexture(false);
                strip.node->setSourceRect(QRectF(QPointF(0, 0), size * ratio));
            }
            strip.texture.reset(win->createTextureFromImage(strip.picture));
            strip.node->setTexture(strip.texture.get());
            strip.changed = false;
        }
        const QRectF r(QPointF(first.x() + int(s) * root->perStrip * (w + kSpacing), first.y()), size);
        if (strip.node->rect() != r)
            strip.node->setRect(r);
        // A node goes into the tree only once it has a texture and a place.
        if (!strip.node->parent())
            root->appendChildNode(strip.node);
    }
    return root;
}
