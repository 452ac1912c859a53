#!/bin/sh

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

# run_active.sh LAUNCHER TEST [ARGS...]: runs TEST with accessibility active,
# as when a screen reader is running. Qt turns its screen-reader bridge on
# only on X11 and only when the accessibility bus is on the session bus, so
# this starts a private session bus, the bus launcher on it and an X server.
launcher=$1
shift
for tool in dbus-run-session xvfb-run; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 0; }
done
[ -x "$launcher" ] || { echo "SKIP: $launcher is missing"; exit 0; }
exec dbus-run-session -- sh -c '
    "$0" >/dev/null 2>&1 &
    launcher=$!
    xvfb-run -a "$@"
    rc=$?
    kill "$launcher" 2>/dev/null
    exit $rc' "$launcher" "$@"
