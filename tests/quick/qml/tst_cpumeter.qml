// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// CpuMeter in a scene, over the runner's two-processor fixture machine.
import QtQuick 2.15
import QtTest 1.2
import KyCpuUsage 1.0

TestCase {
    id: testCase
    name: "CpuMeter"
    width: 200
    height: 30
    when: windowShown

    Component {
        id: meterComponent
        // Long enough that one wait never sees two refreshes: each must
        // measure exactly one advance of the fixture.
        CpuMeter { interval: 300 }
    }

    Component {
        id: listComponent
        Repeater {
            delegate: Item {
                property real busyValue: busy
                property bool onlineValue: online
                property int cpuValue: cpu
            }
        }
    }

    SignalSpy {
        id: refreshes
        signalName: "refreshed"
    }

    function refreshAfter(percents) {
        fixture.advance(percents)
        refreshes.wait(5000)
    }

    function test_twoRefreshes() {
        var meter = createTemporaryObject(meterComponent, testCase, { width: 200, height: 30 })
        verify(meter)
        refreshes.target = meter
        refreshes.clear()
        refreshAfter([40, 80])
        refreshAfter([20, 70])

        compare(meter.model.count, 2)
        compare(meter.model.rowCount(), 2)
        compare(meter.total, "CPU:45.00%")
        compare(meter.model.total, meter.total)
        fuzzyCompare(meter.model.data(meter.model.index(0, 0), CpuUsageModel.BusyRole), 0.2, 1e-6)
        fuzzyCompare(meter.model.data(meter.model.index(1, 0), CpuUsageModel.UserRole), 0.35, 1e-6)

        // A view reads the rows by their role names.
        var rows = createTemporaryObject(listComponent, testCase, { model: meter.model })
        compare(rows.count, 2)
        compare(rows.itemAt(1).cpuValue, 1)
        fuzzyCompare(rows.itemAt(1).busyValue, 0.7, 1e-6)
        verify(rows.itemAt(0).onlineValue)

        // A processor that gains no ticks goes offline.
        refreshAfter([50])
        verify(!rows.itemAt(1).onlineValue)
        compare(meter.total, "CPU:50.00%")
    }

    function test_stoppedMeterStaysStill() {
        var meter = createTemporaryObject(meterComponent, testCase, { running: false })
        refreshes.target = meter
        refreshes.clear()
        wait(150)
        compare(refreshes.count, 0)
        compare(meter.total, "")
        meter.running = true
        refreshAfter([10, 10])
        compare(meter.total, "CPU:10.00%")
    }
}
