#!/bin/sh
# Runs the noise filter with the given kinds through the bench program of the native build and
# of the Windows build (under Wine); the frames they return must be identical.
# usage: same_bytes_kinds.sh NATIVE_BIN WIN_BIN WINE_RUNNER WxH FRAMES KIND_OPTIONS...
set -eu
native_bin=$1 win_bin=$2 wine_run=$3 size=$4 frames=$5
shift 5
if [ ! -x "$native_bin/granulo_bench" ] || [ ! -f "$native_bin/Granulo.vdf" ]; then
    echo "native build missing in $native_bin (build the native preset first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_bin/granulo_bench" "$native_bin/Granulo.vdf" --size "$size" --frames "$frames" "$@" \
    --out "$work/native.raw" >/dev/null
out="same_bytes_granulo_$$.raw"
(cd "$win_bin" && "$wine_run" granulo_bench.exe Granulo.vdf --size "$size" --frames "$frames" "$@" \
    --out "$out" >/dev/null 2>&1) || { rm -f "$win_bin/$out"; exit 1; }
mv "$win_bin/$out" "$work/win64.raw"
if cmp -s "$work/native.raw" "$work/win64.raw"; then
    echo "same bytes: Granulo $size $*"
else
    echo "different bytes: Granulo $size $*" >&2
    cmp "$work/native.raw" "$work/win64.raw" | head -1 >&2
    exit 1
fi
