// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The demo's dark palette, which the palette colour tests use as their
// dark theme too.
#ifndef KYDARKPALETTE_H
#define KYDARKPALETTE_H

#include <QColor>
#include <QPalette>

// A dark palette as dark themes make them: light text on near-black, Mid
// lighter than Base and Dark darker still.
inline QPalette kyDarkPalette()
{
    QPalette p;
    const struct {
        QPalette::ColorRole role;
        QColor active, disabled;
    } roles[] = {
        {QPalette::Window, QColor(45, 45, 48), QColor(45, 45, 48)},
        {QPalette::WindowText, QColor(225, 225, 225), QColor(127, 127, 127)},
        {QPalette::Base, QColor(30, 30, 32), QColor(40, 40, 42)},
        {QPalette::AlternateBase, QColor(45, 45, 48), QColor(45, 45, 48)},
        {QPalette::Text, QColor(225, 225, 225), QColor(110, 110, 110)},
        {QPalette::Button, QColor(53, 53, 56), QColor(53, 53, 56)},
        {QPalette::ButtonText, QColor(225, 225, 225), QColor(127, 127, 127)},
        {QPalette::Light, QColor(75, 75, 78), QColor(75, 75, 78)},
        {QPalette::Midlight, QColor(64, 64, 67), QColor(64, 64, 67)},
        {QPalette::Mid, QColor(85, 85, 90), QColor(65, 65, 68)},
        {QPalette::Dark, QColor(20, 20, 22), QColor(28, 28, 30)},
        {QPalette::Shadow, QColor(0, 0, 0), QColor(0, 0, 0)},
        {QPalette::Highlight, QColor(42, 130, 218), QColor(80, 80, 80)},
        {QPalette::HighlightedText, QColor(255, 255, 255), QColor(127, 127, 127)},
        {QPalette::ToolTipBase, QColor(45, 45, 48), QColor(45, 45, 48)},
        {QPalette::ToolTipText, QColor(225, 225, 225), QColor(127, 127, 127)},
    };
    for (const auto &r : roles) {
        p.setColor(QPalette::Active, r.role, r.active);
        p.setColor(QPalette::Inactive, r.role, r.active);
        p.setColor(QPalette::Disabled, r.role, r.disabled);
    }
    return p;
}

#endif // KYDARKPALETTE_H
