// The noise reduction step 32 bytes at a time, for processors with AVX2. This file alone is
// compiled with AVX2 enabled; stillo_algorithm.cpp calls it only where the processor has it.
#include "stillo_algorithm.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace stillo {

std::size_t filter_bytes_avx2(std::uint8_t* dst, std::uint8_t* reference,
                              const std::uint8_t* previous, const std::uint8_t* src,
                              std::size_t count, int threshold) {
    const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
    const __m256i h = _mm256_set1_epi8(static_cast<char>(threshold >> 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i third = _mm256_set1_epi16(21846); // floor(x / 3) for x up to 765
    std::size_t k = 0;
    for (; k + 32 <= count; k += 32) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(previous + k));
        __m256i d = _mm256_or_si256(_mm256_subs_epu8(s, r), _mm256_subs_epu8(r, s));
        __m256i take = _mm256_cmpeq_epi8(_mm256_subs_epu8(t, d), zero); // d >= T
        __m256i hold = _mm256_cmpeq_epi8(_mm256_subs_epu8(d, h), zero); // d <= H
        __m256i sum_lo = _mm256_add_epi16(_mm256_unpacklo_epi8(r, zero),
                                          _mm256_slli_epi16(_mm256_unpacklo_epi8(s, zero), 1));
        __m256i sum_hi = _mm256_add_epi16(_mm256_unpackhi_epi8(r, zero),
                                          _mm256_slli_epi16(_mm256_unpackhi_epi8(s, zero), 1));
        // unpack and pack both work within 128-bit halves, so the bytes return to their places.
        __m256i blend = _mm256_packus_epi16(_mm256_mulhi_epu16(sum_lo, third),
                                            _mm256_mulhi_epu16(sum_hi, third));
        __m256i kept = _mm256_blendv_epi8(blend, r, hold);
        __m256i out = _mm256_blendv_epi8(kept, s, take);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(reference + k), out);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), out);
    }
    return k;
}

} // namespace stillo
#endif
