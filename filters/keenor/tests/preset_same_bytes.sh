#!/bin/sh
# Runs the same generated frames through the native plug-in and that of another build (Windows
# under Wine, 32-bit Linux under qemu) with a preset chosen in the record (the filter has no
# script call); the bytes must match.
# usage: preset_same_bytes.sh NATIVE_BIN OTHER_BIN RUNNER TOOL_PROGRAM PRESET WxH FRAMES
# TOOL_PROGRAM is the other build's keenor_preset_tool file name.
set -eu
native_bin=$1 other_bin=$2 runner=$3 tool=$4 preset=$5 size=$6 frames=$7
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
cp "$work/in.raw" "$other_bin/$in_name"
(cd "$other_bin" && "$runner" "$tool" run Keenor.vdf --preset "$preset" \
    --size "$size" "$in_name" "$out_name" 2>/dev/null) || { rm -f "$other_bin/$in_name"; exit 1; }
mv "$other_bin/$out_name" "$work/other.raw"
rm -f "$other_bin/$in_name"
if cmp -s "$work/native.raw" "$work/other.raw"; then
    echo "same bytes: Keenor preset $preset $size"
else
    echo "different bytes: Keenor preset $preset $size" >&2
    exit 1
fi
