#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Runs the scope probe under "taskset -c 3,5": both the library and
# sched_getaffinity must give processors 3 and 5. Exit 77 (skipped) on a
# machine without six online processors or without taskset.
set -eu
probe=$1
command -v taskset >/dev/null 2>&1 || { echo "no taskset"; exit 77; }
online=$(getconf _NPROCESSORS_ONLN)
[ "$online" -ge 6 ] || { echo "$online processors online, 6 needed"; exit 77; }
taskset -c 3,5 true 2>/dev/null || { echo "this process may not run on 3 and 5"; exit 77; }
out=$(taskset -c 3,5 "$probe")
echo "$out"
[ "$out" = "library 3,5 affinity 3,5" ]
