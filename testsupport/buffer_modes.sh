#!/bin/sh
# Runs the same generated frames through the filter host twice: with separate source and
# destination buffers (as the host program hands them to a filter without paramProc) and with
# one buffer in place. A filter must give the same bytes both ways. Named settings (NAME=VALUE,
# given to --set in order) follow the filter name.
# usage: buffer_modes.sh BIN PLUGIN WxH FRAMES CONFIG MMX_FLAG FILTER [NAME=VALUE]...
set -eu
bin=$1 plugin=$2 size=$3 frames=$4 config=$5 mmx=$6 filter=${7:-}
shift 6
[ $# -gt 0 ] && shift
settings="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/filterhost" gen --size "$size" --frames "$frames" --seed 11 "$work/in.raw"
set -- --size "$size" --pitch-pad 8
[ -n "$config" ] && set -- "$@" --config "$config"
[ -n "$mmx" ] && set -- "$@" "$mmx"
[ -n "$filter" ] && set -- "$@" --filter "$filter"
for setting in $settings; do set -- "$@" --set "$setting"; done
"$bin/filterhost" run "$bin/$plugin" "$@" "$work/in.raw" "$work/separate.raw" 2>/dev/null
"$bin/filterhost" run "$bin/$plugin" "$@" --in-place "$work/in.raw" "$work/in_place.raw" 2>/dev/null
if cmp -s "$work/separate.raw" "$work/in_place.raw"; then
    echo "same bytes in both buffer modes: $plugin $size $config $mmx $settings"
else
    echo "different bytes with separate buffers: $plugin $size $config $mmx $settings" >&2
    cmp "$work/separate.raw" "$work/in_place.raw" | head -1 >&2
    exit 1
fi
