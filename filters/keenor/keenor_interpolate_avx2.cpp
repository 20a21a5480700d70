// Rows of whole grid cells of step 4 four pixels at a time (built with AVX2 in x86 builds; see
// CMakeLists.txt, and chosen at load by what the processor offers). Exactly the values of the
// two-lane form: the same cubic, the same additions and multiplications in the same order,
// only four lanes to an instruction. Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include <immintrin.h>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

namespace {

// ((q3 t + q2) t + q1) t + q0 with q_a = q[2 a] (the gain) or q[2 a + 1] (the mean).
__m256d cubic_four(const double* q, __m256d t) {
    __m256d v = _mm256_broadcast_sd(q + 6);
    v = _mm256_add_pd(_mm256_mul_pd(v, t), _mm256_broadcast_sd(q + 4));
    v = _mm256_add_pd(_mm256_mul_pd(v, t), _mm256_broadcast_sd(q + 2));
    return _mm256_add_pd(_mm256_mul_pd(v, t), _mm256_broadcast_sd(q));
}

} // namespace

void cell_rows_avx2(const double* cubics, int cells, const double* t, int offset,
                    const double* luma, double* out) {
    const __m256d t4 = _mm256_loadu_pd(t);
    const __m256d off = _mm256_set1_pd(offset);
    for (int j = 0; j < cells; ++j, cubics += 8, luma += 4, out += 4) {
        const __m256d gain = cubic_four(cubics, t4);
        const __m256d mean = cubic_four(cubics + 1, t4);
        const __m256d stretch = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(luma), mean), gain);
        _mm256_storeu_pd(out, _mm256_add_pd(_mm256_add_pd(mean, off), stretch));
    }
}

#else

void cell_rows_avx2(const double*, int, const double*, int, const double*, double*) {}

#endif

} // namespace keenor::wide
