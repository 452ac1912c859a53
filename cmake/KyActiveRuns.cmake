# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

include_guard(GLOBAL)

find_program(KY_ATSPI_BUS_LAUNCHER at-spi-bus-launcher PATHS /usr/libexec /usr/lib/at-spi2-core)

# ky_add_active_run(<name> LABELS <labels...> COMMAND <command...>)
# Runs the command with accessibility active, as when a screen reader is
# running (offscreen, Qt never turns it on): on a private session bus with
# the accessibility bus and an X server (tests/common/run_active.sh). One
# such run at a time, since xvfb-run -a races for a display.
function(ky_add_active_run name)
    cmake_parse_arguments(ARG "" "" "LABELS;COMMAND" ${ARGN})
    if(NOT KY_ATSPI_BUS_LAUNCHER)
        return()
    endif()
    add_test(NAME ${name}
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/common/run_active.sh ${KY_ATSPI_BUS_LAUNCHER} ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT 120
        RESOURCE_LOCK ky_atspi_bus
        SKIP_REGULAR_EXPRESSION "(^|\n)SKIP:"
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;KY_EXPECT_ACCESSIBILITY=1;QT_SCALE_FACTOR=1;QT_QUICK_BACKEND=software")
    ky_test_lsan(${name})
endfunction()
