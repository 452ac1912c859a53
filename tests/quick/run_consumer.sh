#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Runs consumer.qml against the QML module as installed under a prefix, once
# per Qt whose module is there (qml for Qt 6, qmlscene for Qt 5), headless.
# Only the prefix's QML folder is on the import path, so the module must
# load from where it was installed.
#   run_consumer.sh PREFIX
set -euo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ran=0
for qt in 6 5; do
    module=$(find "$prefix" -path "*/qt$qt/qml/KyCpuUsage/qmldir" | head -n 1)
    [ -n "$module" ] || continue
    import=$(dirname "$(dirname "$module")")
    if [ "$qt" = 6 ]; then
        QML_IMPORT_PATH="$import" /usr/lib/qt6/bin/qml "$here/consumer.qml"
    else
        QML2_IMPORT_PATH="$import" /usr/lib/qt5/bin/qmlscene "$here/consumer.qml"
    fi
    echo "ok: Qt $qt QML consumer from $import"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || { echo "FAIL: no QML module installed under $prefix"; exit 1; }
