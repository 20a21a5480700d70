#!/usr/bin/env bash
# Fetches the VapourSynth core the bridge is built and tested against (release 81, API 4) as the
# two wheels on PyPI, and unpacks each into build/vapoursynth/<system>/: the headers the bridge
# includes, the core library the tests load, and the core's own filter libraries. Nothing is
# installed into Python; the wheels are only unpacked. Does nothing when both are there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=build/vapoursynth
version=81
declare -A platforms=([linux]=manylinux_2_28_x86_64 [win64]=win_amd64)
for system in linux win64; do
    dir="$root/$system"
    [ -f "$dir/.complete-$version" ] && continue
    download=$(mktemp -d)
    python3 -m pip download -q --disable-pip-version-check --no-deps --only-binary=:all: \
        --python-version 3.12 --platform "${platforms[$system]}" -d "$download" \
        "vapoursynth==$version"
    rm -rf "$dir"
    mkdir -p "$dir"
    unzip -q "$download"/vapoursynth-"$version"-*.whl 'vapoursynth/*' -d "$dir"
    rm -rf "$download"
    touch "$dir/.complete-$version"
    echo "VapourSynth R$version ($system) unpacked into $dir"
done
