#!/bin/sh
# Runs the noise filter with the given settings through the filter host of the native build and
# of another build (Windows under Wine, 32-bit Linux under qemu) over the same generated frames;
# the frames they return must be identical.
# usage: same_bytes_kinds.sh NATIVE_BIN OTHER_BIN RUNNER HOST_PROGRAM WxH FRAMES NAME=VALUE...
# HOST_PROGRAM is the other build's filterhost file name.
set -eu
native_bin=$1 other_bin=$2 runner=$3 host=$4 size=$5 frames=$6
shift 6
if [ ! -x "$native_bin/filterhost" ] || [ ! -f "$native_bin/Granulo.vdf" ]; then
    echo "native build missing in $native_bin (build the native preset first)" >&2
    exit 1
fi
settings="$*"
for setting in $settings; do
    set -- "$@" --set "$setting"
    shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_bin/filterhost" gen --size "$size" --frames "$frames" --seed 3 "$work/in.raw"
"$native_bin/filterhost" run "$native_bin/Granulo.vdf" "$@" --size "$size" "$work/in.raw" \
    "$work/native.raw" 2>/dev/null
# The other program runs in its build folder, so (under Wine) its file names stay short and plain.
in="same_bytes_granulo_in_$$.raw" out="same_bytes_granulo_$$.raw"
cp "$work/in.raw" "$other_bin/$in"
(cd "$other_bin" && "$runner" "$host" run Granulo.vdf "$@" --size "$size" "$in" "$out" \
    >/dev/null 2>&1) || { rm -f "$other_bin/$in" "$other_bin/$out"; exit 1; }
rm -f "$other_bin/$in"
mv "$other_bin/$out" "$work/other.raw"
if cmp -s "$work/native.raw" "$work/other.raw"; then
    echo "same bytes: Granulo $size $settings"
else
    echo "different bytes: Granulo $size $settings" >&2
    cmp "$work/native.raw" "$work/other.raw" | head -1 >&2
    exit 1
fi
