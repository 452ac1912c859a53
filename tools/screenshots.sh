#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Makes the README's pictures of the demo in docs/, on a virtual X server
# (xvfb-run; QT_QPA_PLATFORM=offscreen without one), with a few processors
# kept busy so that the graphs and the hover text have something to show:
#   tools/screenshots.sh [BUILD_DIR] [NAME...]
# BUILD_DIR is a configured build (default build; the demo is built in it).
# NAMES are the pictures to make, by default all of them:
#   plain    docs/screenshot.png          the demo
#   2x       docs/screenshot-2x.png       at scale factor 2
#   dark     docs/screenshot-dark.png     --dark
#   tooltip  docs/screenshot-tooltip.png  --tooltip: a busy processor's hover text
#   stacked  docs/screenshot-stacked.png  --stacked, when the demo has it
#   affinity docs/screenshot-affinity.png --affinity, when the demo has it,
#                                         run on half the processors
#   quota    docs/screenshot-quota.png    the quota line: run as root in a
#                                         new cgroup with a quota of two
#                                         processors (v1 cpu,cpuacct or v2)
# An option the demo's --help does not list is skipped with a message, so
# the script makes every picture the demo can.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
if [ $# -gt 0 ] && [ -d "$1" ]; then
    build=$1
    shift
fi
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(plain 2x dark tooltip stacked affinity quota)

cmake --build "$build" -j 4 --target kycpuusage-demo >/dev/null
# The Qt 5 build names it kycpuusage-demo-qt5.
demo=$(find "$build/examples/demo" -maxdepth 1 -type f -name 'kycpuusage-demo*' -perm -u+x | head -n 1)
[ -n "$demo" ] || { echo "screenshots: no demo in $build"; exit 1; }
help=$("$demo" --help)
has() { grep -Eq -- "^ +$1( |$)" <<<"$help"; }
takes_value() { grep -Eq -- "^ +$1 <" <<<"$help"; }

# The processors this script may use, e.g. "0-3,8" -> "0 1 2 3 8".
read -r -a cpus <<<"$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | awk -F- '
    NF == 2 { for (i = $1; i <= $2; i++) print i; next }
    NF == 1 && $1 != "" { print $1 }' | tr '\n' ' ')"

pids=()
groups=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # A cgroup can go once its last task has, and the X server may take a
    # moment after the demo.
    for g in "${groups[@]}"; do
        for _ in 1 2 3 4 5 6 7 8 9 10; do rmdir "$g" 2>/dev/null && break; sleep 0.3; done
    done
}
trap cleanup EXIT
# Two tasks on one processor, so that the hover text's busiest-tasks line
# names more than one; a plain loop on the next two.
busy() {
    taskset -c "$1" gzip -c /dev/zero >/dev/null & pids+=($!)
    taskset -c "$1" sha256sum /dev/zero & pids+=($!)
}
busy "${cpus[0]}"
for c in "${cpus[@]:1:2}"; do
    taskset -c "$c" sh -c 'while :; do :; done' & pids+=($!)
done
sleep 1

run() {
    if command -v xvfb-run >/dev/null 2>&1; then
        env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" "$@"
    else
        QT_QPA_PLATFORM=offscreen "$@"
    fi
}

# quota_group: makes a cgroup whose quota is two processors' time and
# prints the cgroup.procs files a task joins it through; nothing when it
# cannot (not root, no cpu controller).
quota_group() {
    local name=kycpuusage-shot-$$ u=/sys/fs/cgroup/unified v1=/sys/fs/cgroup
    [ "$(id -u)" = 0 ] || return 0
    if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
        u=/sys/fs/cgroup
    fi
    if [ -f "$u/cgroup.controllers" ] && grep -qw cpu "$u/cgroup.controllers"; then
        echo +cpu >"$u/cgroup.subtree_control" 2>/dev/null || true
        mkdir "$u/$name" && echo "200000 100000" >"$u/$name/cpu.max" || return 0
        echo "$u/$name/cgroup.procs"
    elif [ -d "$v1/cpu" ] && [ -d "$v1/cpuacct" ]; then
        mkdir "$v1/cpu/$name" "$v1/cpuacct/$name" || return 0
        echo 100000 >"$v1/cpu/$name/cpu.cfs_period_us"
        echo 200000 >"$v1/cpu/$name/cpu.cfs_quota_us"
        echo "$v1/cpu/$name/cgroup.procs $v1/cpuacct/$name/cgroup.procs"
    fi
}

# shot NAME OPTION...: one picture, docs/screenshot-NAME.png (plain:
# docs/screenshot.png), after enough refreshes to fill half a cell.
shot() {
    local name=$1 file=docs/screenshot-$1.png
    shift
    [ "$name" = plain ] && file=docs/screenshot.png
    run "$demo" --screenshot "$file" --after 20 "$@" | grep -E '^(screenshot|tooltip|total):'
}

for name in "${names[@]}"; do
    case $name in
        plain) shot plain ;;
        2x) QT_SCALE_FACTOR=2 shot 2x ;;
        dark) shot dark --dark ;;
        tooltip) shot tooltip --tooltip "${cpus[0]}" ;;
        stacked | affinity)
            if ! has "--$name"; then
                echo "screenshots: the demo has no --$name yet; docs/screenshot-$name.png not made"
            elif takes_value "--$name"; then
                echo "screenshots: --$name wants a value this script does not know; docs/screenshot-$name.png not made"
            elif [ "$name" = affinity ]; then
                half=$(( (${#cpus[@]} + 1) / 2 ))
                set -- "${cpus[@]:0:$half}"
                list=$(IFS=,; echo "$*")
                taskset -c "$list" bash -c "$(declare -f run shot); demo='$demo'; shot affinity --affinity"
            else
                shot stacked --stacked
            fi
            ;;
        quota)
            read -r -a procs <<<"$(quota_group)"
            if [ ${#procs[@]} -eq 0 ]; then
                echo "screenshots: no cgroup with a quota could be made (needs root); docs/screenshot-quota.png not made"
            else
                for f in "${procs[@]}"; do groups+=("$(dirname "$f")"); done
                # The shell joins the cgroup, starts a loop there so that the
                # quota is half used, and runs the demo.
                bash -c "for f in ${procs[*]}; do echo \$\$ >\"\$f\"; done
                         sh -c 'while :; do :; done' & spin=\$!
                         $(declare -f run shot); demo='$demo'; shot quota; kill \$spin"
            fi
            ;;
        *) echo "screenshots: no picture is called $name"; exit 1 ;;
    esac
done
