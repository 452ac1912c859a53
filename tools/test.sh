#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Installs what is needed, builds the library with its tests and runs them.
#   KY_BUILD_DIR    build directory (default: build)
#   KY_CMAKE_ARGS   extra CMake arguments, e.g. "-DQT_MAJOR_VERSION=5"
#   KY_CTEST_ARGS   extra ctest arguments
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
build=${KY_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_BUILD_TESTS=ON ${KY_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The soak (a million refreshes) is left to its own run: ctest -L soak.
# shellcheck disable=SC2086
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" -LE soak ${KY_CTEST_ARGS:-})
