// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's colour sets taken from a palette, for hosts in dark (or any)
// themes, and the contrast arithmetic that keeps its bars legible.
#ifndef KYPALETTECOLOURS_P_H
#define KYPALETTECOLOURS_P_H

#include <QColor>

#include "kycellpaint_p.h"

class QPalette;

namespace kymeter {

// The relative luminance of an sRGB colour as the accessibility
// guidelines (WCAG 2) define it: 0 for black to 1 for white.
double relativeLuminance(const QColor &colour);

// Their contrast ratio, (lighter + 0.05) / (darker + 0.05): 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `colour` with its HSL lightness moved as little as reaches `ratio`
// against `background` (darker on light backgrounds, lighter on dark
// ones); the colour itself where it reaches it already. Graphical objects
// need 3:1.
QColor legibleAgainst(const QColor &colour, const QColor &background, double ratio = 3.0);

// The bars' green of the specified set, made legible against `background`.
QColor legibleGreen(const QColor &background, double ratio = 3.0);

// The mode colours a cell draws on `background`: each valid one of
// `chosen`, else the default one (defaultModeColours()) made legible
// against it.
ModeColours modeColoursOn(const QColor chosen[kModeCount], const QColor &background);

// Whether a palette is a dark theme's: its window colour darker than the
// text on it.
bool isDarkPalette(const QPalette &palette);

// The colour set a palette gives. Active: background Base; border the one
// of Mid and Dark that stands out more against Base, made legible against
// it, stripes the other; bars legibleGreen(Base); toggle mark the inactive
// set's border. Inactive:
// the same roles from the Disabled group, with the bars in its Text colour
// and the toggle mark in the active bars' green.
CellColours paletteCellColours(const QPalette &palette, bool active);

} // namespace kymeter

#endif // KYPALETTECOLOURS_P_H
