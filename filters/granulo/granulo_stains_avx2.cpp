// The stains' subdivision eight lanes at a time, built for AVX2 in x86 builds (see
// CMakeLists.txt) and called only when the processor has it; the same integer operations as the
// SSE2 steps, so the same values.
#include "granulo_stains_kernel.h"

#if defined(GRANULO_AVX2_KERNEL)
#include <immintrin.h>

namespace granulo::kernel {

namespace {

__m256i load(const std::int32_t* lanes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
}

__m256i step(__m256i p, __m256i a, __m256i b, __m256i q) {
    const __m256i sum = _mm256_add_epi32(a, b);
    const __m256i five = _mm256_add_epi32(sum, _mm256_slli_epi32(sum, 2));
    return _mm256_srai_epi32(_mm256_sub_epi32(five, _mm256_add_epi32(p, q)), 3);
}

} // namespace

void step_lanes_avx2(std::int32_t* out, const std::int32_t* p, const std::int32_t* a,
                     const std::int32_t* b, const std::int32_t* q, std::size_t count) {
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            step(load(p + k), load(a + k), load(b + k), load(q + k)));
    for (; k < count; ++k)
        out[k] = (5 * (a[k] + b[k]) - (p[k] + q[k])) >> 3;
}

void subdivide_pair_avx2(std::int32_t* line, const SubdivisionStep* plan, std::size_t steps) {
    for (std::size_t i = 0; i < steps; ++i) {
        const SubdivisionStep& s = plan[i];
        const __m256i value = step(load(line + 8 * static_cast<std::ptrdiff_t>(s.p)),
                                   load(line + 8 * static_cast<std::ptrdiff_t>(s.a)),
                                   load(line + 8 * static_cast<std::ptrdiff_t>(s.b)),
                                   load(line + 8 * static_cast<std::ptrdiff_t>(s.q)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(line + 8 * static_cast<std::ptrdiff_t>(s.out)), value);
        if (s.out2 >= 0)
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(line + 8 * static_cast<std::ptrdiff_t>(s.out2)), value);
    }
}

} // namespace granulo::kernel

#endif
