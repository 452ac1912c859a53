# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Runs lupdate over the library's sources, with the options every .ts file
# is kept with (no source locations, so that edits elsewhere in a file do
# not touch the catalogues).
#   MODE=update: writes the .ts files in place.
#   MODE=check: works on copies in WORK_DIR and fails when an entry is
#   unfinished (a text not translated yet, or new in the sources) or
#   vanished (a text the sources no longer have).
cmake_minimum_required(VERSION 3.16)

# Arguments: LUPDATE, SOURCE_DIR, TS_FILES (separated by "|"), MODE, WORK_DIR.
foreach(var LUPDATE SOURCE_DIR TS_FILES MODE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "lupdate.cmake needs -D${var}=...")
    endif()
endforeach()

string(REPLACE "|" ";" TS_FILES "${TS_FILES}")
set(targets)
if(MODE STREQUAL "update")
    set(targets ${TS_FILES})
elseif(MODE STREQUAL "check")
    file(REMOVE_RECURSE ${WORK_DIR})
    file(MAKE_DIRECTORY ${WORK_DIR})
    foreach(ts IN LISTS TS_FILES)
        file(COPY ${ts} DESTINATION ${WORK_DIR})
        get_filename_component(name ${ts} NAME)
        list(APPEND targets ${WORK_DIR}/${name})
    endforeach()
else()
    message(FATAL_ERROR "MODE is '${MODE}': use update or check")
endif()

execute_process(
    COMMAND ${LUPDATE} -silent -locations none -extensions cpp,h ${SOURCE_DIR} -ts ${targets}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc}):\n${out}")
endif()
if(out MATCHES "[Ww]arning|[Ee]rror")
    message(FATAL_ERROR "lupdate complained:\n${out}")
endif()
if(MODE STREQUAL "update")
    return()
endif()

set(failed FALSE)
foreach(ts IN LISTS targets)
    file(READ ${ts} text)
    get_filename_component(name ${ts} NAME)
    # One <message> at a time, so that the report can name the text.
    while(TRUE)
        string(FIND "${text}" "</message>" end)
        if(end EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${text}" 0 ${end} message)
        math(EXPR next "${end} + 10")
        string(SUBSTRING "${text}" ${next} -1 text)
        if(message MATCHES "type=\"(unfinished|vanished|obsolete)\"")
            set(kind ${CMAKE_MATCH_1})
            string(REGEX MATCH "<source>([^<]*)</source>" source "${message}")
            message(SEND_ERROR "${name}: ${kind}: ${CMAKE_MATCH_1}")
            set(failed TRUE)
        endif()
    endwhile()
endforeach()
if(failed)
    message(FATAL_ERROR "The catalogues are not complete: build the update_translations target and translate.")
endif()
