#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# Gives every tracked file that lacks one the project's SPDX header
# (copyright and MIT licence), in the comment style its type takes, so that
# `reuse lint` stays clean. Files that .reuse/dep5 covers (test fixtures,
# binary files) are left alone: their bytes are what the tests read. Safe to
# run again: files that already name their licence are skipped.
#   tools/reuse-annotate.sh [FILE...]   (default: every file git tracks)
set -euo pipefail

# All in a function, so that bash has read the whole script before it
# annotates this file too.
main() {
    local top
    top=$(cd "$(dirname "$0")/.." && pwd)
    local files=() f
    for f in "$@"; do
        files+=("$(realpath -m --relative-to="$top" "$f")")
    done
    cd "$top"
    [ $# -gt 0 ] || mapfile -t files < <(git ls-files)

    # Split so that reuse, which reads such tags anywhere, does not take this
    # script's own text for one.
    tag='SPDX-License-''Identifier:'
    # A file reuse cannot comment in (JSON, say) gets its header in FILE.license.
    has_header() { [ -f "$1.license" ] || grep -Eq "^[^[:alnum:]]*$tag" "$1"; }

    args=(--copyright="The libkycpuusage developers" --year=2026 --license=MIT)

    # The dep5 globs: '*' matches across '/', as in Debian's copyright format.
    mapfile -t covered < <(sed -n 's/^Files: *//p' .reuse/dep5 | tr ' ' '\n' | sed '/^$/d')
    in_dep5() {
        local pattern
        for pattern in "${covered[@]}"; do
            # shellcheck disable=SC2053
            [[ $1 == $pattern ]] && return 0
        done
        return 1
    }

    auto=() hash=() cblock=() xml=() left=()
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        case $f in
            LICENSE | LICENSES/* | .reuse/* | *.license) continue ;;
        esac
        in_dep5 "$f" && continue
        has_header "$f" && continue
        if ! grep -Iq . "$f"; then
            left+=("$f (binary: cover it in .reuse/dep5)")
            continue
        fi
        case ${f##*/} in
            # Linker version scripts know only block comments.
            *.map) cblock+=("$f") ;;
            *.ui | *.qrc | *.xml) xml+=("$f") ;;
            # Templates and configuration that take '#' comments.
            *.cmake.in | *.pc.in | *.supp | *.txt.in | *.conf | *.yml | *.yaml | *.toml | .gitignore | .gitattributes) hash+=("$f") ;;
            *.*) auto+=("$f") ;;
            *)
                # Scripts without an extension, such as .ci/run.
                if head -n 1 "$f" | grep -q '^#!'; then
                    hash+=("$f")
                else
                    auto+=("$f")
                fi
                ;;
        esac
    done

    [ ${#auto[@]} -eq 0 ] || reuse annotate "${args[@]}" --skip-unrecognised "${auto[@]}"
    [ ${#hash[@]} -eq 0 ] || reuse annotate "${args[@]}" --style python "${hash[@]}"
    [ ${#cblock[@]} -eq 0 ] || reuse annotate "${args[@]}" --style c --multi-line "${cblock[@]}"
    [ ${#xml[@]} -eq 0 ] || reuse annotate "${args[@]}" --style html "${xml[@]}"

    for f in "${auto[@]}"; do
        has_header "$f" || left+=("$f (no comment style known: add a case above, or cover it in .reuse/dep5)")
    done
    if [ ${#left[@]} -gt 0 ]; then
        printf 'not annotated: %s\n' "${left[@]}" >&2
        exit 1
    fi
}

main "$@"
