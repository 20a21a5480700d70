#include "stillo_algorithm.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stillo {

#if defined(STILLO_HAVE_AVX2)
// In stillo_avx2.cpp: filters the longest whole number of 32-byte blocks; returns its length.
// The reference is read from `previous` and written to `reference` (the same bytes, or black).
std::size_t filter_bytes_avx2(std::uint8_t* dst, std::uint8_t* reference,
                              const std::uint8_t* previous, const std::uint8_t* src,
                              std::size_t count, int threshold);

static bool processor_has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

static inline std::uint8_t step(std::uint8_t s, std::uint8_t r, int threshold, int half) {
    int d = s > r ? s - r : r - s;
    if (d >= threshold) return s;
    if (d > half) return static_cast<std::uint8_t>((r + 2 * s) / 3);
    return r;
}

void filter_bytes_plain(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                        std::size_t count, int threshold) {
    const int half = threshold >> 1;
    for (std::size_t k = 0; k < count; ++k) {
        reference[k] = step(src[k], reference[k], threshold, half);
        dst[k] = reference[k];
    }
}

// The kernels read the reference from `previous` and write it to `reference`: the same bytes
// for an ordinary frame, black for the first frame of a run.
static std::size_t sse2_blocks(std::uint8_t* dst, std::uint8_t* reference,
                               const std::uint8_t* previous, const std::uint8_t* src,
                               std::size_t count, int threshold) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
    const __m128i h = _mm_set1_epi8(static_cast<char>(threshold >> 1));
    const __m128i zero = _mm_setzero_si128();
    // floor(x / 3) == (x * 21846) >> 16 for every x from 0 to 765 = 255 + 2 * 255.
    const __m128i third = _mm_set1_epi16(21846);
    for (; k + 16 <= count; k += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + k));
        __m128i d = _mm_or_si128(_mm_subs_epu8(s, r), _mm_subs_epu8(r, s));
        __m128i take = _mm_cmpeq_epi8(_mm_subs_epu8(t, d), zero); // d >= T
        __m128i hold = _mm_cmpeq_epi8(_mm_subs_epu8(d, h), zero); // d <= H
        __m128i sum_lo = _mm_add_epi16(_mm_unpacklo_epi8(r, zero),
                                       _mm_slli_epi16(_mm_unpacklo_epi8(s, zero), 1));
        __m128i sum_hi = _mm_add_epi16(_mm_unpackhi_epi8(r, zero),
                                       _mm_slli_epi16(_mm_unpackhi_epi8(s, zero), 1));
        __m128i blend =
            _mm_packus_epi16(_mm_mulhi_epu16(sum_lo, third), _mm_mulhi_epu16(sum_hi, third));
        __m128i kept = _mm_or_si128(_mm_and_si128(hold, r), _mm_andnot_si128(hold, blend));
        __m128i out = _mm_or_si128(_mm_and_si128(take, s), _mm_andnot_si128(take, kept));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(reference + k), out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), out);
    }
#else
    (void)dst, (void)reference, (void)previous, (void)src, (void)count, (void)threshold;
#endif
    return k;
}

std::size_t filter_bytes_sse2(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                              std::size_t count, int threshold) {
    return sse2_blocks(dst, reference, reference, src, count, threshold);
}

static void filter_span(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* previous,
                        const std::uint8_t* src, std::size_t count, int threshold) {
    std::size_t k = 0;
    // Byte lanes hold thresholds 1..255; anything else goes the plain way.
    if (threshold >= 1 && threshold <= 255) {
#if defined(STILLO_HAVE_AVX2)
        if (processor_has_avx2())
            k = filter_bytes_avx2(dst, reference, previous, src, count, threshold);
#endif
        k += sse2_blocks(dst + k, reference + k, previous + k, src + k, count - k, threshold);
    }
    const int half = threshold >> 1;
    for (; k < count; ++k) {
        reference[k] = step(src[k], previous[k], threshold, half);
        dst[k] = reference[k];
    }
}

void filter_bytes(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                  std::size_t count, int threshold) {
    filter_span(dst, reference, reference, src, count, threshold);
}

void filter_bytes_from_black(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                             std::size_t count, int threshold) {
    // The black reference is read from one small block of zeros, which stays in the cache.
    static const std::uint8_t black[4096] = {};
    for (std::size_t k = 0; k < count; k += sizeof black) {
        const std::size_t n = count - k < sizeof black ? count - k : sizeof black;
        filter_span(dst + k, reference + k, black, src + k, n, threshold);
    }
}

} // namespace stillo
