// The colour conversions eight pixels per AVX-512 double operation (every x86 build, chosen at
// run time). Each double operation is the IEEE double operation of the plain code, in the same
// order, so the samples and bytes are the same.
//
// Frame to planes goes faster still: sixteen pixels per single-precision operation, checked
// against the exact result. Each channel's exact value is an integer over 1000 (for Y,
// (587 G + 299 R + 114 B + 500) / 1000), at most 286 in magnitude. The single-precision result
// lies within 2e-4 of it and the double result within 1e-12. So where the exact value is no
// integer (then at least 0.001 from every integer), both truncate to the same integer, and the
// single-precision result lies more than 5e-4 from every integer. Where it is an integer, the
// double result may lie just below it; the single-precision result then lies within 5e-4 of an
// integer, and those sixteen pixels take the double operations instead. Tests hold every colour
// of the cube to the plain conversion.
#include "deblock_color_avx2.h"

#if DEBLOCK_X86_LEVELS

#include <immintrin.h>

namespace deblock {

namespace {

#define DEBLOCK_AVX512 __attribute__((target("avx512f")))

// Full-mask forms with a zero source: the plain intrinsics of some compilers start from an
// undefined register and draw a false "may be used uninitialized" warning.
constexpr __mmask8 kAll = 0xFF;
DEBLOCK_AVX512 inline __m512d to_double8(__m256i x) {
    return _mm512_maskz_cvtepi32_pd(kAll, x);
}
DEBLOCK_AVX512 inline __m256i truncated8(__m512d x) {
    return _mm512_maskz_cvttpd_epi32(kAll, x);
}
DEBLOCK_AVX512 inline __m512d min8(__m512d x, double hi) {
    return _mm512_maskz_min_pd(kAll, x, _mm512_set1_pd(hi));
}
DEBLOCK_AVX512 inline __m512d mul8(double c, __m512d x) {
    return _mm512_mul_pd(_mm512_set1_pd(c), x);
}
DEBLOCK_AVX512 inline __m512d limit8(__m512d x, double lo, double hi) {
    return _mm512_maskz_max_pd(kAll, min8(x, hi), _mm512_set1_pd(lo));
}

constexpr __mmask16 kAll16 = 0xFFFF;
DEBLOCK_AVX512 inline __m512 mul16(float c, __m512 x) {
    return _mm512_mul_ps(_mm512_set1_ps(c), x);
}
DEBLOCK_AVX512 inline __m512 limit16(__m512 x, float lo, float hi) {
    return _mm512_maskz_max_ps(kAll16, _mm512_maskz_min_ps(kAll16, x, _mm512_set1_ps(hi)),
                               _mm512_set1_ps(lo));
}
// Lanes within 5e-4 of an integer.
DEBLOCK_AVX512 inline __mmask16 near_integer(__m512 x) {
    const __m512 nearest =
        _mm512_maskz_roundscale_ps(kAll16, x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512 distance = _mm512_abs_ps(_mm512_sub_ps(x, nearest));
    return _mm512_cmp_ps_mask(distance, _mm512_set1_ps(5e-4f), _CMP_LT_OQ);
}
DEBLOCK_AVX512 inline void store16(std::int32_t* to, __m512 x) {
    _mm512_storeu_si512(to, _mm512_maskz_cvttps_epi32(kAll16, x));
}

// Eight pixels in double precision.
DEBLOCK_AVX512 void doubles8(const std::uint8_t* pixels, std::int32_t* y, std::int32_t* u,
                             std::int32_t* v) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m512d B = to_double8(_mm256_and_si256(px, byte));
    const __m512d G = to_double8(_mm256_and_si256(_mm256_srli_epi32(px, 8), byte));
    const __m512d R = to_double8(_mm256_and_si256(_mm256_srli_epi32(px, 16), byte));
    const __m512d Y =
        _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(mul8(0.587, G), mul8(0.299, R)), mul8(0.114, B)),
                      _mm512_set1_pd(0.5));
    const __m512d U =
        _mm512_add_pd(_mm512_sub_pd(mul8(0.436, B), _mm512_add_pd(mul8(0.289, G), mul8(0.147, R))),
                      _mm512_set1_pd(128.5));
    const __m512d V =
        _mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(mul8(0.615, R), mul8(0.515, G)), mul8(0.1, B)),
                      _mm512_set1_pd(128.5));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), truncated8(min8(Y, 255.0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), truncated8(limit8(U, 0, 255)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), truncated8(limit8(V, 0, 255)));
}

// Sixteen pixels in single precision; false (nothing stored) when a value is too close to an
// integer to decide.
DEBLOCK_AVX512 bool singles16(const std::uint8_t* pixels, std::int32_t* y, std::int32_t* u,
                              std::int32_t* v) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i px = _mm512_loadu_si512(pixels);
    const __m512 B = _mm512_maskz_cvtepi32_ps(kAll16, _mm512_and_si512(px, byte));
    const __m512 G = _mm512_maskz_cvtepi32_ps(
        kAll16, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll16, px, 8), byte));
    const __m512 R = _mm512_maskz_cvtepi32_ps(
        kAll16, _mm512_and_si512(_mm512_maskz_srli_epi32(kAll16, px, 16), byte));
    const __m512 Y = _mm512_add_ps(
        _mm512_add_ps(_mm512_add_ps(mul16(0.587f, G), mul16(0.299f, R)), mul16(0.114f, B)),
        _mm512_set1_ps(0.5f));
    const __m512 U = _mm512_add_ps(
        _mm512_sub_ps(mul16(0.436f, B), _mm512_add_ps(mul16(0.289f, G), mul16(0.147f, R))),
        _mm512_set1_ps(128.5f));
    const __m512 V = _mm512_add_ps(
        _mm512_sub_ps(_mm512_sub_ps(mul16(0.615f, R), mul16(0.515f, G)), mul16(0.1f, B)),
        _mm512_set1_ps(128.5f));
    if ((near_integer(Y) | near_integer(U) | near_integer(V)) != 0) return false;
    store16(y, _mm512_maskz_min_ps(kAll16, Y, _mm512_set1_ps(255.0f)));
    store16(u, limit16(U, 0.0f, 255.0f));
    store16(v, limit16(V, 0.0f, 255.0f));
    return true;
}

} // namespace

DEBLOCK_AVX512
void frame_row_to_planes_avx512(const std::uint8_t* pixels, int count, std::int32_t* y,
                                std::int32_t* u, std::int32_t* v) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        if (singles16(pixels + 4 * i, y + i, u + i, v + i)) continue;
        doubles8(pixels + 4 * i, y + i, u + i, v + i);
        doubles8(pixels + 4 * (i + 8), y + i + 8, u + i + 8, v + i + 8);
    }
    for (; i + 8 <= count; i += 8)
        doubles8(pixels + 4 * i, y + i, u + i, v + i);
    frame_row_to_planes_avx2(pixels + 4 * i, count - i, y + i, u + i, v + i);
}

DEBLOCK_AVX512
void planes_row_to_frame_avx512(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                                int count, std::uint8_t* pixels) {
    const __m512d centre = _mm512_set1_pd(128.0);
    const __m512d half = _mm512_set1_pd(0.5);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512d Y = to_double8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)));
        const __m512d U = _mm512_sub_pd(
            to_double8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i))), centre);
        const __m512d V = _mm512_sub_pd(
            to_double8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i))), centre);
        const __m512d R = _mm512_add_pd(_mm512_add_pd(Y, mul8(1.14, V)), half);
        const __m512d G =
            _mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(Y, mul8(0.395, U)), mul8(0.581, V)), half);
        const __m512d Bv = _mm512_add_pd(_mm512_add_pd(Y, mul8(2.032, U)), half);
        const __m256i r = truncated8(limit8(R, 0, 255));
        const __m256i g = truncated8(limit8(G, 0, 255));
        const __m256i b = truncated8(limit8(Bv, 0, 255));
        const __m256i packed =
            _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + 4 * i), packed);
    }
    planes_row_to_frame_avx2(y + i, u + i, v + i, count - i, pixels + 4 * i);
}

} // namespace deblock

#endif
