#!/usr/bin/env bash
# filterhost through its process boundary: every bad input gets one line on standard error, a
# non-zero exit and no output file; good runs give whole frames.
set -u
host=$1 bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# expect_error CODE TEXT ARGS...: exit CODE, TEXT in the error line (the last on stderr; a run
# that fails mid-stream has already said its output size), no output left.
expect_error() {
    local code=$1 text=$2
    shift 2
    rm -f "$work/out.raw" "$work/out.raw.part"
    "$host" "$@" 2>"$work/err" >"$work/stdout"
    local got=$?
    local first
    first=$(grep '^filterhost: ' "$work/err" | tail -n 1)
    if [ "$got" -ne "$code" ]; then fail "$* -> exit $got, wanted $code ($first)"
    elif [[ "$first" != *"$text"* ]]; then fail "$* -> '$first', wanted '$text'"
    elif [ -e "$work/out.raw" ] || [ -e "$work/out.raw.part" ]; then fail "$* left an output file"
    else passed=$((passed + 1)); fi
}

fixture=$bin/HostFixture.vdf
"$host" gen --size 4x3 --frames 2 "$work/in.raw" || fail "gen"
head -c 17 "$work/in.raw" >"$work/short.raw"
echo "not a plug-in" >"$work/text.vdf"

expect_error 2 "no command given"
expect_error 2 "unknown command" frobnicate
expect_error 2 "unknown option" run "$fixture" --size 4x3 --fast "$work/in.raw" "$work/out.raw"
expect_error 2 "--size width" run "$fixture" --size 0x3 "$work/in.raw" "$work/out.raw"
expect_error 2 "--size height" run "$fixture" --size 4x99999999 "$work/in.raw" "$work/out.raw"
expect_error 2 "--size takes" run "$fixture" --size 4 "$work/in.raw" "$work/out.raw"
expect_error 2 "takes 2 file names" run "$fixture" --size 4x3 "$work/in.raw"
# Frames of more bytes than any host frame holds; in 32-bit builds their byte counts would wrap.
expect_error 1 "65536x65536 is too large" gen --size 65536x65536 "$work/out.raw"
expect_error 1 "65536x8192 is too large" gen --size 65536x8192 "$work/out.raw"
expect_error 1 "65536x65536 is too large" bench --copy --size 65536x65536 --frames 1
expect_error 1 "65536x65536 is too large" bench "$fixture" --size 65536x65536 --frames 1
expect_error 1 "cannot load plug-in" run "$work/missing.vdf" --size 4x3 "$work/in.raw" "$work/out.raw"
expect_error 1 "cannot load plug-in" run "$work/text.vdf" --size 4x3 "$work/in.raw" "$work/out.raw"
expect_error 1 "is not a filter plug-in" run "$bin/NoExports.vdf" --size 4x3 "$work/in.raw" "$work/out.raw"
expect_error 1 "no filter named" run "$fixture" --filter nope --size 4x3 "$work/in.raw" "$work/out.raw"
expect_error 1 "not a whole number" run "$fixture" --size 4x3 "$work/short.raw" "$work/out.raw"
expect_error 1 "ends inside a frame" run "$fixture" --size 4x3 - "$work/out.raw" <"$work/short.raw"
expect_error 1 "cannot read script line" run "$fixture" --size 4x3 --config "Config(1," "$work/in.raw" "$work/out.raw"
expect_error 1 "takes 3 integer arguments" run "$fixture" --size 4x3 --config "Config(1)" "$work/in.raw" "$work/out.raw"
expect_error 1 "no script function" run "$fixture" --filter "host fixture two" --size 4x3 --config "Config(1, 2, 3)" "$work/in.raw" "$work/out.raw"
expect_error 1 "startProc returned 1" run "$fixture" --size 4x3 --config "Config(0, 0, 1)" "$work/in.raw" "$work/out.raw"
expect_error 1 "cannot read" run "$fixture" --size 4x3 "$work/nothing.raw" "$work/out.raw"
cp "$work/text.vdf" "$work/text.bmp"
expect_error 1 "not an uncompressed" run "$fixture" "$work/text.bmp" "$work/out.raw"
expect_error 1 "holds one frame" run "$fixture" --size 4x3 "$work/in.raw" "$work/out.bmp"

# Good runs: a file, a pipe and a .bmp image give the same frames.
if "$host" run "$fixture" --size 4x3 --config "Config(0, 1, 0)" "$work/in.raw" "$work/out.raw" 2>"$work/err" \
    && [ "$(cat "$work/err")" = "output 8x3" ] && [ "$(stat -c %s "$work/out.raw")" -eq $((8 * 3 * 4 * 2)) ]; then
    passed=$((passed + 1))
else fail "widening run: $(cat "$work/err")"; fi
"$host" run "$fixture" --size 4x3 --config "Config(0, 1, 0)" - - <"$work/in.raw" >"$work/pipe.raw" 2>/dev/null
if cmp -s "$work/out.raw" "$work/pipe.raw"; then passed=$((passed + 1)); else fail "pipe output differs"; fi
"$host" gen --size 5x2 "$work/one.bmp" && "$host" gen --size 5x2 "$work/one.raw"
"$host" run "$fixture" "$work/one.bmp" "$work/from_bmp.raw" 2>/dev/null
"$host" run "$fixture" --size 5x2 "$work/one.raw" "$work/from_raw.raw" 2>/dev/null
if cmp -s "$work/from_bmp.raw" "$work/from_raw.raw"; then passed=$((passed + 1)); else fail ".bmp input differs from raw"; fi
"$host" run "$fixture" "$work/one.bmp" "$work/two.bmp" 2>/dev/null
"$host" run "$fixture" "$work/two.bmp" "$work/three.raw" 2>/dev/null
"$host" run "$fixture" --size 5x2 --config "Config(2, 0, 0)" "$work/one.raw" "$work/plus2.raw" 2>/dev/null
if cmp -s "$work/three.raw" "$work/plus2.raw"; then passed=$((passed + 1)); else fail ".bmp output round trip"; fi
# The second fixture filter has no paramProc and writes into its source: with separate buffers
# (the default, as in the host program) its output is the stale destination, in place it is black.
two=(run "$fixture" --filter "host fixture two" --size 4x3)
"$host" "${two[@]}" "$work/in.raw" "$work/separate.raw" 2>/dev/null
"$host" "${two[@]}" --in-place "$work/in.raw" "$work/in_place.raw" 2>/dev/null
head -c $((4 * 3 * 4 * 2)) /dev/zero >"$work/black.raw"
if cmp -s "$work/in_place.raw" "$work/black.raw" && ! cmp -s "$work/separate.raw" "$work/black.raw"; then
    passed=$((passed + 1))
else fail "buffer modes of a filter without paramProc"; fi
last=$("$host" bench "$fixture" --size 16x8 --frames 5 | tail -n 1)
if [[ "$last" =~ ^median_ms=[0-9]+\.[0-9]+\ fps=[0-9]+\.[0-9]+$ ]]; then passed=$((passed + 1)); else fail "bench last line: $last"; fi
if "$host" info "$fixture" | grep -q 'script line: Config(1, 0, 0)'; then passed=$((passed + 1)); else fail "info"; fi


# Named settings: a bad name or value is one line naming the names or the range, exit 2.
expect_error 2 'has no setting "nope"; its settings: add, widen, refuse, gain, fail_at' run "$fixture" --size 4x3 --set nope=1 "$work/in.raw" "$work/out.raw"
expect_error 2 "add takes a whole number from -255 to 255, not \"300\"" run "$fixture" --size 4x3 --set add=300 "$work/in.raw" "$work/out.raw"
expect_error 2 "gain takes a number from 0 to 2.5 in steps of 0.25" run "$fixture" --size 4x3 --set gain=0.3 "$work/in.raw" "$work/out.raw"
expect_error 2 "--set takes NAME=VALUE" run "$fixture" --size 4x3 --set add "$work/in.raw" "$work/out.raw"
expect_error 2 "has no named settings" run "$fixture" --filter "host fixture two" --size 4x3 --set add=1 "$work/in.raw" "$work/out.raw"
expect_error 2 "add takes" bench "$fixture" --size 4x3 --set add=x
expect_error 2 "threshold takes a whole number from 0 to 31" run "$fixture" --size 4x3 --then "$bin/Stillo.vdf" --set threshold=32 "$work/in.raw" "$work/out.raw"
if [ "$(grep -c . "$work/err")" -eq 1 ]; then passed=$((passed + 1)); else fail "a bad --set says more than one line"; fi
expect_error 2 "--then needs a plug-in file" run "$fixture" --size 4x3 --then

# --set comes after --config wherever it stands on the line.
"$host" run "$fixture" --size 5x2 --config "Config(2, 0, 0)" "$work/one.raw" "$work/config2.raw" 2>/dev/null
for order in "--config Config(7,0,0) --set add=2" "--set add=2 --config Config(7,0,0)"; do
    # shellcheck disable=SC2086 # the words of $order are separate options
    "$host" run "$fixture" --size 5x2 $order "$work/one.raw" "$work/set2.raw" 2>/dev/null
    if cmp -s "$work/config2.raw" "$work/set2.raw"; then passed=$((passed + 1)); else fail "--set after --config: $order"; fi
done
if "$host" info "$fixture" | grep -q 'settings:    add           -255 to 255 (default 1)  added to every byte'; then
    passed=$((passed + 1))
else fail "info lists the settings"; fi

# A chain gives the bytes of the single runs piped one into the next, with the size a
# paramProc hands on (the adjusted picture twice as wide, then smoothed).
"$host" gen --size 7x5 --frames 4 "$work/clip.raw"
chain=(run "$bin/tutorial.vdf" --set expand=1 --set third=1 --then "$bin/Stillo.vdf" --set threshold=24
       --then "$fixture" --set add=3 --size 7x5)
"$host" "${chain[@]}" "$work/clip.raw" "$work/chain.raw" 2>"$work/err"
"$host" run "$bin/tutorial.vdf" --config "Config(1, 1)" --size 7x5 "$work/clip.raw" - 2>/dev/null \
    | "$host" run "$bin/Stillo.vdf" --set threshold=24 --size 14x5 - - 2>/dev/null \
    | "$host" run "$fixture" --set add=3 --size 14x5 - "$work/piped.raw" 2>/dev/null
if cmp -s "$work/chain.raw" "$work/piped.raw" && [ "$(stat -c %s "$work/chain.raw")" -eq $((14 * 5 * 4 * 4)) ]; then
    passed=$((passed + 1))
else fail "chain differs from piped single runs"; fi
# Standard error is no terminal here: nothing beyond the output size.
if [ "$(cat "$work/err")" = "output 14x5" ]; then passed=$((passed + 1)); else fail "chain said more than its size: $(cat "$work/err")"; fi
bench_out=$("$host" bench "$bin/Stillo.vdf" --then "$fixture" --set widen=1 --size 16x8 --frames 3)
if [[ "$(head -n 1 <<<"$bench_out")" == *'Stillo.vdf "dynamic noise reduction" then '*'"host fixture" 16x8'* ]] \
    && [[ "$(tail -n 1 <<<"$bench_out")" =~ ^median_ms=[0-9.]+\ fps=[0-9.]+$ ]]; then
    passed=$((passed + 1))
else fail "bench of a chain: $bench_out"; fi

# A restart before every frame (endProc, then startProc) gives exactly the bytes of a new
# instance made, configured and started before every frame, for every plug-in (those that carry
# state from frame to frame too), at an odd size with padded rows.
"$host" gen --size 37x23 --frames 3 --seed 5 "$work/three.raw"
for plugin in "$bin"/*.vdf; do
    name=$(basename "$plugin")
    [ "$name" = NoExports.vdf ] && continue
    each=(run "$plugin" --size 37x23 --pitch-pad 12 "$work/three.raw")
    "$host" "${each[@]}" "$work/fresh.raw" --fresh 2>/dev/null
    "$host" "${each[@]}" "$work/restarted.raw" --restart 2>/dev/null
    if [ -s "$work/fresh.raw" ] && cmp -s "$work/fresh.raw" "$work/restarted.raw"; then
        passed=$((passed + 1))
    else fail "run --restart of $name differs from new instances"; fi
done
# bench times the restarts apart from runProc, and reads its frames from a file when given one.
last=$("$host" bench "$bin/Stillo.vdf" --size 37x23 --frames 4 --restart --input "$work/three.raw" | tail -n 1)
if [[ "$last" =~ ^median_ms=[0-9.]+\ fps=[0-9.]+\ restart_ms=[0-9.]+$ ]]; then passed=$((passed + 1)); else fail "bench --restart last line: $last"; fi
expect_error 1 "not a whole number of 4x3 frames" bench "$fixture" --size 4x3 --input "$work/short.raw"
expect_error 1 "cannot read" bench "$fixture" --size 4x3 --input "$work/nothing.raw"
expect_error 2 "unknown option --input" run "$fixture" --size 4x3 --input "$work/in.raw" "$work/in.raw" "$work/out.raw"

# On a terminal the run shows its progress and ends with a summary line.
"$host" gen --size 64x64 --frames 30 "$work/long.raw"
script -qec "'$host' run '$bin/Stillo.vdf' --size 64x64 '$work/long.raw' '$work/long.out'" /dev/null >"$work/tty" 2>&1
lines=$(tr '\r' '\n' <"$work/tty" | sed 's/ *$//' | grep -v '^$')
summary=$(tail -n 1 <<<"$lines")
first=$(grep '^frame' <<<"$lines" | head -n 1)
if [[ "$summary" =~ ^30\ frames\ in\ [0-9]+:[0-9][0-9],\ [0-9.]+\ fps$ ]] \
    && [[ "$first" =~ ^frame\ 1\ of\ 30\ \(3%\),\ [0-9.]+\ fps(,\ [0-9]+:[0-9][0-9]\ left)?$ ]] && cmp -s "$work/long.out" <("$host" run "$bin/Stillo.vdf" --size 64x64 "$work/long.raw" - 2>/dev/null); then
    passed=$((passed + 1))
else fail "progress on a terminal: $(cat -v "$work/tty")"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
