// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Real desktop themes' palettes, for the tests that check cells in them.
#ifndef KYTHEMEPALETTES_H
#define KYTHEMEPALETTES_H

#include <QColor>
#include <QPalette>

// A desktop theme's palette from the four colours its scheme sets; the
// other roles derived as Qt derives them from a button and a window colour.
inline QPalette themePalette(QColor window, QColor base, QColor button, QColor text)
{
    QPalette p(button, window);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, base);
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(g, r, text);
    return p;
}

// Window, View (Base), Button and foreground from KDE's colour schemes
// (breeze: colors/BreezeLight.colors and colors/BreezeDark.colors, Plasma
// 5.27) and GNOME's GTK 3 Adwaita (_colors.scss: bg_color, base_color,
// fg_color; buttons on bg_color).
inline QPalette breeze() { return themePalette({239, 240, 241}, {255, 255, 255}, {252, 252, 252}, {35, 38, 41}); }
inline QPalette breezeDark() { return themePalette({32, 35, 38}, {27, 30, 32}, {49, 54, 59}, {252, 252, 252}); }
inline QPalette adwaita() { return themePalette({246, 245, 244}, {255, 255, 255}, {246, 245, 244}, {46, 52, 54}); }
inline QPalette adwaitaDark() { return themePalette({53, 53, 53}, {45, 45, 45}, {53, 53, 53}, {238, 238, 236}); }

#endif // KYTHEMEPALETTES_H
