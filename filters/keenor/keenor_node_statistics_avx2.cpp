// Node statistics sixteen nodes at a time (built with AVX2 in x86 builds; see CMakeLists.txt,
// and chosen at load by what the processor offers): the window sums, the sums of squares and
// the counts above the mean of the two-lane forms, all in exact integers, and the same bins.
// Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include "keenor_phases.h"

#include <immintrin.h>
#endif

namespace keenor::wide {

#if defined(KEENOR_AVX2)

namespace {

__m256i load(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void store(void* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

} // namespace

void window_sums_avx2(const Window& w, int nodes, std::int16_t* sums, std::int32_t* squares) {
    const __m256i zero = _mm256_setzero_si256();
    for (int j = 0; j < nodes; j += 16) {
        __m256i sum = zero, squares_low = zero, squares_high = zero;
        for (int k = 0; k < w.values; ++k) {
            const __m256i v = load(w.phases + w.offsets[k] + j);
            sum = _mm256_add_epi16(sum, v);
            // Nodes 0 to 3 and 8 to 11 of the group, then 4 to 7 and 12 to 15.
            const __m256i low = _mm256_unpacklo_epi16(v, zero);
            const __m256i high = _mm256_unpackhi_epi16(v, zero);
            squares_low = _mm256_add_epi32(squares_low, _mm256_madd_epi16(low, low));
            squares_high = _mm256_add_epi32(squares_high, _mm256_madd_epi16(high, high));
        }
        store(sums + j, sum);
        store(squares + j, _mm256_permute2x128_si256(squares_low, squares_high, 0x20));
        store(squares + j + 8, _mm256_permute2x128_si256(squares_low, squares_high, 0x31));
    }
}

void counts_above_avx2(const Window& w, int nodes, const std::int16_t* below, std::int16_t* count,
                       std::int16_t* sum) {
    for (int j = 0; j < nodes; j += 16) {
        const __m256i limit = load(below + j);
        __m256i above = _mm256_setzero_si256(), total = _mm256_setzero_si256();
        for (int k = 0; k < w.values; ++k) {
            const __m256i v = load(w.phases + w.offsets[k] + j);
            const __m256i is_above = _mm256_cmpgt_epi16(v, limit);
            above = _mm256_sub_epi16(above, is_above);
            total = _mm256_add_epi16(total, _mm256_and_si256(v, is_above));
        }
        store(count + j, above);
        store(sum + j, total);
    }
}

void split_32_avx2(const double* values, std::int16_t* out, std::size_t length) {
    const __m128i low_byte = _mm_set1_epi32(0xff);
    __m128i v[4]; // 16-bit bins, phases 0 to 3 of two cells each
    for (int k = 0; k < 4; ++k) {
        const __m128i first = _mm256_cvttpd_epi32(_mm256_loadu_pd(values + 8 * k));
        const __m128i second = _mm256_cvttpd_epi32(_mm256_loadu_pd(values + 8 * k + 4));
        v[k] = _mm_packs_epi32(_mm_and_si128(first, low_byte), _mm_and_si128(second, low_byte));
    }
    store_phases(v, out, length);
}

#else

void window_sums_avx2(const Window&, int, std::int16_t*, std::int32_t*) {}
void counts_above_avx2(const Window&, int, const std::int16_t*, std::int16_t*, std::int16_t*) {}
void split_32_avx2(const double*, std::int16_t*, std::size_t) {}

#endif

} // namespace keenor::wide
