#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Installs what is needed, builds the library and runs the demo window.
# Without a display it runs on a virtual one and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
build=${KY_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target kycpuusage-demo
# The Qt 5 build names it kycpuusage-demo-qt5.
demo=$(find "$build/examples/demo" -maxdepth 1 -type f -name 'kycpuusage-demo*' -perm -u+x | head -n 1)

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$demo" "$@"
fi
echo "No display: running on a virtual X server and saving kycpuusage-demo.png"
exec xvfb-run -a -s "-screen 0 1024x768x24" "$demo" --screenshot kycpuusage-demo.png --after 3 "$@"
