# shellcheck shell=sh
# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Sourced by the end-to-end scripts, after they define fail(): picks the
# first two processors this process may use, keeps the first busy with a
# loop pinned to it and makes a scratch folder. Sets busy_cpu, demo_cpu,
# work and busy_pid; on exit the loop, every pid in stop_pids and the folder
# go. With a single processor it says SKIP and exits 0: a busy one could
# not be told from the rest, and the demo would compete with the loop.

# The processors this process may use, e.g. "0-3,8" -> "0 1 2 3 8".
cpus=$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | awk -F- '
    NF == 2 { for (i = $1; i <= $2; i++) print i; next }
    NF == 1 && $1 != "" { print $1 }' | tr '\n' ' ' | sed 's/ *$//')
# shellcheck disable=SC2086 # one word per processor
set -- $cpus
if [ $# -lt 2 ]; then
    echo "SKIP: only one processor here (${cpus:-none}); a busy one cannot be told from the rest"
    exit 0
fi
# shellcheck disable=SC2034 # for the script that sources this one
busy_cpu=$1 demo_cpu=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/kycpuusage-e2e.XXXXXX") || fail "no temporary directory"
busy_pid=
stop_pids=
cleanup() {
    for pid in $busy_pid $stop_pids; do
        kill "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

taskset -c "$busy_cpu" sh -c 'while :; do :; done' &
busy_pid=$!
