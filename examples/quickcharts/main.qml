// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Each processor's busy fraction over its last 60 refreshes, charted with
// KQuickCharts: one bar chart per row of the model.
import QtQuick 2.15
import org.kde.quickcharts 1.0 as Charts
import KyCpuUsage 1.0

Column {
    width: 480
    spacing: 4

    CpuUsageModel { id: usage }

    Repeater {
        model: usage.count
        Charts.BarChart {
            width: parent.width
            height: 32
            yRange { from: 0; to: 1; automatic: false }
            valueSources: Charts.HistoryProxySource {
                source: Charts.ModelSource { model: usage; roleName: "busy" }
                item: index
                maximumHistory: 60
            }
            colorSource: Charts.SingleValueSource { value: "#57c941" }
        }
    }
}
