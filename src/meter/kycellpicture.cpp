// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's picture kept between paints (see the header for why it is
// exact).
#include "kycellpicture_p.h"

#include "kycellpaint_p.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kymeter {

namespace {

// What a picture's pixels depend on besides the samples.
struct Look
{
    int width = 0;
    int height = 0;
    int ratio = 0;
    bool active = false;

    bool operator==(const Look &o) const
    {
        return width == o.width && height == o.height && ratio == o.ratio && active == o.active;
    }
    bool operator!=(const Look &o) const { return !(*this == o); }
};

// The outer two columns on each side meet the border and the ends of the
// stripes, so each is a kind of its own; every column between them is
// alike. Columns are only ever copied between columns of the same kind.
enum { kLeftEdge, kLeftInner, kMiddle, kRightInner, kRightEdge, kKinds };

int kindOf(int x, int w)
{
    if (x == 0)
        return kLeftEdge;
    if (x == 1)
        return kLeftInner;
    if (x == w - 1)
        return kRightEdge;
    if (x == w - 2)
        return kRightInner;
    return kMiddle;
}

// One device-pixel strip (ratio columns wide, the picture's full height)
// per kind of column and bar top (h + 1 of them: rows 0 to h - 1, or none).
// Tops that give the same pixels share one strip, so that a column whose
// top moves but whose pixels do not (the border columns, say) is left
// alone.
struct ColumnStore
{
    Look look;
    int strip = 0; // pixels in one strip
    std::vector<quint32> pixels;
    std::vector<int> same; // per slot: the first slot with its pixels, or -1 if not drawn yet

    int slot(int kind, int code) const { return kind * (look.height + 1) + code; }
    quint32 *stripAt(int s) { return pixels.data() + std::size_t(s) * std::size_t(strip); }
};

struct CellPicture
{
    Look look;
    QImage image;
    std::vector<int> strips; // per column: the strip it shows
};

bool s_enabled = true;
std::unordered_map<const QWidget *, CellPicture> s_pictures;
// The few looks in use (normally one: every cell of a panel is alike),
// most recently used first.
std::vector<ColumnStore> s_stores;
const std::size_t kMaxStores = 4;
// What a paint wants each column to show; kept to spare an allocation.
std::vector<int> s_wanted;

void copyStrip(QImage &image, int x, int ratio, const quint32 *strip)
{
    uchar *bits = image.bits() + std::size_t(x * ratio) * sizeof(quint32);
    const qsizetype stride = image.bytesPerLine();
    const int rows = image.height();
    if (ratio == 1) {
        for (int row = 0; row < rows; ++row)
            reinterpret_cast<quint32 *>(bits + row * stride)[0] = strip[row];
        return;
    }
    const std::size_t bytes = std::size_t(ratio) * sizeof(quint32);
    for (int row = 0; row < rows; ++row)
        std::memcpy(bits + row * stride, strip + std::size_t(row) * std::size_t(ratio), bytes);
}

void takeStrip(const QImage &image, int x, int ratio, quint32 *strip)
{
    const uchar *bits = image.constBits() + std::size_t(x * ratio) * sizeof(quint32);
    const qsizetype stride = image.bytesPerLine();
    const std::size_t bytes = std::size_t(ratio) * sizeof(quint32);
    for (int row = 0; row < image.height(); ++row)
        std::memcpy(strip + std::size_t(row) * std::size_t(ratio), bits + row * stride, bytes);
}

// Takes every column of a direct drawing that the store lacks, and notes
// which of them have the pixels of one taken before.
void harvest(ColumnStore &store, const QImage &image, const std::vector<int> &codes)
{
    const Look &look = store.look;
    const std::size_t bytes = std::size_t(store.strip) * sizeof(quint32);
    for (int x = 0; x < look.width; ++x) {
        const int kind = kindOf(x, look.width);
        const int s = store.slot(kind, codes[std::size_t(x)]);
        if (store.same[std::size_t(s)] >= 0)
            continue;
        takeStrip(image, x, look.ratio, store.stripAt(s));
        store.same[std::size_t(s)] = s;
        for (int other = store.slot(kind, 0); other < store.slot(kind + 1, 0); ++other) {
            if (other != s && store.same[std::size_t(other)] == other
                && std::memcmp(store.stripAt(other), store.stripAt(s), bytes) == 0) {
                store.same[std::size_t(s)] = other;
                break;
            }
        }
    }
}

// Draws, for every bar top, a picture whose columns all show that top, and
// keeps its columns: from then on every column of this look is at hand.
void fill(ColumnStore &store, const DirectDrawing &direct)
{
    const Look &look = store.look;
    QImage image(look.width * look.ratio, look.height * look.ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(look.ratio);
    std::vector<int> codes(std::size_t(look.width));
    QList<float> history;
    for (int code = 0; code <= look.height; ++code) {
        // A fraction whose bar top lies half a row below row `code`, far
        // from any rounding; 0 shows no bar at all.
        const float v = code == look.height ? 0.0f
                                            : (float(look.height - code) - 0.5f) / float(look.height);
        if (barTop(v, look.height) != (code == look.height ? -1 : code))
            continue; // left undrawn: a cell needing it is drawn afresh
        history.clear();
        for (int i = 0; i <= look.width; ++i)
            history.append(v);
        {
            QPainter painter(&image);
            direct(painter, history);
        }
        std::fill(codes.begin(), codes.end(), code);
        harvest(store, image, codes);
    }
}

ColumnStore &storeFor(const Look &look, const DirectDrawing &direct)
{
    for (std::size_t i = 0; i < s_stores.size(); ++i) {
        if (s_stores[i].look == look) {
            if (i != 0)
                std::rotate(s_stores.begin(), s_stores.begin() + std::ptrdiff_t(i),
                            s_stores.begin() + std::ptrdiff_t(i) + 1);
            return s_stores.front();
        }
    }
    if (s_stores.size() >= kMaxStores)
        s_stores.pop_back();
    ColumnStore store;
    store.look = look;
    store.strip = look.ratio * look.height * look.ratio;
    const std::size_t slotCount = std::size_t(kKinds) * std::size_t(look.height + 1);
    store.pixels.assign(slotCount * std::size_t(store.strip), 0u);
    store.same.assign(slotCount, -1);
    fill(store, direct);
    s_stores.insert(s_stores.begin(), std::move(store));
    return s_stores.front();
}

// The integer device pixel ratio of a painter that maps logical pixels to
// whole device pixels, or 0.
int wholeRatio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale)
        return 0;
    const qreal r = t.m11();
    if (r != t.m22() || r < 1 || r > 16 || r != std::floor(r))
        return 0;
    if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return 0;
    return int(r);
}

// Moves the middle columns of the picture k columns to the left, as k new
// samples push them; the columns that come free keep stale pixels and
// their stale strips, which the caller then compares and replaces.
void scroll(CellPicture &picture, int k)
{
    const int w = picture.look.width;
    const int ratio = picture.look.ratio;
    const int first = 2;    // leftmost middle column
    const int last = w - 3; // rightmost middle column
    const int moved = last - first + 1 - k;
    if (moved <= 0)
        return;
    uchar *bits = picture.image.bits();
    const qsizetype stride = picture.image.bytesPerLine();
    const std::size_t bytes = std::size_t(moved * ratio) * sizeof(quint32);
    for (int row = 0; row < picture.image.height(); ++row) {
        uchar *line = bits + row * stride;
        std::memmove(line + std::size_t(first * ratio) * sizeof(quint32),
                     line + std::size_t((first + k) * ratio) * sizeof(quint32), bytes);
    }
    for (int x = first; x < first + moved; ++x)
        picture.strips[std::size_t(x)] = picture.strips[std::size_t(x + k)];
}

// How many middle columns would still differ after scrolling by k.
int changedAfter(const CellPicture &picture, const std::vector<int> &wanted, int k)
{
    const int w = picture.look.width;
    int changed = 0;
    for (int x = 2; x <= w - 3; ++x) {
        const int from = x + k;
        const int old = from <= w - 3 ? picture.strips[std::size_t(from)] : -1;
        changed += old != wanted[std::size_t(x)];
    }
    return changed;
}

void drawAfresh(CellPicture &picture, ColumnStore &store, const QList<float> &history,
                const std::vector<int> &codes, const DirectDrawing &direct)
{
    const Look &look = picture.look;
    const QSize size(look.width * look.ratio, look.height * look.ratio);
    if (picture.image.size() != size)
        picture.image = QImage(size, QImage::Format_RGB32);
    picture.image.setDevicePixelRatio(look.ratio);
    {
        QPainter painter(&picture.image);
        direct(painter, history);
    }
    harvest(store, picture.image, codes);
    picture.strips.resize(std::size_t(look.width));
    for (int x = 0; x < look.width; ++x)
        picture.strips[std::size_t(x)] =
            store.same[std::size_t(store.slot(kindOf(x, look.width), codes[std::size_t(x)]))];
}


// The look a cell is kept under at the given ratio; false where a copy
// could not be exact.
bool cacheableLook(int ratio, const QWidget *cell, const QList<float> &history, bool active,
                   bool toggleMark, Look &look)
{
    // The toggle mark is drawn with a wide pen across many columns.
    if (!s_enabled || toggleMark || history.isEmpty())
        return false;
    look.ratio = ratio;
    look.width = cell->width();
    look.height = cell->height();
    look.active = active;
    return look.ratio >= 1 && look.ratio <= 16 && look.width >= 5 && look.height >= 1
        && look.width <= 4096 && look.height <= 4096;
}

// The bar top of column x of a cell w by h, or h for a column without a
// bar: sample j (0 the newest) is column w - j, so the newest is just
// right of the cell, and columns left of the oldest sample show no bar.
int columnCode(const QList<float> &history, int x, int w, int h)
{
    const int n = int(history.size());
    const int j = w - x;
    if (j >= n)
        return h;
    const int top = barTop(history.at(n - 1 - j), h);
    return top < 0 ? h : top;
}

} // namespace

const QImage *keptCellPicture(int ratio, const QWidget *cell, const QList<float> &history,
                              bool active, bool toggleMark, const DirectDrawing &direct)
{
    Look look;
    if (!cacheableLook(ratio, cell, history, active, toggleMark, look))
        return nullptr;

    ColumnStore &store = storeFor(look, direct);
    CellPicture &picture = s_pictures[cell];

    // The strip each column wants.
    const int w = look.width;
    const int h = look.height;
    std::vector<int> &wanted = s_wanted;
    wanted.resize(std::size_t(w));
    const auto codeAt = [&](int x) { return columnCode(history, x, w, h); };
    bool afresh = picture.look != look || picture.image.isNull();
    for (int x = 0; x < w; ++x) {
        const int strip = store.same[std::size_t(store.slot(kindOf(x, w), codeAt(x)))];
        // A column not drawn yet: the direct drawing makes it.
        afresh = afresh || strip < 0;
        wanted[std::size_t(x)] = strip;
    }

    if (!afresh) {
        // Mostly one new sample since the last paint: try that first.
        int bestK = 1;
        int best = changedAfter(picture, wanted, 1);
        if (best > 1) {
            for (int k = 0; k <= 4; ++k) {
                if (k == 1)
                    continue;
                const int changed = changedAfter(picture, wanted, k);
                if (changed < best) {
                    best = changed;
                    bestK = k;
                }
            }
        }
        if (bestK > 0)
            scroll(picture, bestK);
        for (int x = 0; x < w; ++x) {
            const int strip = wanted[std::size_t(x)];
            if (picture.strips[std::size_t(x)] != strip) {
                copyStrip(picture.image, x, look.ratio, store.stripAt(strip));
                picture.strips[std::size_t(x)] = strip;
            }
        }
    } else {
        // The bar tops, for the direct drawing's columns.
        for (int x = 0; x < w; ++x)
            wanted[std::size_t(x)] = codeAt(x);
        picture.look = look;
        drawAfresh(picture, store, history, wanted, direct);
    }
    return &picture.image;
}

bool cellColumns(int ratio, const QWidget *cell, const QList<float> &history, bool active,
                 bool toggleMark, std::vector<const quint32 *> &columns)
{
    Look look;
    if (!cacheableLook(ratio, cell, history, active, toggleMark, look))
        return false;
    // Only a store made already is used: making one takes the direct
    // drawing, which keptCellPicture() has.
    ColumnStore *store = nullptr;
    for (ColumnStore &candidate : s_stores) {
        if (candidate.look == look) {
            store = &candidate;
            break;
        }
    }
    if (!store)
        return false;
    const int w = look.width;
    const int h = look.height;
    columns.resize(std::size_t(w));
    for (int x = 0; x < w; ++x) {
        const int strip = store->same[std::size_t(store->slot(kindOf(x, w), columnCode(history, x, w, h)))];
        if (strip < 0)
            return false;
        columns[std::size_t(x)] = store->stripAt(strip);
    }
    return true;
}

bool paintCachedCell(QPainter &painter, const QWidget *cell, const QList<float> &history,
                     bool active, bool toggleMark, const DirectDrawing &direct)
{
    const QImage *picture =
        keptCellPicture(wholeRatio(painter), cell, history, active, toggleMark, direct);
    if (!picture)
        return false;
    painter.drawImage(QPointF(0, 0), *picture);
    return true;
}

void forgetCellPicture(const QWidget *cell)
{
    s_pictures.erase(cell);
}

void setCellPicturesEnabled(bool enabled)
{
    s_enabled = enabled;
}

std::size_t cellPictureBytes(const QWidget *cell)
{
    const auto it = s_pictures.find(cell);
    if (it == s_pictures.end())
        return 0;
    return sizeof(CellPicture) + sizeof(void *) * 2 + std::size_t(it->second.image.sizeInBytes())
           + it->second.strips.capacity() * sizeof(int);
}

std::size_t columnStoreBytes()
{
    std::size_t bytes = 0;
    for (const ColumnStore &store : s_stores)
        bytes += sizeof(ColumnStore) + store.pixels.capacity() * sizeof(quint32)
                 + store.same.capacity() * sizeof(int);
    return bytes;
}

} // namespace kymeter
