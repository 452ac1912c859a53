#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The Qt 6 and the Qt 5 build installed into one prefix, as a distribution
# ships them: neither install may touch a file of the other, and afterwards
# each build's package still works whole from that prefix.
#   side_by_side.sh QT6_BUILD_DIR QT5_BUILD_DIR PREFIX
set -euo pipefail
qt6=$1
qt5=$2
prefix=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$prefix"
cmake --install "$qt6" --prefix "$prefix" >/dev/null
cmake --install "$qt5" --prefix "$prefix" >/dev/null
shared=$(sort "$qt6/install_manifest.txt" "$qt5/install_manifest.txt" | uniq -d)
if [ -n "$shared" ]; then
    echo "FAIL: both builds install these files:"; echo "$shared"; exit 1
fi
echo "ok: $(wc -l < "$qt6/install_manifest.txt") Qt 6 and $(wc -l < "$qt5/install_manifest.txt") Qt 5 files, none shared"

bash "$here/check.sh" "$qt6" "$prefix"
bash "$here/check.sh" "$qt5" "$prefix"
