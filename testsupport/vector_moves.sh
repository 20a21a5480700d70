#!/bin/sh
# Checks the built Windows binaries for aligned 32- and 64-byte vector moves to or from memory.
# Windows guarantees a 16-byte aligned stack on x64 (4 bytes on x86), and mingw-w64 GCC may put
# 32- and 64-byte vector values in stack slots that are not aligned to their size, then move them
# with aligned instructions: a fault on every second call or so. The build has the assembler
# write every such move in its unaligned form, so none may remain, through the stack or frame
# pointer or any other register. Also checks that each named plug-in carries the wide forms at
# all (the scan would prove nothing otherwise).
# usage: vector_moves.sh OBJDUMP BIN_DIR [FILE:REGISTERS ...]   e.g. ZuZazaz.vdf:ymm,zmm
set -eu
objdump=$1 bin=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
scanned=0
for file in "$bin"/*.vdf "$bin"/*.exe; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    "$objdump" -d --no-show-raw-insn "$file" >"$work/$name.s"
    scanned=$((scanned + 1))
    if grep -E '\svmov(aps|apd|dqa|dqa32|dqa64)\s.*%[yz]mm.*\(|\svmov(aps|apd|dqa|dqa32|dqa64)\s.*\(.*%[yz]mm' \
        "$work/$name.s" >"$work/$name.bad"; then
        echo "$name: aligned 32/64-byte vector moves to or from memory:" >&2
        head -5 "$work/$name.bad" >&2
        status=1
    fi
done
if [ "$scanned" -eq 0 ]; then
    echo "no .vdf or .exe in $bin" >&2
    exit 1
fi
for want in "$@"; do
    name=${want%%:*}
    if [ ! -f "$work/$name.s" ]; then
        echo "$name: not built" >&2
        status=1
        continue
    fi
    for reg in $(echo "${want#*:}" | tr ',' ' '); do
        if ! grep -q "%$reg" "$work/$name.s"; then
            echo "$name: carries no $reg code" >&2
            status=1
        fi
    done
done
[ "$status" -eq 0 ] && echo "$scanned binaries: no aligned wide vector moves to or from memory"
exit "$status"
