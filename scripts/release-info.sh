# What a release is made of; sourced from the repository root by package.sh and
# check-packages.sh, so both agree on the version and the plug-ins.
# shellcheck shell=bash
version=$(sed -n 's/^project(VideoToolkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
plugins=(Corvane Fringel Granulo Keenor Quietra Stillo ZuZazaz tutorial)

# plugin_folder PRESET: where a package puts its plug-ins. The host program loads plug-ins from
# plugins\ beside it and also from plugins64\ (64-bit build) or plugins32\ (32-bit build), so
# each Windows package uses the folder only its own width reads.
plugin_folder() {
    case "$1" in
    win64) echo plugins64 ;;
    win32) echo plugins32 ;;
    *) echo plugins ;;
    esac
}
other_width() { if [ "$1" = win64 ]; then echo win32; else echo win64; fi; }

# bridge_file PRESET: the VapourSynth bridge a package carries beside its plug-ins (none in
# win32: there is no 32-bit core to test it with).
bridge_file() {
    case "$1" in
    native) echo vdfbridge.so ;;
    win64) echo vdfbridge.dll ;;
    *) echo "" ;;
    esac
}
