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

    Component {
        id: modelComponent
        CpuUsageModel { running: false }
    }

    Component {
        id: tasksComponent
        Repeater {
            delegate: Item {
                property var tasks: busiestTasks
                property var heat: temperature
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

    // A delegate reading the busiest tasks and the temperature: nothing
    // before a refresh has looked, the temperature after the first look,
    // and after the second the task that used 40 of cpu1's 100 ticks.
    function test_busiestTasksFromDelegate() {
        fixture.writeCoretemp([45000, 58500])
        fixture.writeTask(700, "qmlbusy", 0, 1)
        var model = createTemporaryObject(modelComponent, testCase)
        var rows = createTemporaryObject(tasksComponent, testCase, { model: model })
        compare(rows.count, 2)
        compare(rows.itemAt(1).heat, undefined)
        compare(rows.itemAt(1).tasks.length, 0)

        fixture.advance([40, 80])
        model.refresh()
        compare(rows.itemAt(0).heat, 45)
        compare(rows.itemAt(1).heat, 58.5)
        compare(rows.itemAt(1).tasks.length, 0)

        fixture.writeTask(700, "qmlbusy", 40, 1)
        fixture.advance([40, 80])
        model.refresh()
        var tasks = rows.itemAt(1).tasks
        compare(tasks.length, 1)
        compare(tasks[0].name, "qmlbusy")
        fuzzyCompare(tasks[0].share, 0.4, 1e-9)
        compare(rows.itemAt(0).tasks.length, 0)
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
