// Chooses the widest fast path the processor runs.
#include "corvane_cpu_fast.h"

namespace corvane {

FastDenoise fast_denoise() {
#if defined(CORVANE_HAVE_FAST8) && (defined(__x86_64__) || defined(__i386__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return fast8::denoise_tile;
#endif
    return fast4::denoise_tile;
}

} // namespace corvane
