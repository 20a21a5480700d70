#!/usr/bin/env bash
# Starts the calculator (win64 build) under Wine with the build's own prefix. Without a display it
# runs on a virtual one (Xvfb) until the window is closed or RATEWISE_SECONDS (default 20) pass,
# then closes it the way a user would, through its window's close request.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/win64/bin/Ratewise.exe
[ -f "$exe" ] || { echo "start-ratewise: $exe is not built (cmake --build --preset win64)" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
    exec build/win64/wine-run.sh "$exe"
fi
seconds=${RATEWISE_SECONDS:-20}
echo "No display: starting Ratewise on a virtual display for $seconds s."
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    build/win64/wine-run.sh "$1" & pid=$!
    for _ in $(seq "$2"); do sleep 1; kill -0 "$pid" 2>/dev/null || break; done
    if kill -0 "$pid" 2>/dev/null; then
        WINEPREFIX="$PWD/build/win64/wineprefix" WINEDEBUG=-all wine taskkill /IM Ratewise.exe >/dev/null 2>&1 || true
        wait "$pid" || true
    fi
    echo "Ratewise ran and closed."' _ "$exe" "$seconds"
