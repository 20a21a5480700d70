#!/bin/sh
# Runs the same generated frames through the native filter host with the native plug-in and
# through the filter host of another build (Windows under Wine, 32-bit Linux under qemu) with
# that build's plug-in, with separate buffers and in place; the bytes must match. Named settings
# (NAME=VALUE, given to --set in order) follow the filter name, for filters with no script call.
# usage: same_bytes.sh NATIVE_BIN OTHER_BIN RUNNER HOST_PROGRAM PLUGIN WxH FRAMES CONFIG MMX_FLAG
#                      FILTER [NAME=VALUE]...
# HOST_PROGRAM is the other build's filterhost file name (filterhost.exe, filterhost).
set -eu
native_bin=$1 other_bin=$2 runner=$3 host=$4 plugin=$5 size=$6 frames=$7 config=$8 mmx=$9
filter=${10:-}
shift 9
[ $# -gt 0 ] && shift
settings="$*"
if [ ! -x "$native_bin/filterhost" ] || [ ! -f "$native_bin/$plugin" ]; then
    echo "native build missing in $native_bin (build the native preset first)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_bin/filterhost" gen --size "$size" --frames "$frames" --seed 7 "$work/in.raw"
set -- --size "$size"
[ -n "$config" ] && set -- "$@" --config "$config"
[ -n "$mmx" ] && set -- "$@" "$mmx"
[ -n "$filter" ] && set -- "$@" --filter "$filter"
for setting in $settings; do set -- "$@" --set "$setting"; done
"$native_bin/filterhost" run "$native_bin/$plugin" "$@" "$work/in.raw" "$work/native.raw" 2>/dev/null
# The other program runs in its build folder, so (under Wine) its file names stay short and plain;
# it runs with separate buffers and in place, and both must give the native bytes.
cp "$work/in.raw" "$other_bin/same_bytes_in_$$.raw"
trap 'rm -rf "$work" "$other_bin/same_bytes_in_$$.raw" "$other_bin/same_bytes_out_$$.raw"' EXIT
for mode in "" --in-place; do
    (cd "$other_bin" && "$runner" "$host" run "$plugin" "$@" ${mode:+"$mode"} \
        "same_bytes_in_$$.raw" "same_bytes_out_$$.raw" 2>/dev/null) || exit 1
    mv "$other_bin/same_bytes_out_$$.raw" "$work/other.raw"
    if cmp -s "$work/native.raw" "$work/other.raw"; then
        echo "same bytes: $plugin $size $config $mmx $settings ${mode:-separate buffers}"
    else
        echo "different bytes: $plugin $size $config $mmx $settings ${mode:-separate buffers}" >&2
        cmp "$work/native.raw" "$work/other.raw" | head -1 >&2
        exit 1
    fi
done
