// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The meter items' cells: drawn in the colours a panel whose host chose
// none gives its cells, and drawn again when the application's palette
// changes. Internal to the QML module: not installed.
#ifndef KYQUICKCELLS_P_H
#define KYQUICKCELLS_P_H

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QSize>

#include <functional>

#include "kycellpaint_p.h"

class QPainter;
class QQuickWindow;

namespace kyquick {

// The palette the cells take their colours from: `application` while it is
// dark, null (the fixed colour sets) on a light one.
const QPalette *cellPalette(const QPalette &application);

// The colours a host chose for an item's cells; what it left alone (an
// invalid colour, fromPalette unset) follows the panel's rule.
struct CellColourChoice
{
    enum class FromPalette { Unchosen, No, Yes };
    FromPalette fromPalette = FromPalette::Unchosen;
    QColor background; // every cell's
    QColor grid;       // every cell's stripes
    QColor bar;        // an online processor's bars
    QColor border;     // an online processor's border
    QColor offline;    // an offline processor's bars and border
    QColor modes[kymeter::kModeCount]; // the stacked bars' modes, bottom to top
};

// Whether the colours come from `application`: as chosen, or while it is
// dark.
bool coloursFromPalette(const QPalette &application, const CellColourChoice &choice);

// A cell's colour set: the palette's or the fixed one, as
// coloursFromPalette() says, with the host's colours over it.
kymeter::CellColours cellColours(const QPalette &application, bool active, const CellColourChoice &choice);

// What KyPaintCpuCell() draws at the painter's origin, clipped to the cell,
// in the colours of `palette` where there is one.
void paintCell(QPainter &painter, QSize size, const QList<float> &history, bool active,
               const QPalette *palette);

// Calls `changed` whenever the application's palette changes while the
// item is in the window last given to setWindow(). Qt 6 sends the change
// to every window; Qt 5 tells only the application.
class PaletteFollower : public QObject
{
public:
    explicit PaletteFollower(QObject *parent, std::function<void()> changed);

    void setWindow(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_changed;
    QPointer<QQuickWindow> m_window;
};

} // namespace kyquick

#endif // KYQUICKCELLS_P_H
