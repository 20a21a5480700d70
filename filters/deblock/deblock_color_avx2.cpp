// The colour conversions four pixels per AVX2 double operation (every x86 build,
// chosen at run time). Each operation is the IEEE double operation of the plain code, in the
// same order, so the samples and bytes are the same.
#include "deblock_color_avx2.h"

#if DEBLOCK_X86_LEVELS

#include <immintrin.h>

namespace deblock {

namespace {

inline __m256d mul(double c, __m256d x) {
    return _mm256_mul_pd(_mm256_set1_pd(c), x);
}
inline __m256d limit(__m256d x, double lo, double hi) {
    return _mm256_max_pd(_mm256_min_pd(x, _mm256_set1_pd(hi)), _mm256_set1_pd(lo));
}

} // namespace

void frame_row_to_planes_avx2(const std::uint8_t* pixels, int count, std::int32_t* y,
                              std::int32_t* u, std::int32_t* v) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * i));
        const __m256d B = _mm256_cvtepi32_pd(_mm_and_si128(px, byte));
        const __m256d G = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 8), byte));
        const __m256d R = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 16), byte));
        const __m256d Y =
            _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(mul(0.587, G), mul(0.299, R)), mul(0.114, B)),
                          _mm256_set1_pd(0.5));
        const __m256d U =
            _mm256_add_pd(_mm256_sub_pd(mul(0.436, B), _mm256_add_pd(mul(0.289, G), mul(0.147, R))),
                          _mm256_set1_pd(128.5));
        const __m256d V =
            _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(mul(0.615, R), mul(0.515, G)), mul(0.1, B)),
                          _mm256_set1_pd(128.5));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i),
                         _mm256_cvttpd_epi32(_mm256_min_pd(Y, _mm256_set1_pd(255.0))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm256_cvttpd_epi32(limit(U, 0, 255)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm256_cvttpd_epi32(limit(V, 0, 255)));
    }
    frame_row_to_planes_plain(pixels + 4 * i, count - i, y + i, u + i, v + i);
}

void planes_row_to_frame_avx2(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                              int count, std::uint8_t* pixels) {
    const __m256d centre = _mm256_set1_pd(128.0);
    const __m256d half = _mm256_set1_pd(0.5);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d Y =
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)));
        const __m256d U = _mm256_sub_pd(
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i))), centre);
        const __m256d V = _mm256_sub_pd(
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i))), centre);
        const __m256d R = _mm256_add_pd(_mm256_add_pd(Y, mul(1.14, V)), half);
        const __m256d G =
            _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(Y, mul(0.395, U)), mul(0.581, V)), half);
        const __m256d Bv = _mm256_add_pd(_mm256_add_pd(Y, mul(2.032, U)), half);
        const __m128i r = _mm256_cvttpd_epi32(limit(R, 0, 255));
        const __m128i g = _mm256_cvttpd_epi32(limit(G, 0, 255));
        const __m128i b = _mm256_cvttpd_epi32(limit(Bv, 0, 255));
        const __m128i packed =
            _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_slli_epi32(r, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * i), packed);
    }
    planes_row_to_frame_plain(y + i, u + i, v + i, count - i, pixels + 4 * i);
}

} // namespace deblock

#endif
