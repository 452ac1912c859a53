# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# ky_qt_install_dir(<out> <qt6-var> <qmake-query> <fallback-leaf>)
# One of Qt's own install folders (plugins, QML imports), relative to Qt's
# prefix, so that what we put there lands under whatever prefix this
# package is installed to (cmake --install --prefix included). Qt 6 names
# it in <qt6-var>; Qt 5's qmake answers <qmake-query>. When Qt gives no
# usable relative folder, the result is lib/qt<major>/<fallback-leaf>.
function(ky_qt_install_dir out qt6_var qmake_query fallback_leaf)
    if(QT_MAJOR_VERSION EQUAL 6)
        set(dir "${${qt6_var}}")
    else()
        get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
        execute_process(COMMAND ${qmake} -query QT_INSTALL_PREFIX
                        OUTPUT_VARIABLE qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
        execute_process(COMMAND ${qmake} -query ${qmake_query}
                        OUTPUT_VARIABLE dir_abs OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(RELATIVE_PATH dir "${qt_prefix}" "${dir_abs}")
    endif()
    if(dir STREQUAL "" OR IS_ABSOLUTE "${dir}" OR dir MATCHES "^\\.\\.")
        set(dir "${CMAKE_INSTALL_LIBDIR}/qt${QT_MAJOR_VERSION}/${fallback_leaf}")
    endif()
    set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# ky_install_rpath(<target> <install-dir>)
# An installed plugin in <install-dir> (relative to the prefix) finds the
# library it was installed with.
function(ky_install_rpath target install_dir)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${install_dir}")
        set(rpath "${CMAKE_INSTALL_FULL_LIBDIR}")
    else()
        file(RELATIVE_PATH to_lib "/${install_dir}" "/${CMAKE_INSTALL_LIBDIR}")
        set(rpath "$ORIGIN/${to_lib}")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()
