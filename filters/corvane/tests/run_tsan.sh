#!/bin/sh
# Builds the denoiser and its pipeline tests with ThreadSanitizer in a build folder of their own
# (build/corvane-tsan) and runs them: the handshake of runProc and the worker, the start and end
# of runs and the CPU device's task pool must show no data race.
# usage: filters/corvane/tests/run_tsan.sh   (from the worktree root)
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build="$root/build/corvane-tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_GPU=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target corvane corvane_plugin_test corvane_kernels_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export TOOLKIT_THREADS=3
cd "$build/bin"
./corvane_plugin_test --gtest_brief=1
./corvane_kernels_test --gtest_brief=1 --gtest_filter='*Fast*:*Fields*'
echo "ThreadSanitizer: no data race in the denoiser's pipeline tests"
