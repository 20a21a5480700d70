// The colour conversion and the output conversion from the source four pixels at a time (built
// with AVX2 in x86 builds; see CMakeLists.txt, and chosen at load by what the processor offers).
// Exactly the bytes of the two-lane forms: the same integer sums, the same double operations in
// the same order, only four lanes to an instruction. Nothing here is inline code shared with
// other files, so no function built for AVX2 can stand in for one of theirs.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include <immintrin.h>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

namespace {

// The weighted sum of four pixels (16 bytes widened to 16-bit lanes) for the weights
// (blue, green, red, 0): exact 32-bit sums, then scaled by 0.001.
__m256d weighted_four(__m256i pixels, __m256i weights) {
    const __m256i pairs = _mm256_madd_epi16(pixels, weights); // (b, g) and (r, 0) per pixel
    const __m256i sums = _mm256_hadd_epi32(pairs, pairs);     // pixels 0 1 0 1 | 2 3 2 3
    const __m128i four = _mm256_castsi256_si128(
        _mm256_permute4x64_epi64(sums, _MM_SHUFFLE(3, 1, 2, 0))); // pixels 0 1 2 3
    return _mm256_mul_pd(_mm256_cvtepi32_pd(four), _mm256_set1_pd(0.001));
}

// Four pixels' bytes (blue, green, red, 0) from their channel values: above 255 gives 255, at
// or below 0 or not a number gives 0, the rest is truncated. Only the top needs a comparison:
// minpd keeps its second operand, a value that is not a number, which converts (as does any
// value beyond 32 bits) to the lowest 32-bit integer; the saturating packs then take every
// negative integer to 0.
__m128i pack_four(__m256d blue, __m256d green, __m256d red) {
    const __m256d top = _mm256_set1_pd(255.0);
    const __m128i b = _mm256_cvttpd_epi32(_mm256_min_pd(top, blue));
    const __m128i g = _mm256_cvttpd_epi32(_mm256_min_pd(top, green));
    const __m128i r = _mm256_cvttpd_epi32(_mm256_min_pd(top, red));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, r));
    // b0..b3 g0..g3 r0..r3 (r again) into b g r 0 per pixel
    return _mm_shuffle_epi8(bytes,
                            _mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1));
}

__m256i wide_four(const std::uint8_t* in) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

} // namespace

int colour_row_avx2(const std::uint8_t* in, int w, double* luma, double* sharp, double* u,
                    double* v) {
    const __m256i luma_w =
        _mm256_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299, 0);
    const __m256i u_w = _mm256_setr_epi16(500, -331, -169, 0, 500, -331, -169, 0, 500, -331, -169,
                                          0, 500, -331, -169, 0);
    const __m256i v_w = _mm256_setr_epi16(-81, -419, 500, 0, -81, -419, 500, 0, -81, -419, 500, 0,
                                          -81, -419, 500, 0);
    int x = 0;
    for (; x + 3 < w; x += 4) {
        const __m256i pixels = wide_four(in + 4 * x);
        const __m256d l = weighted_four(pixels, luma_w);
        _mm256_storeu_pd(luma + x, l);
        if (sharp) _mm256_storeu_pd(sharp + x, l);
        if (u) _mm256_storeu_pd(u + x, weighted_four(pixels, u_w));
        if (v) _mm256_storeu_pd(v + x, weighted_four(pixels, v_w));
    }
    return x;
}

int output_row_avx2(const double* luma, const std::uint8_t* in, std::uint8_t* out, int w,
                    const OutputWeights& k) {
    const __m256i u_w = _mm256_setr_epi16(500, -331, -169, 0, 500, -331, -169, 0, 500, -331, -169,
                                          0, 500, -331, -169, 0);
    const __m256i v_w = _mm256_setr_epi16(-81, -419, 500, 0, -81, -419, 500, 0, -81, -419, 500, 0,
                                          -81, -419, 500, 0);
    const __m256d red_v = _mm256_set1_pd(k.red_from_v), red_u = _mm256_set1_pd(k.red_from_u);
    const __m256d green_u = _mm256_set1_pd(k.green_from_u);
    const __m256d green_v = _mm256_set1_pd(k.green_from_v);
    const __m256d blue_u = _mm256_set1_pd(k.blue_from_u), blue_v = _mm256_set1_pd(k.blue_from_v);
    int x = 0;
    for (; x + 3 < w; x += 4) {
        // All four pixels are read before any byte of them is written: in may be out.
        const __m256i wide = wide_four(in + 4 * x);
        const __m256d u = weighted_four(wide, u_w), v = weighted_four(wide, v_w);
        const __m256d l = _mm256_loadu_pd(luma + x);
        const __m256d red =
            _mm256_sub_pd(_mm256_add_pd(l, _mm256_mul_pd(red_v, v)), _mm256_mul_pd(red_u, u));
        const __m256d green =
            _mm256_sub_pd(_mm256_sub_pd(l, _mm256_mul_pd(green_u, u)), _mm256_mul_pd(green_v, v));
        const __m256d blue =
            _mm256_add_pd(_mm256_add_pd(l, _mm256_mul_pd(blue_u, u)), _mm256_mul_pd(blue_v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), pack_four(blue, green, red));
    }
    return x;
}

#else

int colour_row_avx2(const std::uint8_t*, int, double*, double*, double*, double*) {
    return 0;
}

int output_row_avx2(const double*, const std::uint8_t*, std::uint8_t*, int, const OutputWeights&) {
    return 0;
}

#endif

} // namespace keenor::wide
