#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages the library, its tests, benchmarks and demo
# need. Safe to run again: it only calls apt-get for what is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    qt6-base-dev qtbase5-dev libgl-dev
    zlib1g-dev  # the fleet meter inflates answers off the GUI thread
    libbenchmark-dev
    xvfb xauth locales valgrind python3
    dbus-daemon at-spi2-core
    python3-pyatspi  # the screen-reader check: a client on the real AT-SPI bus
    sysstat  # mpstat, the yardstick of bench/host
    clang libclang-rt-dev
    prometheus prometheus-node-exporter victoria-metrics  # the fleet tests: two real engines
    # The Designer plugin and its form test; Qt 6's UiTools CMake files
    # need Qt 6 OpenGL's, which qt6-tools-dev does not pull in.
    qt6-tools-dev qttools5-dev libqt6opengl6-dev
    # The QML module, its tests, and the viewers the installed-module check
    # runs (qml for Qt 6, qmlscene for Qt 5).
    qt6-declarative-dev qml6-module-qttest qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-models qml6-module-qtqml qml6-module-qtqml-workerscript qml-qt6
    qtdeclarative5-dev qml-module-qttest qml-module-qtquick2 qml-module-qtquick-window2 qmlscene
    qtdeclarative5-dev-tools  # qmlplugindump: the Qt 5 module's plugins.qmltypes
    qml-module-org-kde-quickcharts  # KQuickCharts (Qt 5) for the README's chart example and its test
    # lupdate and lrelease for the translation catalogues.
    qt6-l10n-tools qttools5-dev-tools
    # The API reference and the licence check.
    doxygen reuse
    # The Debian packages and their check.
    debhelper lintian
    # The Python module for PyQt6 and PyQt5 (SIP's build tools, PyQt's .sip
    # files, Python's headers), its tests, and its packages' build.
    python3-dev python3-sipbuild python3-pyqt6 python3-pyqt6.sip pyqt6-dev
    python3-pyqt5 python3-pyqt5.sip pyqt5-dev python3-pytest python3-pytestqt dh-python
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
