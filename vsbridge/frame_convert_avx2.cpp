#include "frame_convert_avx2.h"

#if defined(VSB_AVX2_KERNEL)
#include <immintrin.h>

namespace vsb::avx2 {

// The unpacks work within each 128-bit half, so the four results hold pixels 0-3 and 16-19,
// 4-7 and 20-23, 8-11 and 24-27, 12-15 and 28-31; the last step puts the halves in order.
int planes_to_host_row(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                       std::uint8_t* out, int w, std::uint8_t fourth) {
    const __m256i x4 = _mm256_set1_epi8(static_cast<char>(fourth));
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i vg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + x));
        const __m256i vr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x));
        const __m256i bg_lo = _mm256_unpacklo_epi8(vb, vg), bg_hi = _mm256_unpackhi_epi8(vb, vg);
        const __m256i rx_lo = _mm256_unpacklo_epi8(vr, x4), rx_hi = _mm256_unpackhi_epi8(vr, x4);
        const __m256i q0 = _mm256_unpacklo_epi16(bg_lo, rx_lo);
        const __m256i q1 = _mm256_unpackhi_epi16(bg_lo, rx_lo);
        const __m256i q2 = _mm256_unpacklo_epi16(bg_hi, rx_hi);
        const __m256i q3 = _mm256_unpackhi_epi16(bg_hi, rx_hi);
        __m256i* o = reinterpret_cast<__m256i*>(out + 4 * x);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
    }
    return x;
}

// Each group of four pixels is shuffled into its four B, four G, four R and four fourth bytes;
// the groups' dwords are then gathered so that each 64-bit part holds eight pixels of one
// colour, and the parts of the four loads are put together into the three planes.
int host_to_planes_row(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                       int w) {
    const __m256i by_colour =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i pair_groups = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i* p = reinterpret_cast<const __m256i*>(in + 4 * x);
        __m256i s[4];
        for (int i = 0; i < 4; ++i) // each: B 8 pixels, G 8, R 8, fourth bytes 8
            s[i] = _mm256_permutevar8x32_epi32(
                _mm256_shuffle_epi8(_mm256_loadu_si256(p + i), by_colour), pair_groups);
        const __m256i br01 = _mm256_unpacklo_epi64(s[0], s[1]); // B 0-15 | R 0-15
        const __m256i g01 = _mm256_unpackhi_epi64(s[0], s[1]);  // G 0-15 | fourth
        const __m256i br23 = _mm256_unpacklo_epi64(s[2], s[3]); // B 16-31 | R 16-31
        const __m256i g23 = _mm256_unpackhi_epi64(s[2], s[3]);  // G 16-31 | fourth
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + x),
                            _mm256_permute2x128_si256(br01, br23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + x),
                            _mm256_permute2x128_si256(g01, g23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r + x),
                            _mm256_permute2x128_si256(br01, br23, 0x31));
    }
    return x;
}

} // namespace vsb::avx2
#endif
