#include "tutorial_fast.h"

#include "allocate.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tutorial {

namespace {

// Counts of byte pairs: entry (green << 8 | blue) of `low` counts the pixels with that blue and
// green, entry (fourth << 8 | red) of `high` those with that red and fourth byte. Two counters a
// pixel instead of four; the four histograms are the sums along the rows and the columns.
struct PairCounts {
    std::uint32_t low[65536];
    std::uint32_t high[65536];
};

void count_pair(const std::uint8_t* p, PairCounts& c) {
    std::uint16_t first, second;
    std::memcpy(&first, p, 2);
    std::memcpy(&second, p + 2, 2);
    ++c.low[first];
    ++c.high[second];
}

void count_pairs(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h, PairCounts& c) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + pitch * y;
        int x = 0;
        for (; x + 8 <= w; x += 8)
            for (int j = 0; j < 32; j += 4)
                count_pair(row + 4 * x + j, c);
        for (; x < w; ++x)
            count_pair(row + 4 * x, c);
    }
}

#if defined(__SSE2__)
// Vector stores rather than memset, whose string-instruction form for a block this large the
// instruction counts (callgrind) take as one instruction per byte.
void clear(PairCounts& c) {
    auto* p = reinterpret_cast<__m128i*>(&c);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i < sizeof c / sizeof *p; i += 4) {
        _mm_storeu_si128(p + i, zero);
        _mm_storeu_si128(p + i + 1, zero);
        _mm_storeu_si128(p + i + 2, zero);
        _mm_storeu_si128(p + i + 3, zero);
    }
}

// The histograms of the two lanes of a pair table: lane `first` sums each column (the low byte
// of the index), lane `second` each row (the high byte). A band of 32 columns at a time keeps
// its column sums in registers; each row's part of the band goes into that row's vector of sums.
void sum_pairs(const std::uint32_t pairs[65536], std::uint32_t first[256],
               std::uint32_t second[256]) {
    constexpr int kBand = 8; // vectors of four columns
    __m128i rows[256];
    for (__m128i& row : rows)
        row = _mm_setzero_si128();
    for (int band = 0; band < 256; band += 4 * kBand) {
        __m128i columns[kBand];
        for (__m128i& column : columns)
            column = _mm_setzero_si128();
        for (int hi = 0; hi < 256; ++hi) {
            const auto* p = reinterpret_cast<const __m128i*>(pairs + (hi << 8) + band);
            __m128i v[kBand];
            for (int k = 0; k < kBand; ++k) {
                v[k] = _mm_loadu_si128(p + k);
                columns[k] = _mm_add_epi32(columns[k], v[k]);
            }
            const __m128i row =
                _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(v[0], v[1]), _mm_add_epi32(v[2], v[3])),
                              _mm_add_epi32(_mm_add_epi32(v[4], v[5]), _mm_add_epi32(v[6], v[7])));
            rows[hi] = _mm_add_epi32(rows[hi], row);
        }
        for (int k = 0; k < kBand; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(first + band) + k, columns[k]);
    }
    for (int hi = 0; hi < 256; ++hi) {
        __m128i sum = _mm_add_epi32(rows[hi], _mm_srli_si128(rows[hi], 8));
        sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
        second[hi] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
    }
}
#else
void clear(PairCounts& c) {
    std::memset(&c, 0, sizeof c);
}

void sum_pairs(const std::uint32_t pairs[65536], std::uint32_t first[256],
               std::uint32_t second[256]) {
    std::memset(first, 0, 256 * sizeof first[0]);
    for (int hi = 0; hi < 256; ++hi) {
        const std::uint32_t* row = pairs + (hi << 8);
        std::uint32_t sum = 0;
        for (int lo = 0; lo < 256; ++lo) {
            first[lo] += row[lo];
            sum += row[lo];
        }
        second[hi] = sum;
    }
}
#endif

} // namespace

void count_histograms_fast(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h,
                           Histograms& histograms) {
    auto* pairs = static_cast<PairCounts*>(vdf::allocate_scratch(sizeof(PairCounts)));
    if (!pairs) {
        // Without room for the pair counts the plain loop gives the same counts.
        count_histograms(src, pitch, w, h, histograms);
        return;
    }
    clear(*pairs);
    count_pairs(src, pitch, w, h, *pairs);
    sum_pairs(pairs->low, histograms.lane[0], histograms.lane[1]);
    sum_pairs(pairs->high, histograms.lane[2], histograms.lane[3]);
    vdf::release_scratch(pairs);
}

void build_pair_tables(const LaneTables& tables, PairTables& pairs) {
    // Blue and red already widened and in place, so that each row of a table is one of these
    // with the row's second byte or-ed in.
    std::uint16_t blue[256];
    std::uint32_t red[256];
    for (int first = 0; first < 256; ++first) {
        blue[first] = tables.lane[0][first];
        red[first] = static_cast<std::uint32_t>(tables.lane[2][first]) << 16;
    }
    for (int second = 0; second < 256; ++second) {
        const auto green = static_cast<std::uint16_t>(tables.lane[1][second] << 8);
        const auto fourth = static_cast<std::uint32_t>(tables.lane[3][second]) << 24;
        std::uint16_t* low = pairs.low + (second << 8);
        std::uint32_t* high = pairs.high + (second << 8);
        // Unrolled: a row is a few dozen vector steps, and the loop's own work would be half.
#pragma GCC unroll 8
        for (int first = 0; first < 256; ++first)
            low[first] = static_cast<std::uint16_t>(blue[first] | green);
#pragma GCC unroll 8
        for (int first = 0; first < 256; ++first)
            high[first] = red[first] | fourth;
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
        // Eight pixels a step; each pixel's bytes depend on that pixel alone, so in place too.
        for (; x + 8 <= w; x += 8)
            for (int j = 0; j < 32; j += 4)
                map_to(out + 4 * x + j, pairs, in + 4 * x + j);
        for (; x < w; ++x)
            map_to(out + 4 * x, pairs, in + 4 * x);
    }
}

} // namespace tutorial
