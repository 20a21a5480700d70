// Node statistics sixteen nodes at a time (built with AVX2 in x86 builds; see CMakeLists.txt,
// and chosen at load by what the processor offers): the window sums, the sums of squares and
// the counts above the mean of the two-lane forms, all in exact integers, and the same bins.
// Nothing here is inline code shared with other files.
#include "keenor_wide.h"

#if defined(KEENOR_AVX2)
#include "keenor_phases.h"

#include <cstring>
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
        // Two window values at a time, the last one with 0: each node's pair side by side, so
        // one multiply-add gives the sum of both squares.
        for (int k = 0; k < w.values; k += 2) {
            const __m256i v = load(w.phases + w.offsets[k] + j);
            const __m256i next = k + 1 < w.values ? load(w.phases + w.offsets[k + 1] + j) : zero;
            sum = _mm256_add_epi16(_mm256_add_epi16(sum, v), next);
            // Nodes 0 to 3 and 8 to 11 of the group, then 4 to 7 and 12 to 15.
            const __m256i low = _mm256_unpacklo_epi16(v, next);
            const __m256i high = _mm256_unpackhi_epi16(v, next);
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

int window_means_avx2(const std::int16_t* sums, int nodes, double count, double* means,
                      std::int16_t* below) {
    const __m256d n = _mm256_set1_pd(count);
    int j = 0;
    for (; j + 4 <= nodes; j += 4) {
        const __m256d mean = _mm256_div_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(
                                               reinterpret_cast<const __m128i*>(sums + j)))),
                                           n);
        _mm256_storeu_pd(means + j, mean);
        const __m128i whole = _mm256_cvttpd_epi32(mean);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(below + j), _mm_packs_epi32(whole, whole));
    }
    return j;
}

namespace {

__m128i four_of(const std::int16_t* p) {
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Four 32-bit values 0..255 as four bytes at `out`.
void store_bytes(std::uint8_t* out, __m128i v) {
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v));
    std::memcpy(out, &bytes, 4);
}

} // namespace

// The spread of the two-lane form in 32-bit lanes (every term stays below 2^24 for windows up
// to 9 x 9 of values 0..255); the mean is whole exactly where below * N equals the sum, as the
// quotient of a sum by N lies at least 1 / N from every whole number it does not hit.
int node_bytes_avx2(const WindowTotals& t, int nodes, int side, std::uint8_t* mean_out,
                    std::uint8_t* low_out, std::uint8_t* high_out) {
    const double k = side;
    const __m256d count = _mm256_set1_pd(k * k), reach_side = _mm256_set1_pd(k);
    const __m128i n = _mm_set1_epi32(side * side);
    int j = 0;
    for (; j + 4 <= nodes; j += 4) {
        const __m128i below = four_of(t.below + j), sum = four_of(t.sums + j);
        const __m128i squares = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.squares + j));
        __m128i spread =
            _mm_add_epi32(_mm_sub_epi32(squares, _mm_slli_epi32(_mm_mullo_epi32(below, sum), 1)),
                          _mm_mullo_epi32(_mm_mullo_epi32(n, below), below));
        const __m128i above = four_of(t.above_count + j), above_sum = four_of(t.above_sum + j);
        const __m128i correction = _mm_sub_epi32(
            _mm_slli_epi32(_mm_sub_epi32(above_sum, _mm_mullo_epi32(above, below)), 1), above);
        const __m128i whole = _mm_cmpeq_epi32(_mm_mullo_epi32(below, n), sum);
        spread = _mm_sub_epi32(spread, _mm_andnot_si128(whole, correction));

        const __m256d mean = _mm256_loadu_pd(t.means + j);
        const __m256d variance = _mm256_div_pd(_mm256_cvtepi32_pd(spread), count);
        const __m256d s = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_sqrt_pd(variance)));
        const __m256d reach = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(10.0), s), reach_side);
        // clamp_to_byte on four lanes: maxpd gives 0 for a lane that is not a number
        auto band = [](__m256d v) {
            return _mm256_cvttpd_epi32(
                _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
        };
        store_bytes(mean_out + j, _mm256_cvttpd_epi32(mean));
        store_bytes(low_out + j, band(_mm256_sub_pd(mean, reach)));
        store_bytes(high_out + j, band(_mm256_add_pd(mean, reach)));
    }
    return j;
}

void split_32_avx2(const double* values, std::int16_t* out, std::size_t length,
                   std::size_t groups) {
    const __m128i low_byte = _mm_set1_epi32(0xff);
    for (std::size_t n = 0; n < groups; ++n, values += 32, out += 8) {
        __m128i v[4]; // 16-bit bins, phases 0 to 3 of two cells each
        for (int k = 0; k < 4; ++k) {
            const __m128i first = _mm256_cvttpd_epi32(_mm256_loadu_pd(values + 8 * k));
            const __m128i second = _mm256_cvttpd_epi32(_mm256_loadu_pd(values + 8 * k + 4));
            v[k] = _mm_packs_epi32(_mm_and_si128(first, low_byte), _mm_and_si128(second, low_byte));
        }
        store_phases(v, out, length);
    }
}

#else

void window_sums_avx2(const Window&, int, std::int16_t*, std::int32_t*) {}
void counts_above_avx2(const Window&, int, const std::int16_t*, std::int16_t*, std::int16_t*) {}
void split_32_avx2(const double*, std::int16_t*, std::size_t, std::size_t) {}
int window_means_avx2(const std::int16_t*, int, double, double*, std::int16_t*) {
    return 0;
}
int node_bytes_avx2(const WindowTotals&, int, int, std::uint8_t*, std::uint8_t*, std::uint8_t*) {
    return 0;
}

#endif

} // namespace keenor::wide
