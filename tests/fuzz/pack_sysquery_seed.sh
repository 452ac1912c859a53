#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Packs a fixture machine (a directory with proc/ and sys/ trees) into one
# input of fuzz_sysquery: a mask byte naming the files that exist, an
# option byte, then the files separated by NUL bytes. The stat file goes in
# twice, so the second reading sees the same counters, except for a
# sequence machine (stat.0, stat.1, ...), whose first two readings are used.
# OPTIONS is the option byte (default 1; see fuzz_sysquery.cpp).
# Usage: pack_sysquery_seed.sh MACHINE_DIR [OPTIONS] > OUTPUT
set -euo pipefail
m=${1:?usage: pack_sysquery_seed.sh MACHINE_DIR [OPTIONS]}
options=${2:-1}
cpu=$m/sys/devices/system/cpu
first=$m/proc/stat
second=$first
if [ ! -f "$first" ] && [ -f "$m/stat.0" ]; then
    first=$m/stat.0
    second=$m/stat.1
fi
files=("$first" "$cpu/present" "$m/proc/cpuinfo" "$cpu/cpu0/cpufreq/base_frequency"
       "$cpu/cpu0/cpufreq/cpuinfo_max_freq" "$m/proc/loadavg" "$second")
mask=0
for i in "${!files[@]}"; do
    [ -f "${files[$i]}" ] && mask=$((mask | (1 << i)))
done
printf "\\$(printf '%03o' "$mask")\\$(printf '%03o' "$options")"
for i in "${!files[@]}"; do
    [ "$i" -gt 0 ] && printf '\0'
    [ -f "${files[$i]}" ] && cat "${files[$i]}"
done
shopt -s nullglob
for pid in "$m"/proc/[0-9]*/stat; do
    printf '\0'
    cat "$pid"
done
exit 0
