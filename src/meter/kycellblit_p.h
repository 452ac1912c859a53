// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Putting an opaque picture straight into the window's backing store.
//
// A cell painted by the repaint manager paints into the top-level window's
// backing store image, through a redirection that QPainter follows. For a
// picture that is already made, opening a painter on that image (its
// state, the widget's font and palette, the system clip) costs several
// times the copy itself, once per cell and refresh. Where the redirected
// device is a plain raster image at a whole device pixel ratio, the copy is
// done here instead, row by row and only inside the paint event's region:
// the same pixels QPainter::drawImage() gives for an opaque image at the
// widget's origin under the system clip. Anything else (a shared painter,
// another kind of device, an image format whose pixels are not 32-bit
// RGB, a ratio that is not whole) is left to the painter.
#ifndef KYCELLBLIT_P_H
#define KYCELLBLIT_P_H

#include <QPoint>
#include <QtGlobal>

#include <vector>

class QPaintDevice;
class QRegion;
class QSize;

namespace kymeter {

// The whole device pixel ratio of a redirected paint device that
// copyColumnsIntoBackingStore() can write into, or 0.
int blitRatio(const QPaintDevice *device);

// Copies a picture given as its columns (see cellColumns() in
// kycellpicture_p.h: column x is blitRatio(device) device pixels wide and
// the picture's full height, row after row, at columns[x]) so that its top
// left lands on the widget's origin. `redirect` is the offset
// QWidget::redirected() handed out with `device`, and `region` the paint
// event's region in the widget's coordinates, which bounds every pixel
// written. `logical` is the widget's size. False, having written nothing,
// if the columns do not fit it.
bool copyColumnsIntoBackingStore(QPaintDevice *device, QPoint redirect, const QRegion &region,
                                 const QSize &logical, const std::vector<const quint32 *> &columns);

// For tests and measurements: with false, blitRatio() is always 0; and
// how many copies copyColumnsIntoBackingStore() has made.
void setBackingStoreCopyEnabled(bool enabled);
unsigned long backingStoreCopies();

} // namespace kymeter

#endif // KYCELLBLIT_P_H
