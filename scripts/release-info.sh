# What a release is made of; sourced from the repository root by package.sh and
# check-packages.sh, so both agree on the version and the plug-ins.
# shellcheck shell=bash
version=$(sed -n 's/^project(VideoToolkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
plugins=(Corvane Fringel Granulo Keenor Quietra Stillo ZuZazaz tutorial)
