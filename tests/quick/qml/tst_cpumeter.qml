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

    // The meter and a view over its model; the figures themselves are the
    // model suite's.
    function test_modelFromQml() {
        var meter = createTemporaryObject(meterComponent, testCase, { width: 200, height: 30 })
        verify(meter)
        refreshes.target = meter
        refreshes.clear()
        refreshAfter([40, 80])
        refreshAfter([20, 70])

        compare(meter.model.count, 2)
        compare(meter.model.rowCount(), 2)
        verify(meter.total !== "")
        compare(meter.total, meter.model.total)

        // A view reads the rows by their role names.
        var rows = createTemporaryObject(listComponent, testCase, { model: meter.model })
        compare(rows.count, 2)
        compare(rows.itemAt(1).cpuValue, 1)
        fuzzyCompare(rows.itemAt(1).busyValue, 0.7, 1e-6)
        verify(rows.itemAt(0).onlineValue)
    }

    // A colour the scene sets is read back; undefined gives the part back
    // to the rule (the fixed green on the runner's light palette).
    function test_colourReset() {
        var meter = createTemporaryObject(meterComponent, testCase, { running: false })
        meter.barColor = "red"
        compare(meter.barColor, Qt.rgba(1, 0, 0, 1))
        meter.barColor = undefined
        compare(meter.barColor, Qt.rgba(133 / 255, 216 / 255, 117 / 255, 1))
        // The same for a mode's colour, stacked or not.
        compare(meter.stacked, false)
        var steal = meter.stealColor
        meter.stealColor = "red"
        compare(meter.stealColor, Qt.rgba(1, 0, 0, 1))
        meter.stealColor = undefined
        compare(meter.stealColor, steal)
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
