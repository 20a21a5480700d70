#include "tutorial_fast.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tutorial {

namespace {

// Copies of the four histograms: pixel x counts into copy x % kCopies.
constexpr int kCopies = 4;
struct Copies {
    std::uint32_t count[kCopies][4][256];
};

// True when the fourth byte of each of the row's w pixels equals the first pixel's.
bool fourth_bytes_equal(const std::uint8_t* row, int w) {
    const std::uint8_t first = row[3];
    // Most rows that differ at all differ within their first pixels.
    const int lead = w < 8 ? w : 8;
    for (int x = 1; x < lead; ++x)
        if (row[4 * x + 3] != first) return false;
    int x = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(first) << 24));
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    __m128i differ = _mm_setzero_si128();
    for (; x + 4 <= w; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        differ = _mm_or_si128(differ, _mm_xor_si128(p, want));
    }
    differ = _mm_and_si128(differ, fourth);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; x < w; ++x)
        if (row[4 * x + 3] != first) return false;
    return true;
}

// Counts the row's pixels into the copies; with `fourth` false the fourth bytes are left out.
template <bool fourth> void count_row(const std::uint8_t* row, int w, Copies& c) {
    int x = 0;
    for (; x + kCopies <= w; x += kCopies) {
        for (int j = 0; j < kCopies; ++j) {
            const std::uint8_t* p = row + 4 * (x + j);
            ++c.count[j][0][p[0]];
            ++c.count[j][1][p[1]];
            ++c.count[j][2][p[2]];
            if (fourth) ++c.count[j][3][p[3]];
        }
    }
    for (; x < w; ++x) {
        const std::uint8_t* p = row + 4 * x;
        ++c.count[0][0][p[0]];
        ++c.count[0][1][p[1]];
        ++c.count[0][2][p[2]];
        if (fourth) ++c.count[0][3][p[3]];
    }
}

} // namespace

void count_histograms_fast(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h,
                           Histograms& histograms) {
    Copies copies;
    std::memset(&copies, 0, sizeof copies);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + pitch * y;
        if (w > 0 && fourth_bytes_equal(row, w)) {
            count_row<false>(row, w, copies);
            copies.count[0][3][row[3]] += static_cast<std::uint32_t>(w);
        } else {
            count_row<true>(row, w, copies);
        }
    }
    for (int lane = 0; lane < 4; ++lane)
        for (int v = 0; v < 256; ++v) {
            std::uint32_t sum = 0;
            for (int j = 0; j < kCopies; ++j)
                sum += copies.count[j][lane][v];
            histograms.lane[lane][v] = sum;
        }
}

void build_pair_tables(const LaneTables& tables, PairTables& pairs) {
    for (int second = 0; second < 256; ++second) {
        const auto green = static_cast<std::uint16_t>(tables.lane[1][second] << 8);
        const auto fourth = static_cast<std::uint32_t>(tables.lane[3][second]) << 24;
        std::uint16_t* low = pairs.low + (second << 8);
        std::uint32_t* high = pairs.high + (second << 8);
        for (int first = 0; first < 256; ++first) {
            low[first] = static_cast<std::uint16_t>(tables.lane[0][first] | green);
            high[first] = static_cast<std::uint32_t>(tables.lane[2][first]) << 16 | fourth;
        }
    }
}

namespace {
// The two halves of the pixel are read as two 16-bit indices: fewer instructions than one
// 32-bit read cut in two.
void map_to(std::uint8_t* out, const PairTables& pairs, const std::uint8_t* in) {
    std::uint16_t first, second;
    std::memcpy(&first, in, 2);
    std::memcpy(&second, in + 2, 2);
    const std::uint32_t q = pairs.low[first] | pairs.high[second];
    std::memcpy(out, &q, 4);
}
} // namespace

void map_frame_pairs(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                     std::ptrdiff_t src_pitch, int w, int h, const PairTables& pairs) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src + src_pitch * y;
        std::uint8_t* out = dst + dst_pitch * y;
        int x = 0;
        // Four pixels a step; each pixel's bytes depend on that pixel alone, so in place too.
        for (; x + 4 <= w; x += 4) {
            map_to(out + 4 * x, pairs, in + 4 * x);
            map_to(out + 4 * x + 4, pairs, in + 4 * x + 4);
            map_to(out + 4 * x + 8, pairs, in + 4 * x + 8);
            map_to(out + 4 * x + 12, pairs, in + 4 * x + 12);
        }
        for (; x < w; ++x)
            map_to(out + 4 * x, pairs, in + 4 * x);
    }
}

} // namespace tutorial
