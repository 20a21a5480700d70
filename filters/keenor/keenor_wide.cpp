// Which wider kernels run: asked once when the plug-in loads, in a file built for the base
// instruction set, so the question itself runs on any processor.
#include "keenor_wide.h"

#include <atomic>

namespace keenor::wide {

namespace {

bool detect() {
#if defined(KEENOR_AVX2)
    __builtin_cpu_init(); // this may run before the runtime's own initialisation
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const bool available = detect();
std::atomic<bool> enabled{available};

} // namespace

bool avx2() {
    return enabled.load(std::memory_order_relaxed);
}

bool use_avx2(bool on) {
    enabled.store(on && available, std::memory_order_relaxed);
    return avx2();
}

} // namespace keenor::wide
