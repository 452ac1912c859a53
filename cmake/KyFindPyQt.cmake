# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# ky_find_pyqt(<qt major>): finds a Python 3 interpreter that imports the
# PyQt of that Qt major and SIP's build tools, and sets, in the caller:
#   KY_PYQT_FOUND       TRUE or FALSE
#   KY_PYTHON           the interpreter
#   KY_PYQT             PyQt6 or PyQt5
#   KY_PYQT_BINDINGS    PyQt's .sip files
#   KY_SIP_ABI          the ABI of PyQt's sip module, as its QtCore.toml says
#   KY_PYTHON_INCLUDE   Python.h's folder
#   KY_PYTHON_SUFFIX    the extension modules' file name ending
#   KY_PYTHON_PLATLIB   where extension modules go below the install prefix
# The first python3 on PATH may be a private one (pyenv, a venv) without
# the system's PyQt, so the system interpreter is asked after it; a
# Python3_EXECUTABLE set by the user is the only one tried.
function(ky_find_pyqt qt_major)
    set(KY_PYQT PyQt${qt_major})
    set(KY_PYQT_FOUND FALSE PARENT_SCOPE)
    if(Python3_EXECUTABLE)
        set(candidates "${Python3_EXECUTABLE}")
    else()
        find_program(_ky_path_python3 NAMES python3 NO_CACHE)
        set(candidates ${_ky_path_python3} /usr/bin/python3)
        list(REMOVE_DUPLICATES candidates)
    endif()
    set(probe [=[
import os, sys, sysconfig
import importlib
pyqt = importlib.import_module(sys.argv[1])
importlib.import_module(sys.argv[1] + '.QtWidgets')
import sipbuild
bindings = os.path.join(os.path.dirname(pyqt.__file__), 'bindings')
abi = None
with open(os.path.join(bindings, 'QtCore', 'QtCore.toml')) as f:
    for line in f:
        if line.startswith('sip-abi-version'):
            abi = line.split('=')[1].strip().strip('"')
prefix = sys.argv[2]
if prefix == '/usr' and 'deb_system' in sysconfig.get_scheme_names():
    platlib = sysconfig.get_path('platlib', 'deb_system')
else:
    platlib = sysconfig.get_path('platlib', 'posix_prefix', vars={'base': prefix, 'platbase': prefix})
print(';'.join([bindings, abi, sysconfig.get_paths()['include'],
                sysconfig.get_config_var('EXT_SUFFIX'), os.path.relpath(platlib, prefix)]))
]=])
    foreach(python IN LISTS candidates)
        if(NOT EXISTS "${python}")
            continue()
        endif()
        execute_process(COMMAND "${python}" -c "${probe}" ${KY_PYQT} "${CMAKE_INSTALL_PREFIX}"
            OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed ERROR_QUIET)
        list(LENGTH answer fields)
        if(NOT failed AND fields EQUAL 5 AND EXISTS "${python}")
            list(GET answer 0 bindings)
            list(GET answer 1 abi)
            list(GET answer 2 include)
            list(GET answer 3 suffix)
            list(GET answer 4 platlib)
            if(abi AND EXISTS "${include}/Python.h")
                set(KY_PYQT_FOUND TRUE PARENT_SCOPE)
                set(KY_PYTHON "${python}" PARENT_SCOPE)
                set(KY_PYQT ${KY_PYQT} PARENT_SCOPE)
                set(KY_PYQT_BINDINGS "${bindings}" PARENT_SCOPE)
                set(KY_SIP_ABI "${abi}" PARENT_SCOPE)
                set(KY_PYTHON_INCLUDE "${include}" PARENT_SCOPE)
                set(KY_PYTHON_SUFFIX "${suffix}" PARENT_SCOPE)
                set(KY_PYTHON_PLATLIB "${platlib}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
endfunction()
