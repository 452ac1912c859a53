// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The meter items' cells (see the header).
#include "kyquickcells_p.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>

#include "kycellpaint_p.h"
#include "kypalettecolours_p.h"

namespace kyquick {

const QPalette *cellPalette(const QPalette &application)
{
    // The result points at the caller's own palette, so that palette must outlive its use; a
    // temporary would leave it dangling.
    return kymeter::isDarkPalette(application) ? &application : nullptr;
}

bool coloursFromPalette(const QPalette &application, const CellColourChoice &choice)
{
    // Only an unset choice looks at the palette; No keeps the fixed colours even on a dark one.
    if (choice.fromPalette == CellColourChoice::FromPalette::Unchosen)
        return kymeter::isDarkPalette(application);
    return choice.fromPalette == CellColourChoice::FromPalette::Yes;
}

kymeter::CellColours cellColours(const QPalette &application, bool active, const CellColourChoice &choice)
{
    kymeter::CellColours c = coloursFromPalette(application, choice)
        ? kymeter::paletteCellColours(application, active)
        : kymeter::cellColours(active);
    const auto over = [](QColor &part, const QColor &chosen) {
        if (chosen.isValid())
            part = chosen;
    };
    // Background and stripes ignore `active`. An offline cell takes one colour for both bars and
    // border: with only `bar` chosen, its bars keep the base set's colour.
    over(c.background, choice.background);
    over(c.stripes, choice.grid);
    over(c.bars, active ? choice.bar : choice.offline);
    over(c.border, active ? choice.border : choice.offline);
    return c;
}

void paintCell(QPainter &painter, QSize size, const QList<float> &history, bool active,
               const QPalette *palette)
{
    painter.save();
    // Intersecting keeps a clip the caller has already set, and restore() below brings it back.
    painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    kymeter::CellLook look = kymeter::cellLook(size, ratio, active, false, Qt::LeftToRight);
    // Only the colours are replaced; the rest of the look stays as worked out for the size and
    // pixel ratio.
    if (palette)
        look.colours = kymeter::paletteCellColours(*palette, active);
    kymeter::paintCell(painter, look, history);
    painter.restore();
}

PaletteFollower::PaletteFollower(QObject *parent, std::function<void()> changed)
    : QObject(parent)
    , m_changed(std::move(changed))
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // This connection does not depend on setWindow(), and ends with this object.
    connect(qGuiApp, &QGuiApplication::paletteChanged, this, [this] { m_changed(); });
#endif
}

void PaletteFollower::setWindow(QQuickWindow *window)
{
    // The old window's filter goes first, so its events no longer call m_changed. The QPointer is
    // null if that window was destroyed meanwhile, and a null `window` leaves none watched.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool PaletteFollower::eventFilter(QObject *watched, QEvent *event)
{
    // m_changed runs before the window handles the event, and once per event, so it must bear
    // being called repeatedly.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        m_changed();
    return QObject::eventFilter(watched, event);
}

} // namespace kyquick
