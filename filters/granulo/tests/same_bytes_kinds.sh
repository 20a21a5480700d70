#!/bin/sh
# Runs the noise filter with the given kinds through the bench program of the native build and
# of another build (Windows under Wine, 32-bit Linux under qemu); the frames they return must be
# identical.
# usage: same_bytes_kinds.sh NATIVE_BIN OTHER_BIN RUNNER BENCH_PROGRAM WxH FRAMES KIND_OPTIONS...
# BENCH_PROGRAM is the other build's granulo_bench file name.
set -eu
native_bin=$1 other_bin=$2 runner=$3 bench=$4 size=$5 frames=$6
shift 6
if [ ! -x "$native_bin/granulo_bench" ] || [ ! -f "$native_bin/Granulo.vdf" ]; then
    echo "native build missing in $native_bin (build the native preset first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_bin/granulo_bench" "$native_bin/Granulo.vdf" --size "$size" --frames "$frames" "$@" \
    --out "$work/native.raw" >/dev/null
out="same_bytes_granulo_$$.raw"
(cd "$other_bin" && "$runner" "$bench" Granulo.vdf --size "$size" --frames "$frames" "$@" \
    --out "$out" >/dev/null 2>&1) || { rm -f "$other_bin/$out"; exit 1; }
mv "$other_bin/$out" "$work/other.raw"
if cmp -s "$work/native.raw" "$work/other.raw"; then
    echo "same bytes: Granulo $size $*"
else
    echo "different bytes: Granulo $size $*" >&2
    cmp "$work/native.raw" "$work/other.raw" | head -1 >&2
    exit 1
fi
