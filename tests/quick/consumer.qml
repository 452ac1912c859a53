// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// A QML consumer of the installed module: exits 0 once a refresh has
// filled every row and given a total text, 3 if what came is wrong, 2 if
// nothing came.
import QtQuick 2.15
import KyCpuUsage 1.0

Item {
    width: 300
    height: 40

    CpuMeter {
        id: meter
        anchors.fill: parent
        interval: 100
        onRefreshed: {
            var rows = meter.model.rowCount()
            var ok = rows > 0 && rows === meter.model.count && /^CPU: *[0-9]+\.[0-9][0-9]%$/.test(meter.total)
                     && fleet.statusText === "" && fleet.maxRows === 16
            console.log("consumer: rows " + rows + ", total " + meter.total)
            Qt.exit(ok ? 0 : 3)
        }
    }

    // A meter over a model of the host's, in colours of its own.
    CpuMeter {
        visible: false
        model: CpuUsageModel { running: false }
        colorsFromPalette: true
        barColor: "steelblue"
        offlineColor: Qt.rgba(0.5, 0.5, 0.5, 1)
        stacked: true
        systemColor: "firebrick"
    }

    // The fleet meter's type comes with the module; with no source it asks
    // nothing and says nothing.
    FleetMeter {
        id: fleet
        visible: false
    }

    Timer {
        interval: 20000
        running: true
        onTriggered: Qt.exit(2)
    }
}
