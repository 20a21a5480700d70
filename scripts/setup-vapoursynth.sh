#!/usr/bin/env bash
# Fetches the VapourSynth core the bridge is built and tested against (release 81, API 4) as the
# two wheels on PyPI, and unpacks each into build/vapoursynth/<system>/: the headers the bridge
# includes, the core library the tests load, and the core's own filter libraries. Nothing is
# installed into Python; the wheels are only unpacked. Does nothing when both are there. The
# tests load the core's code into our processes, so a wheel whose SHA-256 is not the one pinned
# here is refused before anything of it is unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=build/vapoursynth
version=81
declare -A platforms=([linux]=manylinux_2_28_x86_64 [win64]=win_amd64)
declare -A sha256=(
    [linux]=2e3429524728889328897945564235440910a032ebbc879620ba3ff900758b52
    [win64]=8de011b9d372ca1593ccbe6ea164c5d093ef44905a69597fa3d8099d38ce381c
)
for system in linux win64; do
    dir="$root/$system"
    [ -f "$dir/.complete-$version" ] && continue
    download=$(mktemp -d)
    python3 -m pip download -q --disable-pip-version-check --no-deps --only-binary=:all: \
        --python-version 3.12 --platform "${platforms[$system]}" -d "$download" \
        "vapoursynth==$version"
    wheel=$(echo "$download"/vapoursynth-"$version"-*.whl)
    if [ "$(sha256sum <"$wheel" | cut -d' ' -f1)" != "${sha256[$system]}" ]; then
        echo "setup-vapoursynth: $(basename "$wheel") is not the pinned R$version wheel (SHA-256 differs)" >&2
        rm -rf "$download"
        exit 1
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    unzip -q "$wheel" 'vapoursynth/*' -d "$dir"
    rm -rf "$download"
    touch "$dir/.complete-$version"
    echo "VapourSynth R$version ($system) unpacked into $dir"
done
