#!/bin/sh
# Builds every plug-in that works on several threads, with their plug-in tests and the worker
# pool's own test, under ThreadSanitizer in a build folder of their own (build/tsan), and runs
# them with more threads than the machine has processors: the pool's handshakes, each filter's
# bands of rows, the denoiser's worker and the start and end of runs must show no data race.
# usage: scripts/run_tsan.sh   (from anywhere in the worktree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_GPU=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j2 --target worker_pool_test corvane corvane_plugin_test \
    corvane_kernels_test tutorial tutorial_plugin_test granulo granulo_plugin_test granulo_fast_test \
    keenor keenor_plugin_test keenor_algorithm_test \
    deblock deblock_plugin_test deblock_algorithm_test
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export TOOLKIT_THREADS=3
cd "$build/bin"
./worker_pool_test --gtest_brief=1
./corvane_plugin_test --gtest_brief=1
./corvane_kernels_test --gtest_brief=1 --gtest_filter='*Fast*:*Fields*'
./tutorial_plugin_test --gtest_brief=1
./granulo_plugin_test --gtest_brief=1
./granulo_fast_test --gtest_brief=1
./keenor_plugin_test --gtest_brief=1
./keenor_algorithm_test --gtest_brief=1 --gtest_filter='KeenorBands*'
./deblock_plugin_test --gtest_brief=1
./deblock_algorithm_test --gtest_brief=1 --gtest_filter='DeblockBands.*'
echo "ThreadSanitizer: no data race in the threaded plug-ins' tests"
