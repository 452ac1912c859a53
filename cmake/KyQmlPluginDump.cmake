# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Writes a Qt 5 QML module's plugins.qmltypes with qmlplugindump, run on
# the build tree's module. The tool names its own command line in the
# file's header; the build folder is taken out of it, so that the file is
# the same wherever it was built.
#   cmake -DTOOL=... -DBUILD_DIR=... -DURI=... -DOUTPUT=... [-DPRELOAD=...] -P KyQmlPluginDump.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
if(PRELOAD)
    # The tool is no sanitized program: the runtime the plugin needs is
    # loaded first.
    set(ENV{LD_PRELOAD} ${PRELOAD})
    set(ENV{ASAN_OPTIONS} detect_leaks=0)
endif()
execute_process(COMMAND ${TOOL} -nonrelocatable -output ${OUTPUT} ${URI} 1.0 ${BUILD_DIR}/qml
                WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUTPUT})
    message(FATAL_ERROR "qmlplugindump failed (${result}): ${errors}")
endif()
file(READ ${OUTPUT} types)
string(REPLACE "${BUILD_DIR}/" "" types "${types}")
file(WRITE ${OUTPUT} "${types}")
