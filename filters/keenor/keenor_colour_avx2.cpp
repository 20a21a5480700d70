// The colour conversion and the output conversion from the source four or eight pixels at a time
// (built with AVX2 in x86 builds; see CMakeLists.txt, and chosen at load by what the processor
// offers). Exactly the bytes of the two-lane forms: the same integer sums, the same double
// operations in the same order, only four lanes to an instruction. Nothing here is inline code
// shared with other files, so no function built for AVX2 can stand in for one of theirs.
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

// The same for two groups of sums at once, `first` and `second`: four pixels for two sets of
// weights, or eight pixels (two groups of four) for one set. One horizontal add and one
// permutation serve both.
struct Sums {
    __m256d first, second;
};
Sums weighted_eight(__m256i first_pairs, __m256i second_pairs) {
    // first 0 1, second 0 1 | first 2 3, second 2 3
    const __m256i sums = _mm256_hadd_epi32(first_pairs, second_pairs);
    const __m256i order = _mm256_permute4x64_epi64(sums, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d scale = _mm256_set1_pd(0.001);
    return {_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(order)), scale),
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(order, 1)), scale)};
}

// Bytes for four values of a channel: above 255 gives 255, at or below 0 or not a number gives
// 0, the rest is truncated, once the packs below have saturated the 32-bit integers. Only the
// top needs a comparison: minpd keeps its second operand, a value that is not a number, which
// converts (as does any value beyond 32 bits) to the lowest 32-bit integer; the saturating
// packs then take every negative integer to 0.
__m128i channel_four(__m256d v) {
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_set1_pd(255.0), v));
}

// b0..b3 g0..g3 r0..r3 (r again) into b g r 0 per pixel, in each 128-bit lane.
constexpr char kInterleave[16] = {0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1};

// Four pixels' bytes from their channel values: b0..b3 g0..g3 r0..r3 r0..r3.
__m128i packed_four(__m256d blue, __m256d green, __m256d red) {
    const __m128i b = channel_four(blue), g = channel_four(green), r = channel_four(red);
    return _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, r));
}

// The same in pixel order, bytes blue, green, red, 0.
__m128i pack_four(__m256d blue, __m256d green, __m256d red) {
    return _mm_shuffle_epi8(packed_four(blue, green, red),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave)));
}

__m256i wide_four(const std::uint8_t* in) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

__m256i luma_weights() {
    return _mm256_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299, 0, 114, 587, 299,
                             0);
}
__m256i u_weights() {
    return _mm256_setr_epi16(500, -331, -169, 0, 500, -331, -169, 0, 500, -331, -169, 0, 500, -331,
                             -169, 0);
}
__m256i v_weights() {
    return _mm256_setr_epi16(-81, -419, 500, 0, -81, -419, 500, 0, -81, -419, 500, 0, -81, -419,
                             500, 0);
}

// The output conversion of four pixels from their luma and source pixels: the order of
// output_pixel's operations.
struct Channels {
    __m256d blue, green, red;
};
struct OutputFactors {
    __m256d red_v, red_u, green_u, green_v, blue_u, blue_v;
};
Channels output_four(__m256d l, __m256i pixels, const OutputFactors& k) {
    const Sums uv = weighted_eight(_mm256_madd_epi16(pixels, u_weights()),
                                   _mm256_madd_epi16(pixels, v_weights()));
    const __m256d u = uv.first, v = uv.second;
    return {
        _mm256_add_pd(_mm256_add_pd(l, _mm256_mul_pd(k.blue_u, u)), _mm256_mul_pd(k.blue_v, v)),
        _mm256_sub_pd(_mm256_sub_pd(l, _mm256_mul_pd(k.green_u, u)), _mm256_mul_pd(k.green_v, v)),
        _mm256_sub_pd(_mm256_add_pd(l, _mm256_mul_pd(k.red_v, v)), _mm256_mul_pd(k.red_u, u))};
}

// The output conversion in single precision, eight pixels to an instruction, with a check that
// tells where its bytes are the double arithmetic's.
//
// Per channel the double arithmetic forms x = (l o P) o Q (o an addition or a subtraction) from
// luma l and products P, Q of a factor and a colour difference u = fl(S 0.001), |S| <= 500 * 255,
// so |u| <= 127.5 and |P| + |Q| < 226.1 (blue's 1.7721604 and 0.0009902 give the most). It gives
// byte(x) = saturate(trunc(min(255, x))), 0 for a value that is not a number. The single form
// takes the same operations in the same order, but for the products: from l_f, l rounded to
// float and then kept to at most 1024, it forms P and Q as the integer sum S (exact in float)
// times the factor's product with 0.001 rounded to float, giving x_f. Its bytes are
// B(fl(x_f - kMargin)) and B(fl(x_f + kMargin)), kMargin = 2^-11, with B(y) = saturate(trunc(y))
// and 0 for a value that is not a number (the truncation gives the lowest integer, which the
// packs take to 0, as they take every negative integer). x_f stays below 1251, so B is
// non-decreasing on everything it meets, and B(x) = byte(x) for every x below 2^31.
// - l not a number: x_f is not a number either (minps keeps its second operand), both bytes
//   are 0, the double form's byte.
// - l above 1024: x and x_f both exceed 797, and both forms give 255.
// - Otherwise l_f = fl(l), an infinity of the sign of l beyond the float range (as is a float
//   sum that overflows), which gives the double form's byte. With d = 2^-24, a float's
//   relative rounding (below the normal range a rounding is off by at most 2^-150 in all), a
//   product is off by at most 2.02 d times its magnitude from the double one, so P and Q
//   together by less than 457 d, and each float sum adds d times its magnitude:
//       |x_f - x| <= d (|l| + |s| + |x|) + 457 d + 2^-52 (|s| + |x|) < d (3 |x| + 1200)
//   with s = l o P, as |l|, |s| <= |x| + 226.1. If |x_f| <= 300, then |x| < 301 and
//   |x_f - x| < 2103 d < 2^-12, while the two shifted values are rounded by at most 2^-16: x
//   lies between them, so where their bytes agree its byte is theirs. If |x_f| > 300, then
//   |x| > 299 with the sign of x_f: both bytes of the single form and the double form's are 255,
//   or all are 0.
// The lane is taken where its two bytes agree; a group of eight pixels with a lane not taken is
// worked out in double.
constexpr float kMargin = 1.0f / 2048;

// The factors times 0.001, in float.
struct SingleFactors {
    __m256 red_v, red_u, green_u, green_v, blue_u, blue_v;
};
SingleFactors single_factors(const OutputWeights& k) {
    return {_mm256_set1_ps(static_cast<float>(k.red_from_v * 0.001)),
            _mm256_set1_ps(static_cast<float>(k.red_from_u * 0.001)),
            _mm256_set1_ps(static_cast<float>(k.green_from_u * 0.001)),
            _mm256_set1_ps(static_cast<float>(k.green_from_v * 0.001)),
            _mm256_set1_ps(static_cast<float>(k.blue_from_u * 0.001)),
            _mm256_set1_ps(static_cast<float>(k.blue_from_v * 0.001))};
}

// The integer sums of a colour difference of eight pixels (pixels 0 to 3 in `low`, 4 to 7 in
// `high`) in float.
__m256 difference_eight(__m256i low, __m256i high, __m256i weights) {
    // pixels 0 1 4 5 | 2 3 6 7
    const __m256i sums =
        _mm256_hadd_epi32(_mm256_madd_epi16(low, weights), _mm256_madd_epi16(high, weights));
    const __m256i order = _mm256_permute4x64_epi64(sums, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm256_cvtepi32_ps(order);
}

// The bytes of eight pixels' channel values moved by `shift`, packed_four's order in each 128-bit
// lane.
__m256i shifted_bytes(__m256 blue, __m256 green, __m256 red, __m256 shift) {
    const __m256i b = _mm256_cvttps_epi32(_mm256_add_ps(blue, shift));
    const __m256i g = _mm256_cvttps_epi32(_mm256_add_ps(green, shift));
    const __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(red, shift));
    return _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, r));
}

// Eight pixels' bytes into `bytes`, pixels 0 to 3 in the low 128-bit lane and 4 to 7 in the
// high one, each in packed_four's order; returns -1 where every lane is taken.
int single_bytes(const double* luma, __m256i low, __m256i high, const SingleFactors& k,
                 __m256i& bytes) {
    const __m256 u = difference_eight(low, high, u_weights());
    const __m256 v = difference_eight(low, high, v_weights());
    const __m256 l = _mm256_min_ps(_mm256_set1_ps(1024.0f),
                                   _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(luma + 4)),
                                                   _mm256_cvtpd_ps(_mm256_loadu_pd(luma))));
    const __m256 blue =
        _mm256_add_ps(_mm256_add_ps(l, _mm256_mul_ps(k.blue_u, u)), _mm256_mul_ps(k.blue_v, v));
    const __m256 green =
        _mm256_sub_ps(_mm256_sub_ps(l, _mm256_mul_ps(k.green_u, u)), _mm256_mul_ps(k.green_v, v));
    const __m256 red =
        _mm256_sub_ps(_mm256_add_ps(l, _mm256_mul_ps(k.red_v, v)), _mm256_mul_ps(k.red_u, u));
    bytes = shifted_bytes(blue, green, red, _mm256_set1_ps(-kMargin));
    const __m256i above = shifted_bytes(blue, green, red, _mm256_set1_ps(kMargin));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, above));
}

} // namespace

int colour_row_avx2(const std::uint8_t* in, int w, double* luma, double* sharp, double* u,
                    double* v) {
    const __m256i luma_w = luma_weights(), u_w = u_weights(), v_w = v_weights();
    int x = 0;
    if (!u && !v) {
        // Luma alone (and its copy): eight pixels to one horizontal add.
        for (; x + 7 < w; x += 8) {
            const Sums l = weighted_eight(_mm256_madd_epi16(wide_four(in + 4 * x), luma_w),
                                          _mm256_madd_epi16(wide_four(in + 4 * x + 16), luma_w));
            _mm256_storeu_pd(luma + x, l.first);
            _mm256_storeu_pd(luma + x + 4, l.second);
            if (sharp) {
                _mm256_storeu_pd(sharp + x, l.first);
                _mm256_storeu_pd(sharp + x + 4, l.second);
            }
        }
    }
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
    const OutputFactors f{_mm256_set1_pd(k.red_from_v),   _mm256_set1_pd(k.red_from_u),
                          _mm256_set1_pd(k.green_from_u), _mm256_set1_pd(k.green_from_v),
                          _mm256_set1_pd(k.blue_from_u),  _mm256_set1_pd(k.blue_from_v)};
    const SingleFactors s = single_factors(k);
    const __m256i interleave =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave)));
    int x = 0;
    for (; x + 7 < w; x += 8) {
        // All eight pixels are read before any byte of them is written: in may be out.
        const __m256i low = wide_four(in + 4 * x), high = wide_four(in + 4 * x + 16);
        __m256i bytes;
        if (single_bytes(luma + x, low, high, s, bytes) != -1) {
            const Channels first = output_four(_mm256_loadu_pd(luma + x), low, f);
            const Channels second = output_four(_mm256_loadu_pd(luma + x + 4), high, f);
            bytes = _mm256_set_m128i(packed_four(second.blue, second.green, second.red),
                                     packed_four(first.blue, first.green, first.red));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_shuffle_epi8(bytes, interleave));
    }
    for (; x + 3 < w; x += 4) {
        const __m256i pixels = wide_four(in + 4 * x);
        const Channels c = output_four(_mm256_loadu_pd(luma + x), pixels, f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                         pack_four(c.blue, c.green, c.red));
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
