/*
 * Detects the widest vector level once, while statics initialise; the current level starts there
 * and may be moved anywhere up to it.
 */
#include "deblock_vector_level.h"

#include <atomic>

namespace deblock {

namespace {

VectorLevel detect() {
#if DEBLOCK_X86_LEVELS
    __builtin_cpu_init(); // this may run before the runtime's own initialisation
    if (__builtin_cpu_supports("avx512f")) return VectorLevel::avx512;
    if (__builtin_cpu_supports("avx2")) return VectorLevel::avx2;
#endif
    return VectorLevel::base;
}

const VectorLevel best = detect();
std::atomic<VectorLevel> current{best};

} // namespace

VectorLevel vector_level() {
    return current.load(std::memory_order_relaxed);
}

VectorLevel best_vector_level() {
    return best;
}

bool force_vector_level(VectorLevel level) {
    // Compares by the enum's declared order, base < avx2 < avx512, so only a narrower or equal
    // level passes.
    if (level > best) return false;
    current.store(level, std::memory_order_relaxed);
    return true;
}

} // namespace deblock
