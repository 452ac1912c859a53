// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One column of a rendered cell read back as letters, so a stacked bar's
// segments, bottom to top, compare as a string.
#ifndef KYSTACKCOLUMN_H
#define KYSTACKCOLUMN_H

#include <QByteArray>
#include <QImage>

#include "kycellpaint_p.h"
#include "kycpuinfowidget.h"

// One letter per mode, bottom to top: user, nice, system, iowait (w),
// irq, softirq (q), steal (t).
inline const char *kyModeLetters()
{
    return "unswiqt";
}

// What column x of image (cell rendered at ratio) shows from the bottom
// border up to the top one: a mode's letter per row (the cell's mode
// colours), 'b' for the fixed single-colour bar, '.' for no bar, '?' for
// any other colour; trailing dots dropped. At ratio 2 both device rows and
// columns of a logical pixel must agree, else '!'.
inline QByteArray kyStackColumn(const KyCpuInfoWidget &cell, const QImage &image, int x, qreal ratio = 1)
{
    const int r = int(ratio);
    const kymeter::CellColours fixed = kymeter::cellColours(true);
    QByteArray out;
    for (int y = cell.height() - 2; y >= 1; --y) {
        const QRgb c = image.pixel(x * r, y * r);
        for (int dy = 0; dy < r; ++dy)
            for (int dx = 0; dx < r; ++dx)
                if (image.pixel(x * r + dx, y * r + dy) != c)
                    return out + '!';
        char letter = '?';
        for (int m = 0; m < KyCpuModeCount; ++m)
            if (c == cell.modeColor(KyCpuMode(m)).rgb())
                letter = kyModeLetters()[m];
        if (c == fixed.background.rgb() || c == fixed.stripes.rgb())
            letter = '.';
        else if (c == fixed.bars.rgb())
            letter = 'b';
        out += letter;
    }
    while (out.endsWith('.'))
        out.chop(1);
    return out;
}

#endif // KYSTACKCOLUMN_H
