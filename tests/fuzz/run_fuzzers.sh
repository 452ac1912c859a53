#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Builds the fuzz targets as libFuzzer binaries (clang, ASan, UBSan with
# float-cast-overflow) and runs each for a bounded time, one after the
# other.
#
# Usage: run_fuzzers.sh [SECONDS_PER_TARGET [BUILD_DIR]]
#   SECONDS_PER_TARGET  default 60
#   BUILD_DIR           default $KY_FUZZ_BUILD_DIR, else build-fuzz in the
#                       source tree (ignored by git)
# Environment: KY_FUZZ_CXX (default clang++), KY_FUZZ_RSS_MB (default 2048),
# KY_FUZZ_TARGETS (a subset, space-separated).
#
# The seed corpora are copied to a scratch directory, so the files in git
# are never modified. Prints the executions each target made; exits
# non-zero on any crash, leak, timeout or out-of-memory, after copying
# each offending input to tests/fixtures/fuzz/<target>/regression-<hash>,
# where the ordinary build replays it as a test.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
build=${2:-${KY_FUZZ_BUILD_DIR:-$root/build-fuzz}}
cxx=${KY_FUZZ_CXX:-clang++}
rss=${KY_FUZZ_RSS_MB:-2048}
fixtures=$root/tests/fixtures
targets=${KY_FUZZ_TARGETS:-"fuzz_proc_stat fuzz_cpu_list fuzz_unsigned fuzz_cpuinfo_mhz fuzz_loadavg fuzz_pid_stat fuzz_sysquery fuzz_sampler fuzz_cgroup fuzz_fleet_query fuzz_fleet_text fuzz_cpu_model"}

case $seconds in
    '' | *[!0-9]*) echo "run_fuzzers.sh: SECONDS_PER_TARGET must be a whole number" >&2; exit 2 ;;
esac
command -v "$cxx" >/dev/null || { echo "run_fuzzers.sh: $cxx not found" >&2; exit 2; }

echo "== configuring and building the fuzz targets in $build"
mkdir -p "$build"
cmake -S "$root" -B "$build" -DKY_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKY_BUILD_TESTS=ON -DKY_BUILD_BENCHMARKS=OFF -DKY_BUILD_EXAMPLES=OFF >"$build/ky-configure.log" 2>&1 \
    || { cat "$build/ky-configure.log" >&2; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -j "$(nproc 2>/dev/null || echo 2)"

scratchBase=${TMPDIR:-/tmp}
[ -w /dev/shm ] && scratchBase=/dev/shm
work=$(mktemp -d "$scratchBase/kyfuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
summary=""
for target in $targets; do
    bin=$(find "$build/tests/fuzz" -maxdepth 1 -type f -name "$target" -perm -u+x | head -n 1)
    [ -n "$bin" ] || { echo "run_fuzzers.sh: $target was not built" >&2; exit 1; }
    dir=$work/$target
    mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"

    # Seeds: our own and kept crash inputs, then the fixture files the build
    # listed for this target, then (for the layer) each fixture machine.
    if [ -d "$fixtures/fuzz/$target" ]; then
        find "$fixtures/fuzz/$target" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$dir/corpus/" \;
    fi
    if [ -s "$build/tests/fuzz/$target.seeds" ]; then
        while IFS= read -r seed; do
            [ -f "$seed" ] || continue
            cp "$seed" "$dir/corpus/fixture-$(printf '%s' "${seed#"$fixtures"/}" | tr '/' '_')"
        done <"$build/tests/fuzz/$target.seeds"
    fi
    if [ "$target" = fuzz_sysquery ]; then
        for machine in "$fixtures"/stats/*/; do
            machine=${machine%/}
            [ -d "$machine/proc" ] || [ -f "$machine/stat.0" ] || continue
            bash "$here/pack_sysquery_seed.sh" "$machine" >"$dir/corpus/machine-$(basename "$machine")"
        done
    fi

    # The fleet and model-name parsers are small: 25 s each is plenty.
    budget=$seconds
    case $target in fuzz_fleet_*|fuzz_cpu_model) [ "$budget" -le 25 ] || budget=25 ;; esac
    echo "== $target: ${budget}s, $(find "$dir/corpus" -type f | wc -l) seeds"
    set +e
    TMPDIR=$dir/tmp "$bin" -max_total_time="$budget" -rss_limit_mb="$rss" -malloc_limit_mb="$rss" \
        -max_len=16384 -timeout=10 -print_final_stats=1 -close_fd_mask=1 \
        -artifact_prefix="$dir/artifacts/" "$dir/corpus" >"$dir/log" 2>&1
    rc=$?
    set -e
    execs=$(awk '/stat::number_of_executed_units:/ { n = $2 } END { print n + 0 }' "$dir/log")

    kept=""
    for artifact in "$dir"/artifacts/*; do
        [ -f "$artifact" ] || continue
        hash=$(sha1sum "$artifact" | cut -c1-12)
        mkdir -p "$fixtures/fuzz/$target"
        cp "$artifact" "$fixtures/fuzz/$target/regression-$hash"
        kept="$kept regression-$hash"
    done
    if [ "$rc" -ne 0 ] || [ -n "$kept" ]; then
        failed=1
        echo "!! $target failed (exit $rc) after $execs executions; kept:${kept:- nothing}" >&2
        grep -v '^#[0-9]' "$dir/log" | tail -n 60 >&2
        summary="$summary$(printf '%-18s %12s  FAILED:%s' "$target" "$execs" "${kept:- exit $rc}")\n"
    else
        summary="$summary$(printf '%-18s %12s  ok' "$target" "$execs")\n"
    fi
done

echo
echo "== fuzzing summary (${seconds}s per target)"
printf '%-18s %12s  %s\n' target executions result
printf '%b' "$summary"
exit "$failed"
