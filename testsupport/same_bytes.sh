#!/bin/sh
# Runs the same generated frames through the native filter host with the native plug-in and
# through the Windows filter host (under Wine) with the Windows plug-in; the bytes must match.
# usage: same_bytes.sh NATIVE_BIN WIN_BIN WINE_RUNNER PLUGIN WxH FRAMES CONFIG MMX_FLAG FILTER
set -eu
native_bin=$1 win_bin=$2 wine_run=$3 plugin=$4 size=$5 frames=$6 config=$7 mmx=$8 filter=${9:-}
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
"$native_bin/filterhost" run "$native_bin/$plugin" "$@" "$work/in.raw" "$work/native.raw" 2>/dev/null
# Wine sees the build folder as the current folder, so its file names stay short and plain.
cp "$work/in.raw" "$win_bin/same_bytes_in_$$.raw"
(cd "$win_bin" && "$wine_run" filterhost.exe run "$plugin" "$@" "same_bytes_in_$$.raw" \
    "same_bytes_out_$$.raw" 2>/dev/null) || { rm -f "$win_bin/same_bytes_in_$$.raw"; exit 1; }
mv "$win_bin/same_bytes_out_$$.raw" "$work/win64.raw"
rm -f "$win_bin/same_bytes_in_$$.raw"
if cmp -s "$work/native.raw" "$work/win64.raw"; then
    echo "same bytes: $plugin $size $config $mmx"
else
    echo "different bytes: $plugin $size $config $mmx" >&2
    cmp "$work/native.raw" "$work/win64.raw" | head -1 >&2
    exit 1
fi
