#!/usr/bin/env bash
# Builds the release packages into dist/: a zip for 64-bit and one for 32-bit Windows
# (Ratewise.exe, ratewise-cli.exe, filterhost.exe, README.txt, and the eight plug-ins with
# Fringel.txt in plugins64\ or plugins32\, the folder the host program of that width looks in
# besides plugins\) and a tarball for Linux (bin/filterhost, bin/ratewise-cli, plugins/,
# README.txt). --no-build packages what build/ already holds (the test script uses it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=1
for arg in "$@"; do
    case "$arg" in
    --no-build) build=0 ;;
    *) echo "package: unknown argument $arg (only --no-build)" >&2; exit 2 ;;
    esac
done
if ((build)); then
    scripts/setup.sh
    scripts/build.sh native win64 win32
fi

source scripts/release-info.sh
# Every file carries the time of the last commit, so the same tree gives the same packages.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p dist

# stage PRESET NAME PLATFORM: copies one build's deliverables into $staging/NAME.
stage() {
    local bin="build/$1/bin" dir="$staging/$2" platform=$3 exe=
    local folder
    folder=$(plugin_folder "$1")
    [ "$1" = native ] || exe=.exe
    local programs=("filterhost$exe" "ratewise-cli$exe")
    [ "$1" = native ] || programs+=(Ratewise.exe)
    for f in "${programs[@]}" "${plugins[@]/%/.vdf}" plugins/Fringel.txt; do
        [ -f "$bin/$f" ] || { echo "package: $bin/$f is missing (build the $1 preset)" >&2; exit 1; }
    done
    mkdir -p "$dir/$folder"
    if [ "$1" = native ]; then
        mkdir -p "$dir/bin"
        cp "$bin/filterhost" "$bin/ratewise-cli" "$dir/bin/"
    else
        cp "${programs[@]/#/$bin/}" "$dir/"
    fi
    for p in "${plugins[@]}"; do cp "$bin/$p.vdf" "$dir/$folder/"; done
    local bridge
    bridge=$(bridge_file "$1")
    if [ -n "$bridge" ]; then
        [ -f "$bin/$bridge" ] || { echo "package: $bin/$bridge is missing (build the $1 preset)" >&2; exit 1; }
        cp "$bin/$bridge" "$dir/$folder/"
    fi
    cp "$bin/plugins/Fringel.txt" "$dir/$folder/"
    # Symbols are of no use to users; exports and resources stay.
    local strip=strip
    [ "$1" = win64 ] && strip=x86_64-w64-mingw32-strip
    [ "$1" = win32 ] && strip=i686-w64-mingw32-strip
    find "$dir" -type f ! -name '*.txt' -exec "$strip" --strip-unneeded {} +
    {
        title="Video toolkit $version ($platform)"
        echo "$title"
        printf '%*s\n' "${#title}" '' | tr ' ' '='
        echo
        echo "Ratewise, a bitrate calculator with Russian texts, and eight filter plug-ins for the"
        echo "video host program."
        echo
        if [ "$1" = native ]; then
            cat packaging/linux.txt
        else
            sed -e "s/@FOLDER@/$folder/g" -e "s/@OTHER@/$(plugin_folder "$(other_width "$1")")/g" \
                -e "s/@WIDTH@/${1#win}/g" -e "s/@OTHER_WIDTH@/$(other_width "$1" | sed 's/win//')/g" \
                packaging/windows.txt
        fi
        cat packaging/filters.txt
        if [ -n "$bridge" ]; then
            local example="/opt/video-toolkit/plugins/$bridge"
            [ "$1" = native ] || example="C:\\\\video-toolkit\\\\$folder\\\\$bridge"
            sed -e "s|@BRIDGE@|$bridge|g" -e "s|@FOLDER@|$folder|g" \
                -e "s|@EXAMPLE_PATH@|$example|g" packaging/vapoursynth.txt
        fi
    } >"$dir/README.txt"
    if [ "$1" != native ]; then sed -i 's/$/\r/' "$dir/README.txt"; fi # Notepad's line ends
    find "$dir" -exec touch -h -d "@$stamp" {} +
}

# Each package is written under a temporary name and renamed when complete.
for arch in win64 win32; do
    name="video-toolkit-$version-$arch"
    platform="64-bit Windows"
    [ "$arch" = win32 ] && platform="32-bit Windows"
    stage "$arch" "$name" "$platform"
    rm -f "dist/$name.zip.part"
    (cd "$staging" && find "$name" | LC_ALL=C sort | zip -q -X -@ "$OLDPWD/dist/$name.zip.part")
    mv "dist/$name.zip.part" "dist/$name.zip"
    echo "dist/$name.zip"
done
name="video-toolkit-$version-linux-x86_64"
stage native "$name" "Linux x86-64"
tar -C "$staging" --sort=name --owner=0 --group=0 --numeric-owner -czf "dist/$name.tar.gz.part" "$name"
mv "dist/$name.tar.gz.part" "dist/$name.tar.gz"
echo "dist/$name.tar.gz"
