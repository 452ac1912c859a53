// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The cell's colours from a palette (see the header).
#include "kypalettecolours_p.h"

#include <QPalette>

#include <cmath>

namespace kymeter {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Roles
{
    QColor background, stripes, border;
};

Roles roles(const QPalette &palette, QPalette::ColorGroup group)
{
    const QColor base = palette.color(group, QPalette::Base);
    const QColor mid = palette.color(group, QPalette::Mid);
    const QColor dark = palette.color(group, QPalette::Dark);
    // Light themes order Dark below Mid below Base, dark themes often the
    // other way round: the border takes whichever stands out.
    // Dark themes put both close to Base (Breeze Dark's Dark stands out by
    // 1.07:1), so the border is moved until it reaches 3:1: an idle cell is
    // nothing but its border.
    if (contrastRatio(dark, base) >= contrastRatio(mid, base))
        return {base, mid, legibleAgainst(dark, base)};
    return {base, dark, legibleAgainst(mid, base)};
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleAgainst(const QColor &colour, const QColor &background, double ratio)
{
    if (contrastRatio(colour, background) >= ratio)
        return colour;
    int h = 0, s = 0, l = 0;
    colour.getHsl(&h, &s, &l);
    // Towards black and towards white one step at a time; the nearer
    // lightness that reaches the ratio wins. Black or white always reaches
    // 3:1 against some end, so one direction does.
    QColor best;
    int bestSteps = 256;
    for (const int step : {-1, 1}) {
        for (int steps = 1, x = l + step; x >= 0 && x <= 255 && steps < bestSteps; ++steps, x += step) {
            const QColor candidate = QColor::fromHsl(h, s, x).toRgb();
            if (contrastRatio(candidate, background) >= ratio) {
                best = candidate;
                bestSteps = steps;
                break;
            }
        }
    }
    return best.isValid() ? best : (relativeLuminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white));
}

QColor legibleGreen(const QColor &background, double ratio)
{
    return legibleAgainst(cellColours(true).bars, background, ratio);
}

ModeColours modeColoursOn(const QColor chosen[kModeCount], const QColor &background)
{
    const ModeColours defaults = defaultModeColours();
    ModeColours out;
    for (int m = 0; m < kModeCount; ++m)
        out.colour[m] = chosen[m].isValid() ? chosen[m] : legibleAgainst(defaults.colour[m], background);
    return out;
}

bool isDarkPalette(const QPalette &palette)
{
    return relativeLuminance(palette.color(QPalette::Window)) < relativeLuminance(palette.color(QPalette::WindowText));
}

CellColours paletteCellColours(const QPalette &palette, bool active)
{
    const Roles on = roles(palette, QPalette::Active);
    const Roles off = roles(palette, QPalette::Disabled);
    const QColor green = legibleGreen(on.background);
    if (active)
        return {on.background, on.stripes, green, off.border, on.border};
    return {off.background, off.stripes, palette.color(QPalette::Disabled, QPalette::Text), green, off.border};
}

} // namespace kymeter
