# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The Qt 5 module's type description, as Qt 5's tools read it: the qmldir
# names it, and each QML type is there with the properties a scene binds.
#   cmake -DMODULE_DIR=<build>/qml/KyCpuUsage -P check_qmltypes.cmake
file(READ ${MODULE_DIR}/qmldir qmldir)
if(NOT qmldir MATCHES "(^|\n)typeinfo plugins\\.qmltypes\n")
    message(FATAL_ERROR "qmldir has no typeinfo line:\n${qmldir}")
endif()
file(READ ${MODULE_DIR}/plugins.qmltypes types)
if(NOT types MATCHES "^import QtQuick\\.tooling")
    message(FATAL_ERROR "plugins.qmltypes does not start as a type description:\n${types}")
endif()

set(CpuMeter model total interval running maxInfoWidth colorsFromPalette
    backgroundColor gridColor barColor borderColor offlineColor stacked userColor niceColor systemColor
    iowaitColor irqColor softirqColor stealColor)
set(CpuUsageModel total totalPercent interval running count)
set(FleetMeter source selector labelName bearerToken bearerTokenFile user password
    interval maxRows maxInfoWidth statusText hiddenText machineCount shownMachines)

foreach(type CpuMeter CpuUsageModel FleetMeter)
    # The type's component: from its exports line to the next component.
    string(FIND "${types}" "exports: [\"KyCpuUsage/${type} 1.0\"]" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${type} is not described")
    endif()
    string(SUBSTRING "${types}" ${at} -1 component)
    string(FIND "${component}" "Component {" end)
    if(NOT end EQUAL -1)
        string(SUBSTRING "${component}" 0 ${end} component)
    endif()
    foreach(property IN LISTS ${type})
        string(FIND "${component}" "Property { name: \"${property}\"" found)
        if(found EQUAL -1)
            message(FATAL_ERROR "${type} is described without its property ${property}")
        endif()
    endforeach()
    message(STATUS "ok: ${type} with ${${type}}")
endforeach()
