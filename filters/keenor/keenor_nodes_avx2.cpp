// The node gains and the node slopes four nodes at a time (built with AVX2 in x86 builds; see
// CMakeLists.txt, and chosen at load by what the processor offers). Exactly the gains of
// node_gain: both sides of each choice are worked out with the same double operations in the
// same order, and each lane takes the side node_gain would take; the slopes by the rule and the
// operations of the two-lane form. Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include <immintrin.h>

#include <cstring>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

namespace {

// Four node bytes as doubles.
__m256d four_bytes(const std::uint8_t* p) {
    int bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
}

__m256d trunc_four(__m256d v) {
    return _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

} // namespace

// The node bytes are whole numbers from 0 to 255, so their differences are the same as doubles
// as they are as integers.
std::size_t node_gains_avx2(const NodeBytes& nodes, std::size_t count, double correction,
                            int offset, double* mean_field, double* gain_field) {
    const __m256d one = _mm256_set1_pd(1.0), limit = _mm256_set1_pd(115.0);
    const __m256d scale = _mm256_set1_pd(correction - 1.0);
    const __m256d off = _mm256_set1_pd(offset);
    const __m256d top = _mm256_sub_pd(_mm256_set1_pd(255.0), off); // 255.0 - offset
    const __m256d zero = _mm256_setzero_pd(), sign = _mm256_set1_pd(-0.0);
    std::size_t n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m256d mean = four_bytes(nodes.mean + n), low = four_bytes(nodes.low + n),
                      high = four_bytes(nodes.high + n);
        const __m256d d = _mm256_sub_pd(high, low);
        const __m256d flat =
            _mm256_add_pd(one, _mm256_div_pd(_mm256_mul_pd(scale, _mm256_sub_pd(limit, d)), limit));
        __m256d g = _mm256_blendv_pd(flat, one, _mm256_cmp_pd(d, limit, _CMP_GE_OQ));
        const __m256d base = _mm256_add_pd(mean, off);
        const __m256d to_low = _mm256_sub_pd(low, mean), to_high = _mm256_sub_pd(high, mean);
        const __m256d a = trunc_four(_mm256_add_pd(base, _mm256_mul_pd(g, to_low)));
        const __m256d bb = trunc_four(_mm256_add_pd(base, _mm256_mul_pd(g, to_high)));
        const __m256d narrow =
            _mm256_cmp_pd(_mm256_sub_pd(bb, a), _mm256_set1_pd(224.0), _CMP_LE_OQ);
        const __m256d cut_high = _mm256_and_pd(
            narrow, _mm256_and_pd(_mm256_cmp_pd(bb, _mm256_set1_pd(255.0), _CMP_GT_OQ),
                                  _mm256_cmp_pd(to_high, zero, _CMP_NEQ_OQ)));
        const __m256d cut_low =
            _mm256_and_pd(narrow, _mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_LT_OQ),
                                                _mm256_cmp_pd(to_low, zero, _CMP_NEQ_OQ)));
        // A lane whose divisor is 0 divides too, but never takes that quotient.
        g = _mm256_blendv_pd(g, _mm256_div_pd(_mm256_sub_pd(top, mean), to_high), cut_high);
        g = _mm256_blendv_pd(g, _mm256_div_pd(_mm256_xor_pd(base, sign), to_low), cut_low);
        _mm256_storeu_pd(mean_field + n, mean);
        _mm256_storeu_pd(gain_field + n, g);
    }
    return n;
}

namespace {

// The slope of four nodes: a product that is not a number fails the test, as in the scalar
// comparison.
__m256d slope_four(const double* v, std::ptrdiff_t apart, __m256d divisor) {
    const __m256d b = _mm256_loadu_pd(v - apart), here = _mm256_loadu_pd(v),
                  a = _mm256_loadu_pd(v + apart);
    const __m256d flat =
        _mm256_cmp_pd(_mm256_mul_pd(_mm256_sub_pd(here, b), _mm256_sub_pd(here, a)),
                      _mm256_setzero_pd(), _CMP_GE_OQ);
    return _mm256_andnot_pd(flat, _mm256_div_pd(_mm256_sub_pd(a, b), divisor));
}

} // namespace

int node_slopes_avx2(const NodeSlopes& n, int nx, double divisor) {
    const __m256d d = _mm256_set1_pd(divisor);
    int j = 1;
    for (; j + 4 < nx; j += 4) {
        _mm256_storeu_pd(n.gain_dx + j, slope_four(n.gain + j, 1, d));
        _mm256_storeu_pd(n.gain_dy + j, slope_four(n.gain + j, nx, d));
        _mm256_storeu_pd(n.mean_dx + j, slope_four(n.mean + j, 1, d));
        _mm256_storeu_pd(n.mean_dy + j, slope_four(n.mean + j, nx, d));
    }
    return j;
}

int smooth_row_avx2(const double* above, const double* here, const double* below, int nx,
                    double* out) {
    const __m256d eighth = _mm256_set1_pd(0.125); // dividing by 8 and this give the same bits
    int j = 1;
    for (; j + 4 < nx; j += 4) {
        auto at = [j](const double* row, int dx) { return _mm256_loadu_pd(row + j + dx); };
        // The scalar sum's order, left to right.
        __m256d sum = _mm256_add_pd(at(above, -1), at(above, 0));
        sum = _mm256_add_pd(sum, at(above, 1));
        sum = _mm256_add_pd(sum, at(here, -1));
        sum = _mm256_add_pd(sum, at(here, 1));
        sum = _mm256_add_pd(sum, at(below, -1));
        sum = _mm256_add_pd(sum, at(below, 0));
        sum = _mm256_add_pd(sum, at(below, 1));
        // minpd takes its second operand unless the first is less: here < mean ? here : mean
        _mm256_storeu_pd(out + j, _mm256_min_pd(at(here, 0), _mm256_mul_pd(sum, eighth)));
    }
    return j;
}

#else

int smooth_row_avx2(const double*, const double*, const double*, int, double*) {
    return 1;
}

int node_slopes_avx2(const NodeSlopes&, int, double) {
    return 1;
}

std::size_t node_gains_avx2(const NodeBytes&, std::size_t, double, int, double*, double*) {
    return 0;
}

#endif

} // namespace keenor::wide
