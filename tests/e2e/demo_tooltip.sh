#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The demo's --tooltip screenshot, headless: with a busy loop pinned to one
# processor, the saved picture holds the window and the hovered cell's
# tooltip beside it, and the printed text names the loop among the
# processor's busiest tasks.
#
# usage: demo_tooltip.sh DEMO_BINARY
set -u

demo=${1:?usage: demo_tooltip.sh DEMO_BINARY}
fail() { echo "FAIL: $*"; exit 1; }

[ -x "$demo" ] || fail "$demo is not an executable"
command -v taskset >/dev/null 2>&1 || fail "taskset is needed"

# shellcheck source=tests/e2e/busy_cpu.sh
. "$(dirname "$0")/busy_cpu.sh"

QT_QPA_PLATFORM=offscreen taskset -c "$demo_cpu" timeout 60 \
    "$demo" --screenshot "$work/shot.png" --after 3 --tooltip "$busy_cpu" >"$work/out.txt" 2>"$work/err.txt"
rc=$?
cat "$work/out.txt"
[ $rc -eq 0 ] || { cat "$work/err.txt"; fail "the demo exited with $rc"; }

grep -q "^tooltip: CPU $busy_cpu: " "$work/out.txt" || fail "the tooltip is not processor $busy_cpu's"
grep -Eq "^tooltip: top: (.*, )?sh [0-9]+ %" "$work/out.txt" || fail "the tooltip names no busiest task, or not the busy loop"

# The PNG's own size (its IHDR) against the window's.
# shellcheck disable=SC2046 # width and height
set -- $(sed -n 's/^window: \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$work/out.txt")
[ $# -eq 2 ] || fail "the demo printed no window size"
png=$(od -An -tu1 -j16 -N8 "$work/shot.png" | tr -s ' \n' ' ')
# shellcheck disable=SC2086 # the IHDR's eight bytes, one word each
set -- "$1" "$2" $png
width=$(( ($3 << 24) | ($4 << 16) | ($5 << 8) | $6 ))
height=$(( ($7 << 24) | ($8 << 16) | ($9 << 8) | ${10} ))
echo "picture ${width}x${height}, window ${1}x${2}"
if [ "$width" -le "$1" ] || [ "$height" -lt "$2" ]; then
    fail "the picture is no larger than the window"
fi
echo "PASS"
