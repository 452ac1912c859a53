#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# The demo with --affinity under taskset: its screenshot run lists exactly
# the cells of the processors it was allowed, by their kernel numbers:
# 3 and 5 on six processors or more, else the last one this process may
# use. Exit 77 (skipped) with fewer than two to choose from.
#
# usage: demo_affinity.sh DEMO_BINARY
set -eu
demo=$1
command -v taskset >/dev/null 2>&1 || { echo "no taskset"; exit 77; }
online=$(getconf _NPROCESSORS_ONLN)
if [ "$online" -ge 6 ] && taskset -c 3,5 true 2>/dev/null; then
    allowed="3,5"
    want="3 5"
else
    last=$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' | sed 's/.*-//' | tail -n 1)
    [ "$online" -ge 2 ] && [ -n "$last" ] || { echo "$online processor(s): nothing to narrow"; exit 77; }
    allowed=$last
    want=$last
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kycpuusage-affinity.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$(QT_QPA_PLATFORM=offscreen taskset -c "$allowed" timeout 60 "$demo" --affinity --after 2 \
    --screenshot "$work/shot.png")
echo "$out"
got=$(printf '%s\n' "$out" | sed -n 's/^cell \([0-9]*\):.*/\1/p' | tr '\n' ' ' | sed 's/ *$//')
[ "$got" = "$want" ] || { echo "FAIL: cells '$got', wanted '$want'"; exit 1; }
[ -s "$work/shot.png" ] || { echo "FAIL: no screenshot"; exit 1; }
printf '%s\n' "$out" | grep -q '^total: CPU:' || { echo "FAIL: no total"; exit 1; }
