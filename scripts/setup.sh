#!/usr/bin/env bash
# Installs whatever the builds and tests need that this Debian 12 machine does not have yet.
# Run as root (or with sudo available). Installs nothing when everything is present. Then makes
# the 32-bit Wine environment (scripts/win32-env.sh, cached) unless --packages-only is given.
set -euo pipefail
packages=(
    build-essential cmake ninja-build git googletest
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
    wine wine64 xvfb xauth
    ffmpeg clang libclang-rt-14-dev zip unzip
    g++-multilib qemu-user debootstrap python3-pip
)
# bench/run also needs (scripts/setup.sh --bench): callgrind, the plotting library and the
# photographs its frames are made from.
[ "${1:-}" = --bench ] && packages+=(valgrind python3-matplotlib plasma-workspace-wallpapers)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# The VapourSynth core for the bridge's build and tests (unpacked into build/).
"$(dirname "$0")"/setup-vapoursynth.sh
[ "${1:-}" = --packages-only ] || "$(dirname "$0")/win32-env.sh" make
