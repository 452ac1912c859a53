// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// main() for the benchmarks that draw widgets.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

// Offscreen unless another platform is asked for, so the figures do not
// depend on there being a display or on what it composites; scale 1 so that
// a 40 x 21 cell is 40 x 21 pixels whatever the desktop's setting. Both must
// be in the environment before QApplication reads it.
inline int kyRunQtBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
