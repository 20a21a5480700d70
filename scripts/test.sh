#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: native, sanitize, native32
# (the 32-bit x86 code under qemu-i386, compared byte for byte with native), and the win64 build
# under Wine (with Xvfb for the windows), and the win32 build under 32-bit Wine in an emulated
# i386 environment (scripts/win32-env.sh, made beside the builds). Then the release packages are
# made, unpacked and checked, and each libFuzzer target runs for a short while (45 s, the cache
# variable TOOLKIT_FUZZ_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages-only
# The 32-bit Wine environment is made (or found in its cache) while the builds run.
mkdir -p build
scripts/win32-env.sh make >build/win32-env.log 2>&1 &
win32_env=$!
scripts/build.sh native sanitize native32 win64 win32 fuzz
status=0
for preset in native sanitize native32; do
    echo "== test $preset"
    ctest --preset "$preset" || status=1
done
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
echo "== test win32 (32-bit Wine under qemu-i386, Xvfb)"
if wait "$win32_env"; then
    scripts/win32-test.sh || status=1
else
    echo "win32: no 32-bit Wine environment: $(grep '^win32-env:' build/win32-env.log | tail -n1)"
    status=1
fi
echo "== packages"
{ scripts/package.sh --no-build && scripts/check-packages.sh; } || status=1
echo "== fuzz (each target for the seconds in TOOLKIT_FUZZ_SECONDS, 45 by default)"
ctest --preset fuzz || status=1
if [ "$status" -eq 0 ]; then echo "all tests passed"; else echo "some tests failed"; fi
exit "$status"
