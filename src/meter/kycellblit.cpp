// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Copying a kept cell picture straight into the backing store (see the
// header for when that is exact).
#include "kycellblit_p.h"

#include <QImage>
#include <QPaintDevice>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <cmath>
#include <cstring>

namespace kymeter {

namespace {

bool s_enabled = true;
unsigned long s_copies = 0;

} // namespace

int blitRatio(const QPaintDevice *device)
{
    if (!s_enabled || !device || device->devType() != QInternal::Image)
        return 0;
    const QImage *image = static_cast<const QImage *>(device);
    // Formats whose pixel for an opaque colour is the RGB32 pixel itself.
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return 0;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const qreal ratio = image->devicePixelRatio();
#else
    const qreal ratio = image->devicePixelRatioF();
#endif
    if (ratio < 1 || ratio > 16 || ratio != std::floor(ratio))
        return 0;
    return int(ratio);
}

namespace {

// Calls put(out, x, y, n) for every run of n device pixels of the widget's
// picture, from (x, y) in the picture's device pixels, that lands inside
// both the region and the device, with out where the run goes.
template<typename Put>
bool forEachRun(QPaintDevice *device, QPoint redirect, const QRegion &region, const QSize &logical,
                int ratio, Put put)
{
    QImage &target = *static_cast<QImage *>(device);
    // bits() detaches a shared image first, as a painter opening on it would.
    uchar *bits = target.bits();
    if (!bits)
        return false;
    const qsizetype stride = target.bytesPerLine();
    const QRect targetRect = target.rect();
    const QRect inside(QPoint(0, 0), logical);
    for (const QRect &logicalRect : region) {
        const QRect r = logicalRect & inside;
        if (r.isEmpty())
            continue;
        // The rectangle in the picture's pixels, and where it lands.
        const QRect from(r.topLeft() * ratio, r.size() * ratio);
        const QRect to = from.translated(-redirect * ratio) & targetRect;
        if (to.isEmpty())
            continue;
        const QPoint src = to.topLeft() + redirect * ratio;
        for (int y = 0; y < to.height(); ++y) {
            quint32 *out = reinterpret_cast<quint32 *>(bits + qsizetype(to.y() + y) * stride) + to.x();
            put(out, src.x(), src.y() + y, to.width());
        }
    }
    ++s_copies;
    return true;
}

} // namespace

bool copyIntoBackingStore(QPaintDevice *device, QPoint redirect, const QRegion &region,
                          const QSize &logical, const QImage &picture)
{
    const int ratio = blitRatio(device);
    if (ratio == 0 || picture.format() != QImage::Format_RGB32
        || picture.size() != logical * ratio)
        return false;
    return forEachRun(device, redirect, region, logical, ratio,
                      [&picture](quint32 *out, int x, int y, int n) {
                          const auto *in = reinterpret_cast<const quint32 *>(picture.constScanLine(y)) + x;
                          std::memcpy(out, in, std::size_t(n) * sizeof(quint32));
                      });
}

bool copyColumnsIntoBackingStore(QPaintDevice *device, QPoint redirect, const QRegion &region,
                                 const QSize &logical, const std::vector<const quint32 *> &columns)
{
    const int ratio = blitRatio(device);
    if (ratio == 0 || columns.size() != std::size_t(logical.width()))
        return false;
    return forEachRun(device, redirect, region, logical, ratio,
                      [&columns, ratio](quint32 *out, int x, int y, int n) {
                          const std::size_t row = std::size_t(y) * std::size_t(ratio);
                          if (ratio == 1) {
                              for (int i = 0; i < n; ++i)
                                  out[i] = columns[std::size_t(x + i)][row];
                              return;
                          }
                          for (int i = 0; i < n; ++i) {
                              const int px = x + i;
                              out[i] = columns[std::size_t(px / ratio)][row + std::size_t(px % ratio)];
                          }
                      });
}

void setBackingStoreCopyEnabled(bool enabled)
{
    s_enabled = enabled;
}

unsigned long backingStoreCopies()
{
    return s_copies;
}

} // namespace kymeter
