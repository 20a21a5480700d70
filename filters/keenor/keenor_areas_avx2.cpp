// The area map's bins eight values at a time (built with AVX2 in x86 builds; see CMakeLists.txt,
// and chosen at load by what the processor offers): exactly the two-lane form's bins and range
// check. Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include <immintrin.h>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

std::size_t bins_avx2(const double* values, std::size_t count, double low, double high,
                      std::int16_t* out, bool& inside) {
    const __m256d bottom = _mm256_set1_pd(low), top = _mm256_set1_pd(high);
    __m256d same = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    std::size_t n = 0;
    for (; n + 8 <= count; n += 8) {
        const __m256d first = _mm256_loadu_pd(values + n), second = _mm256_loadu_pd(values + n + 4);
        // maxpd gives its second operand for a value that is not a number
        const __m256d kept_first = _mm256_min_pd(_mm256_max_pd(first, bottom), top);
        const __m256d kept_second = _mm256_min_pd(_mm256_max_pd(second, bottom), top);
        same = _mm256_and_pd(same, _mm256_and_pd(_mm256_cmp_pd(kept_first, first, _CMP_EQ_OQ),
                                                 _mm256_cmp_pd(kept_second, second, _CMP_EQ_OQ)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + n),
            _mm_packs_epi32(_mm256_cvttpd_epi32(kept_first), _mm256_cvttpd_epi32(kept_second)));
    }
    inside = _mm256_movemask_pd(same) == 15;
    return n;
}

#else

std::size_t bins_avx2(const double*, std::size_t, double, double, std::int16_t*, bool& inside) {
    inside = true;
    return 0;
}

#endif

} // namespace keenor::wide
