// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's picture kept between paints.
//
// A cell's picture scrolls by one column per sample, and every column
// between the two border columns shows one sample's bar over the same
// background, so a column's pixels depend only on where its bar's top lies.
// Each cell therefore keeps its last picture; a paint moves it on by the
// columns that scrolled and copies in the columns that changed, from a
// store of columns shared by all cells of the same size, device pixel
// ratio and colour set. Columns enter that store from the cells' own
// direct drawings, so a copied column is always one that the direct
// drawing made.
//
// The cache is used only where it can match the direct drawing pixel for
// pixel: a painter whose device transform is an integer scale (the device
// pixel ratio) plus a whole number of device pixels. Everything else, and
// a cell showing its toggle mark, is drawn directly.
#ifndef KYCELLPICTURE_P_H
#define KYCELLPICTURE_P_H

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

class QImage;
class QPainter;
class QWidget;

namespace kymeter {

// Draws the whole cell, at its size and in its colour set, as if it held
// the given history.
using DirectDrawing = std::function<void(QPainter &, const QList<float> &)>;

// Paints the cell from its kept picture. `direct` is called when the
// picture, or the store of columns for the cell's look, is made. Returns
// false, having painted nothing, where the cache cannot be exact; the
// caller then draws directly.
bool paintCachedCell(QPainter &painter, const QWidget *cell, const QList<float> &history,
                     bool active, bool toggleMark, const DirectDrawing &direct);

// The same kept picture, made ready for a device of the given whole device
// pixel ratio (it is opaque, Format_RGB32, ratio times the cell's size);
// making it also makes the store of columns for the cell's look, with
// every column the picture shows. Null where the cache cannot be exact;
// the caller then draws directly.
const QImage *keptCellPicture(int ratio, const QWidget *cell, const QList<float> &history,
                              bool active, bool toggleMark, const DirectDrawing &direct);

// The cell's columns as the shared store of columns holds them, for a
// caller that puts them on a device of the given whole ratio itself: column
// x is ratio device pixels wide and ratio times the cell's height tall,
// row after row, at columns[x]. Side by side they are the kept picture's
// pixels. False where the cache cannot be exact or the store for the cell's
// look has not been made yet (keptCellPicture() makes it).
bool cellColumns(int ratio, const QWidget *cell, const QList<float> &history, bool active,
                 bool toggleMark, std::vector<const quint32 *> &columns);

// Drops a cell's kept picture (its destructor calls this).
void forgetCellPicture(const QWidget *cell);

// For tests and measurements: with false, every paint draws directly.
void setCellPicturesEnabled(bool enabled);

// Bytes a cell's kept picture takes (0 when it has none), and bytes the
// shared column stores take.
std::size_t cellPictureBytes(const QWidget *cell);
std::size_t columnStoreBytes();

} // namespace kymeter

#endif // KYCELLPICTURE_P_H
