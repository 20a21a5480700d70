#!/bin/sh
# Runs the same generated frames through the native and the Windows plug-in with a preset
# chosen in the record (the filter has no script call); the bytes must match.
# usage: preset_same_bytes.sh NATIVE_BIN WIN_BIN WINE_RUNNER PRESET WxH FRAMES
set -eu
native_bin=$1 win_bin=$2 wine_run=$3 preset=$4 size=$5 frames=$6
if [ ! -x "$native_bin/keenor_preset_tool" ] || [ ! -f "$native_bin/Keenor.vdf" ]; then
    echo "native build missing in $native_bin (build the native preset first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_bin/filterhost" gen --size "$size" --frames "$frames" --seed 7 "$work/in.raw"
"$native_bin/keenor_preset_tool" run "$native_bin/Keenor.vdf" --preset "$preset" --size "$size" \
    "$work/in.raw" "$work/native.raw"
in_name="keenor_same_in_$$.raw" out_name="keenor_same_out_$$.raw"
cp "$work/in.raw" "$win_bin/$in_name"
(cd "$win_bin" && "$wine_run" keenor_preset_tool.exe run Keenor.vdf --preset "$preset" \
    --size "$size" "$in_name" "$out_name" 2>/dev/null) || { rm -f "$win_bin/$in_name"; exit 1; }
mv "$win_bin/$out_name" "$work/win64.raw"
rm -f "$win_bin/$in_name"
if cmp -s "$work/native.raw" "$work/win64.raw"; then
    echo "same bytes: Keenor preset $preset $size"
else
    echo "different bytes: Keenor preset $preset $size" >&2
    exit 1
fi
