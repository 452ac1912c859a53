// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// FleetMeter in a scene with no server: its defaults, and what its
// properties tell while nothing may be asked.
import QtQuick 2.15
import QtTest 1.2
import KyCpuUsage 1.0

TestCase {
    id: testCase
    name: "FleetMeter"
    width: 400
    height: 100
    when: windowShown

    Component {
        id: fleetComponent
        FleetMeter {}
    }

    SignalSpy {
        id: statusSpy
        signalName: "statusTextChanged"
    }

    function test_defaults() {
        var fleet = createTemporaryObject(fleetComponent, testCase)
        verify(fleet)
        compare(fleet.source.toString(), "")
        compare(fleet.selector, "")
        compare(fleet.labelName, "instance")
        compare(fleet.interval, 15000)
        compare(fleet.maxRows, 16)
        compare(fleet.maxInfoWidth, 40)
        compare(fleet.statusText, "")
        compare(fleet.lastAnswerOk, false)
        compare(fleet.machineCount, 0)
        compare(fleet.hiddenCount, 0)
        compare(fleet.hiddenText, "")
        compare(fleet.shownMachines.length, 0)
        verify(fleet.implicitHeight > 0)
    }

    function test_settersNotify() {
        var fleet = createTemporaryObject(fleetComponent, testCase)
        var changes = []
        fleet.selectorChanged.connect(function() { changes.push("selector") })
        fleet.labelNameChanged.connect(function() { changes.push("labelName") })
        fleet.credentialsChanged.connect(function() { changes.push("credentials") })
        fleet.intervalChanged.connect(function() { changes.push("interval") })
        fleet.maxRowsChanged.connect(function() { changes.push("maxRows") })
        fleet.selector = 'job="node"'
        fleet.labelName = "nodename"
        fleet.user = "alice"
        fleet.password = "s3cret"
        fleet.interval = 2000
        fleet.maxRows = 0 // raised to 1
        fleet.maxRows = 1 // no change
        compare(changes, ["selector", "labelName", "credentials", "credentials", "interval", "maxRows"])
        compare(fleet.maxRows, 1)
        compare(fleet.interval, 2000)
        compare(fleet.user, "alice")
    }

    function test_refusalsInTheStatus() {
        var fleet = createTemporaryObject(fleetComponent, testCase)
        statusSpy.target = fleet
        statusSpy.clear()
        fleet.source = "ftp://u:p@example.org/"
        compare(statusSpy.count, 1)
        compare(fleet.statusText, "ftp://example.org/: not an http or https URL")
        compare(fleet.source.toString(), "ftp://example.org/")
        // Nothing is asked of a source whose selector is refused.
        fleet.selector = "job=node"
        fleet.source = "http://127.0.0.1:9/"
        verify(fleet.statusText.indexOf("http://127.0.0.1:9/: selector refused: ") === 0, fleet.statusText)
        compare(fleet.lastAnswerOk, false)
    }
}
