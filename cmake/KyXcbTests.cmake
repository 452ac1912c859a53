# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Runs test program `target` on a real X server, where the window system
# keeps the pixels, once per device pixel ratio in SCALES: the scale alone,
# without Qt 5 adding one of its own from the screen's DPI. The runs are
# named <target>_xcb_x<scale> and carry LABELS and the label xcb.
function(ky_add_xcb_runs target)
    cmake_parse_arguments(ARG "" "" "SCALES;LABELS" ${ARGN})
    find_program(KY_XVFB_RUN xvfb-run)
    foreach(scale ${ARG_SCALES})
        string(REPLACE "." "_" suffix ${scale})
        set(name ${target}_xcb_x${suffix})
        if(KY_XVFB_RUN)
            add_test(NAME ${name}
                COMMAND ${KY_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${target}>)
            set_tests_properties(${name} PROPERTIES TIMEOUT 300
                ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=${scale};QT_ENABLE_HIGHDPI_SCALING=0;QT_AUTO_SCREEN_SCALE_FACTOR=0;QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough")
            ky_test_lsan(${name} ${PROJECT_SOURCE_DIR}/tests/meter/lsan-xcb.supp)
        else()
            add_test(NAME ${name}
                COMMAND sh -c "echo 'xvfb-run not found: the window test on xcb is skipped'; exit 77")
            set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
        endif()
        set_property(TEST ${name} APPEND PROPERTY LABELS ${ARG_LABELS} xcb)
    endforeach()
endfunction()
