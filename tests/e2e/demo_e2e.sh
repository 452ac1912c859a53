#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# End-to-end: the demo under a real X server while one processor is kept
# busy. The screenshot's cell for that processor must show nearly full bars
# at its newest columns, and the total must account for it; then the same
# with --dark, whose cells take the dark palette's colours, and with
# --stacked, whose busy bars are the user mode's segment.
#
# usage: demo_e2e.sh DEMO_BINARY
set -u

demo=${1:?usage: demo_e2e.sh DEMO_BINARY}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*"; exit 1; }

[ -x "$demo" ] || fail "$demo is not an executable"
command -v taskset >/dev/null 2>&1 || fail "taskset is needed"
command -v python3 >/dev/null 2>&1 || fail "python3 is needed to read the screenshot"
if ! command -v Xvfb >/dev/null 2>&1 && ! command -v xvfb-run >/dev/null 2>&1; then
    fail "Xvfb (or xvfb-run) is needed"
fi

# shellcheck source=tests/e2e/busy_cpu.sh
. "$here/busy_cpu.sh"

demo_options=
xvfb_pid=
run_demo() {
    # A real X connection, whatever the caller's environment says.
    # shellcheck disable=SC2086
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        taskset -c "$demo_cpu" timeout 60 "$@" "$demo" --screenshot "$work/shot.png" --after 5 $demo_options
}

if command -v Xvfb >/dev/null 2>&1; then
    # Xvfb picks a free display itself and tells us which.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    stop_pids=$xvfb_pid
    i=0
    while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
        i=$((i + 1))
    done
    [ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
fi

# check OPTIONS BORDER [BAR]: one run of the demo with OPTIONS, whose cells'
# border must be BORDER ("r,g,b") and whose busy bars BAR (default: the
# single-colour bar's green).
check() {
    demo_options=$1
    if [ -n "$xvfb_pid" ]; then
        DISPLAY=:$(head -n 1 "$work/display") run_demo env >"$work/out.txt" 2>"$work/err.txt"
        rc=$?
    else
        run_demo xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" >"$work/out.txt" 2>"$work/err.txt"
        rc=$?
    fi
    echo "busy loop on processor $busy_cpu, demo on processor $demo_cpu${1:+, $1}"
    cat "$work/out.txt"
    if [ $rc -ne 0 ]; then
        cat "$work/err.txt"
        fail "the demo exited with $rc"
    fi
    python3 "$here/check_screenshot.py" "$work/out.txt" "$busy_cpu" "$2" ${3:+"$3"} || exit 1
}

check "" 87,201,65
# The dark palette's Mid, which stands out more against its Base than its
# Dark, made lighter until it reaches 3:1 against that Base; the Base keeps
# the bars' green legible as it is.
check --dark 104,104,110
# A busy loop's time is user time: its stack is the user segment in the
# mode's default colour, #2e9a3c on the cell's white.
check --stacked 87,201,65 46,154,60
