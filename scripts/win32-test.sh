#!/usr/bin/env bash
# Runs every test of the win32 build (build/win32) under 32-bit Wine on a virtual display, with
# one namespace, one Wine server and one Wine desktop for the whole run. Extra arguments go to
# ctest (e.g. -R same_bytes).
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    start=$SECONDS
    build/win32/wine-run.sh cmd /c exit >/dev/null 2>&1   # the prefix, namespace and desktop
    echo "win32: Wine ready after $((SECONDS - start)) s"
    ctest --preset win32 "$@"; code=$?
    scripts/win32-env.sh stop build/win32/wine32.ns
    echo "win32: tests took $((SECONDS - start)) s"
    exit $code' _ "$@"
