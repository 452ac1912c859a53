// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// One full paint of a panel-sized cell (40 x 21, history full), unchanged or
// one sample on since the last paint, through the widget's own paint path
// into a raster image: at device pixel ratio 1, and at 2 as on a
// high-density screen.

#include <QImage>

#include <benchmark/benchmark.h>

#include "kybenchqt.h"
#include "kycpuinfowidget.h"

namespace {

void fillHistory(KyCpuInfoWidget &cell)
{
    for (int k = 0; k < 200; ++k)
        cell.addCpuInfo(0.05f + 0.9f * float(k % 13) / 12.0f);
}

// With scrolling, a new sample arrives before every paint, as on each
// refresh of the meter.
void paintCell(benchmark::State &state, bool toggleMark, int ratio = 1, bool scrolling = false)
{
    KyCpuInfoWidget cell;
    cell.resize(40, 21);
    cell.setShowToggleMark(toggleMark);
    fillHistory(cell);
    QImage image(40 * ratio, 21 * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    int k = 0;
    for (auto _ : state) {
        if (scrolling)
            cell.addCpuInfo(0.05f + 0.9f * float(++k % 13) / 12.0f);
        cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

void BM_PaintFullCell(benchmark::State &state)
{
    paintCell(state, false);
}

void BM_PaintFullCellWithToggleMark(benchmark::State &state)
{
    paintCell(state, true);
}

void BM_PaintScrollingCell(benchmark::State &state)
{
    paintCell(state, false, 1, true);
}

void BM_PaintScrollingCellRatio2(benchmark::State &state)
{
    paintCell(state, false, 2, true);
}

void BM_PaintFullCellRatio2(benchmark::State &state)
{
    paintCell(state, false, 2);
}

void BM_PaintFullCellWithToggleMarkRatio2(benchmark::State &state)
{
    paintCell(state, true, 2);
}

} // namespace

BENCHMARK(BM_PaintFullCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFullCellWithToggleMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScrollingCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScrollingCellRatio2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFullCellRatio2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFullCellWithToggleMarkRatio2)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return kyRunQtBenchmarks(argc, argv);
}
