#!/usr/bin/env bash
# Checks the release packages in dist/ (scripts/package.sh): each unpacks into an empty folder
# with exactly the files it should hold; every Windows binary is built for its processor, carries
# a version resource, and each plug-in exports the module functions the host looks up; the Linux
# tools run; and the win64 and win32 programs run under 64- and 32-bit Wine: the calculator
# starts, shows its window and closes cleanly (the program test run on the unpacked file), and
# filterhost.exe lists every plug-in of the package with the same filters as the Linux build. The
# VapourSynth bridge of the Linux and win64 packages loads from the unpacked folder into the real
# core and runs a frame through every plug-in (vdfbridge-check, natively and under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/release-info.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_files LABEL DIR FILE...: DIR holds exactly these files.
expect_files() {
    local label=$1 dir=$2
    shift 2
    local want have
    want=$(printf '%s\n' "$@" | LC_ALL=C sort)
    have=$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    [ "$want" = "$have" ] || fail "the $label package holds other files than expected (< missing, > extra):"$'\n'"$(diff <(echo "$want") <(echo "$have") || true)"
}

# plugin_files FOLDER: the plug-ins and the help file a package holds in FOLDER.
plugin_files() {
    local files=("${plugins[@]/#/$1/}")
    printf '%s\n' "${files[@]/%/.vdf}" "$1/Fringel.txt"
}

for arch in win64 win32; do
    name="video-toolkit-$version-$arch"
    zip="dist/$name.zip"
    [ -f "$zip" ] || { fail "$zip is missing"; continue; }
    mkdir "$work/$arch"
    unzip -q "$zip" -d "$work/$arch"
    dir="$work/$arch/$name"
    folder=$(plugin_folder "$arch")
    mapfile -t files < <(plugin_files "$folder")
    bridge=$(bridge_file "$arch")
    [ -z "$bridge" ] || files+=("$folder/$bridge")
    expect_files "$arch" "$dir" Ratewise.exe ratewise-cli.exe filterhost.exe README.txt "${files[@]}"
    grep -q "Copy the \"$folder\" folder" "$dir/README.txt" ||
        fail "$arch: README.txt does not say where the plug-ins go"
    format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump exports=(VirtualdubFilterModuleInit2 VirtualdubFilterModuleDeinit)
    if [ "$arch" = win32 ]; then
        format=pei-i386 objdump=i686-w64-mingw32-objdump
        exports+=(_VirtualdubFilterModuleInit2 _VirtualdubFilterModuleDeinit)
    fi
    for f in "$dir"/*.exe "$dir/$folder"/*.vdf "$dir/$folder"/*.dll; do
        [ -f "$f" ] || continue
        "$objdump" -f "$f" | grep -q "file format $format" || fail "$arch: $(basename "$f") is not $format"
        # The version block's key, in UTF-16.
        LC_ALL=C grep -qaP 'V\x00S\x00_\x00V\x00E\x00R\x00S\x00I\x00O\x00N\x00_\x00I\x00N\x00F\x00O\x00' "$f" ||
            fail "$arch: $(basename "$f") has no version resource"
    done
    for p in "${plugins[@]}"; do
        [ -f "$dir/$folder/$p.vdf" ] || continue
        table=$("$objdump" -p "$dir/$folder/$p.vdf" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
        for e in "${exports[@]}"; do
            grep -qE "\] $e\$" <<<"$table" || fail "$arch: $p.vdf does not export $e"
        done
    done
done

# Both Windows packages' plug-in folders copied into one empty host folder: each width's files
# land in a folder of their own, nothing is overwritten, and plugins\ stays empty.
host="$work/host"
mkdir "$host"
for arch in win64 win32; do
    src="$work/$arch/video-toolkit-$version-$arch/$(plugin_folder "$arch")"
    [ -d "$src" ] || continue
    [ -e "$host/$(basename "$src")" ] && fail "$arch: $(basename "$src") is already in the host folder"
    cp -rn "$src" "$host/"
done
for arch in win64 win32; do
    folder=$(plugin_folder "$arch") format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump
    [ "$arch" = win32 ] && format=pei-i386 objdump=i686-w64-mingw32-objdump
    mapfile -t files < <(plugin_files "$folder")
    for f in "${files[@]}"; do
        cmp -s "$host/$f" "$work/$arch/video-toolkit-$version-$arch/$f" ||
            fail "host folder: $f is not the $arch package's file"
    done
    for f in "$host/$folder"/*.vdf; do
        "$objdump" -f "$f" | grep -q "file format $format" || fail "host folder: $f is not $format"
    done
done
[ -e "$host/plugins" ] && fail "host folder: a package wrote into plugins\\"
[ "$(find "$host" -type f | wc -l)" -eq $((2 * (${#plugins[@]} + 1) + 1)) ] ||
    fail "host folder: $(find "$host" -type f | wc -l) files instead of $((2 * (${#plugins[@]} + 1) + 1))"

# Linux: the tools run and every plug-in loads.
name="video-toolkit-$version-linux-x86_64"
tarball="dist/$name.tar.gz"
declare -A linux_filters
if [ -f "$tarball" ]; then
    mkdir "$work/linux"
    tar -xzf "$tarball" -C "$work/linux"
    dir="$work/linux/$name"
    mapfile -t files < <(plugin_files plugins)
    expect_files linux "$dir" bin/filterhost bin/ratewise-cli README.txt "${files[@]}" plugins/vdfbridge.so
    # The bridge in the real core, from the unpacked folder: every plug-in's function runs a frame.
    out=$(build/native/bin/vdfbridge-check build/vapoursynth/linux/vapoursynth/libvapoursynth.so.4 \
        "$dir/plugins/vdfbridge.so" 2>&1) && [ "$(grep -c '^vdf\.' <<<"$out")" -eq $((${#plugins[@]} + 1)) ] ||
        fail "linux: vdfbridge-check: $out"
    for p in "${plugins[@]}"; do
        if out=$("$dir/bin/filterhost" info "$dir/plugins/$p.vdf" 2>&1) && grep -q '^filter "' <<<"$out"; then
            linux_filters[$p]=$(grep '^filter "' <<<"$out")
        else
            fail "linux: filterhost info $p.vdf: $out"
        fi
    done
    out=$("$dir/bin/ratewise-cli" --size 700 --duration 1:30:0 --audio-bitrate 128 --bitrate-only 2>&1) &&
        [ "$out" = 934 ] || fail "linux: ratewise-cli gave '$out' instead of 934"
else
    fail "$tarball is missing"
fi

# win64 under Wine, on a virtual display.
dir="$work/win64/video-toolkit-$version-win64"
if [ -d "$dir" ]; then
    prefix="$PWD/build/win64/wineprefix"
    cmake/wine-prefix.sh "$prefix"
    program_test="$PWD/build/win64/bin/ratewise_program_test.exe"
    [ -f "$program_test" ] || fail "$program_test is not built (cmake --build --preset win64)"
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        dir=$1 program_test=$2
        shift 2
        wineserver -p
        wine cmd /c exit >/dev/null 2>&1
        status=0
        (cd "$dir" && for p in "$@"; do
            echo "== $p"
            wine filterhost.exe info "plugins64\\$p.vdf" 2>&1 | tr -d "\r" || echo "exit status $?"
        done) >"$dir/../info.txt"
        check=$(winepath -w "$PWD/build/win64/bin/vdfbridge-check.exe")
        wine "$check" "$(winepath -w "$PWD/build/vapoursynth/win64/vapoursynth/libvapoursynth.dll")" \
            "$(winepath -w "$dir/plugins64/vdfbridge.dll")" >"$dir/../bridge.txt" 2>&1 ||
            echo "exit status $?" >>"$dir/../bridge.txt"
        if [ -f "$program_test" ]; then
            RATEWISE_PROGRAM=$(winepath -w "$dir/Ratewise.exe") wine "$program_test" --gtest_brief=1 || status=1
        fi
        wineserver -k
        exit $status' _ "$dir" "$program_test" "${plugins[@]}" || fail "win64: the calculator did not start and close cleanly"
    for p in "${plugins[@]}"; do
        got=$(sed -n "/^== $p\$/,/^== /p" "$work/win64/info.txt" | grep '^filter "' || true)
        [ -n "$got" ] && [ "$got" = "${linux_filters[$p]:-}" ] ||
            fail "win64: filterhost.exe info $p.vdf listed '$got' (Linux build: '${linux_filters[$p]:-}')"
    done
fi

if [ -d "$dir" ]; then
    out=$(tr -d '\r' <"$work/win64/bridge.txt")
    [ "$(grep -c '^vdf\.' <<<"$out")" -eq $((${#plugins[@]} + 1)) ] && ! grep -q "exit status" <<<"$out" ||
        fail "win64: vdfbridge-check.exe: $out"
fi

# win32 under 32-bit Wine in the emulated i386 environment (scripts/win32-env.sh), through the
# win32 build's own wrapper: the calculator starts and closes, ratewise-cli.exe answers, and
# filterhost.exe lists every plug-in of plugins32\ as the Linux build does.
dir="$work/win32/video-toolkit-$version-win32"
if [ -d "$dir" ]; then
    program_test="$PWD/build/win32/bin/ratewise_program_test.exe"
    [ -f "$program_test" ] || fail "$program_test is not built (cmake --build --preset win32)"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        dir=$1 program_test=$2 run=$PWD/build/win32/wine-run.sh
        shift 2
        cd "$dir"
        status=0
        for p in "$@"; do
            echo "== $p"
            "$run" filterhost.exe info "plugins32\\$p.vdf" 2>&1 | tr -d "\r" || echo "exit status $?"
        done >../info.txt
        "$run" ratewise-cli.exe --size 700 --duration 1:30:0 --audio-bitrate 128 --bitrate-only \
            2>&1 | tr -d "\r" >../cli.txt
        if [ -f "$program_test" ]; then
            RATEWISE_PROGRAM="Z:$(tr / "\134" <<<"$dir/Ratewise.exe")" \
                "$run" "$program_test" --gtest_brief=1 || status=1
        fi
        "$OLDPWD/scripts/win32-env.sh" stop "$OLDPWD/build/win32/wine32.ns"
        exit $status' _ "$dir" "$program_test" "${plugins[@]}" ||
        fail "win32: the calculator did not start and close cleanly"
    [ "$(cat "$work/win32/cli.txt")" = 934 ] ||
        fail "win32: ratewise-cli.exe gave '$(cat "$work/win32/cli.txt")' instead of 934"
    for p in "${plugins[@]}"; do
        got=$(sed -n "/^== $p\$/,/^== /p" "$work/win32/info.txt" | grep '^filter "' || true)
        [ -n "$got" ] && [ "$got" = "${linux_filters[$p]:-}" ] ||
            fail "win32: filterhost.exe info $p.vdf listed '$got' (Linux build: '${linux_filters[$p]:-}')"
    done
fi

if ((failures)); then
    echo "packages: $failures problem(s)"
    exit 1
fi
echo "packages: complete, and the win64 and win32 programs run"
