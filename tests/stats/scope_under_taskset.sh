#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Runs a scope probe under "taskset -c 3,5" and compares what it prints
# with the second argument: by default the stats probe's line, both the
# library and sched_getaffinity giving processors 3 and 5. Exit 77
# (skipped) on a machine without six online processors or without taskset.
set -eu
probe=$1
expected=${2:-"library 3,5 affinity 3,5"}
command -v taskset >/dev/null 2>&1 || { echo "no taskset"; exit 77; }
online=$(getconf _NPROCESSORS_ONLN)
[ "$online" -ge 6 ] || { echo "$online processors online, 6 needed"; exit 77; }
taskset -c 3,5 true 2>/dev/null || { echo "this process may not run on 3 and 5"; exit 77; }
out=$(taskset -c 3,5 "$probe")
echo "$out"
# The answer is the last line: a sampler prints one of its own when made.
[ "$(printf '%s\n' "$out" | tail -n 1)" = "$expected" ]
