#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: native, sanitize, native32
# (the 32-bit x86 code under qemu-i386, compared byte for byte with native), and the win64 build
# under Wine (with Xvfb for the windows); the win32 build is compiled only, since 32-bit Windows
# programs cannot run on these machines. Then the release packages are made,
# unpacked and checked, and each libFuzzer target runs for a short while (45 s, the cache
# variable TOOLKIT_FUZZ_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh native sanitize native32 win64 win32 fuzz
status=0
for preset in native sanitize native32; do
    echo "== test $preset"
    ctest --preset "$preset" || status=1
done
# The win32 programs cannot run here, but the scan of its binaries for aligned wide moves can.
echo "== test win32 (binaries only)"
ctest --test-dir build/win32 -R windows_vector_moves --no-tests=error || status=1
echo "== test win64 (Wine, Xvfb)"
prefix="$PWD/build/win64/wineprefix"
cmake/wine-prefix.sh "$prefix"
# One Wine server for the whole run, started inside the virtual display and ended with it.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    export WINEPREFIX="$1" WINEDEBUG=-all
    wineserver -p
    wine cmd /c exit >/dev/null 2>&1   # bring up the desktop once, before tests start in parallel
    ctest --preset win64; code=$?
    wineserver -k
    exit $code' _ "$prefix" || status=1
echo "== packages"
{ scripts/package.sh --no-build && scripts/check-packages.sh; } || status=1
echo "== fuzz (each target for the seconds in TOOLKIT_FUZZ_SECONDS, 45 by default)"
ctest --preset fuzz || status=1
if [ "$status" -eq 0 ]; then echo "all tests passed"; else echo "some tests failed"; fi
exit "$status"
