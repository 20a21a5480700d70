#!/bin/sh
# Creates a Wine prefix once (safe when several tests start at the same time).
# Without a window manager Wine waits about 2 s whenever a top-level window is hidden;
# the X11 driver setting Managed=N avoids that.
prefix=$(realpath -m "$1")
[ -f "$prefix/.ready" ] && exit 0
mkdir -p "$prefix" || exit 1
(
    flock 9
    [ -f "$prefix/.ready" ] && exit 0
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.ready"
) 9>"$prefix.lock"
