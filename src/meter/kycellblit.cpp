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

bool copyColumnsIntoBackingStore(QPaintDevice *device, QPoint redirect, const QRegion &region,
                                 const QSize &logical, const std::vector<const quint32 *> &columns)
{
    const int ratio = blitRatio(device);
    if (ratio == 0 || columns.size() != std::size_t(logical.width()))
        return false;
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
        // The rectangle in the picture's device pixels, and where it lands.
        const QRect from(r.topLeft() * ratio, r.size() * ratio);
        const QRect to = from.translated(-redirect * ratio) & targetRect;
        if (to.isEmpty())
            continue;
        const QPoint src = to.topLeft() + redirect * ratio;
        for (int y = 0; y < to.height(); ++y) {
            quint32 *out = reinterpret_cast<quint32 *>(bits + qsizetype(to.y() + y) * stride) + to.x();
            const std::size_t row = std::size_t(src.y() + y) * std::size_t(ratio);
            if (ratio == 1) {
                for (int i = 0; i < to.width(); ++i)
                    out[i] = columns[std::size_t(src.x() + i)][row];
                continue;
            }
            for (int i = 0; i < to.width(); ++i) {
                const int px = src.x() + i;
                out[i] = columns[std::size_t(px / ratio)][row + std::size_t(px % ratio)];
            }
        }
    }
    ++s_copies;
    return true;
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
