#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program: the Ratewise calculator under
# Wine when it is part of the tree, otherwise a short demo that runs the dynamic noise reduction
# plug-in over generated frames through our filter host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -f calculator/app/CMakeLists.txt ]; then
    scripts/build.sh native win64 >/dev/null
    exec scripts/start-ratewise.sh
fi
scripts/build.sh native >/dev/null
bin=build/native/bin
out=build/demo
mkdir -p "$out"
"$bin/filterhost" gen --size 320x240 --frames 25 "$out/noisy.raw"
"$bin/filterhost" run "$bin/Stillo.vdf" --size 320x240 "$out/noisy.raw" "$out/denoised.raw"
"$bin/filterhost" gen --size 320x240 "$out/noisy.bmp"
"$bin/filterhost" run "$bin/Stillo.vdf" "$out/noisy.bmp" "$out/denoised.bmp"
"$bin/filterhost" info "$bin/Stillo.vdf"
echo
echo "Filtered 25 frames of 320x240 with Stillo:"
echo "  input   $out/noisy.raw  (raw BGRA; first frame also as $out/noisy.bmp)"
echo "  output  $out/denoised.raw  (first frame also as $out/denoised.bmp)"
