/*
 * Computes the auto-adjust of a frame in three passes: histograms of each byte lane, then a table
 * per lane from the low and high cuts, then every byte looked up in its lane's table. auto_adjust
 * chains the fast counting, build_tables and map_frame in that order. The plain count_histograms
 * and map_frame_plain give the same bytes; they serve as the fallback when scratch memory is
 * refused and as the tests' reference.
 */
#include "tutorial_algorithm.h"

#include "allocate.h"
#include "tutorial_fast.h"

#include <bit>
#include <cstring>

namespace tutorial {

// Pixels are read and written as 32-bit words: byte lane 0 is the low byte.
static_assert(std::endian::native == std::endian::little, "little-endian pixel words");

// For 100 pixels this gives 100 × 0.005 + 0.5 = 1.0, so 1. For a single pixel it gives 0.505, so
// 0, and nothing is cut.
std::int64_t cut_count(std::uint64_t pixel_count) {
    return static_cast<std::int64_t>(static_cast<double>(pixel_count) * 0.005 + 0.5);
}

// The loop stops as soon as the running sum passes `cut`. With a cut of 0, k ends one past the
// first non-empty value.
int low_cut(const std::uint32_t histogram[256], std::int64_t cut) {
    std::int64_t sum = 0;
    int k = 0;
    while (sum <= cut && k < 256)
        sum += histogram[k++];
    return k;
}

// This mirrors low_cut from value 255 downwards. Because `k--` runs after the add, the result sits
// one below the last value counted.
int high_cut(const std::uint32_t histogram[256], std::int64_t cut) {
    std::int64_t sum = 0;
    int k = 255;
    while (sum <= cut && k >= 0)
        sum += histogram[k--];
    return k;
}

// The span can be negative: a lane whose pixels all hold 77 gets low 78 and high 76, so the span
// is -2, and the value 77 maps to (-255 / -2) scaled, which is 128.
void build_table(int low, int high, std::uint8_t table[256]) {
    const int span = high - low;
    for (int i = 0; i < 256; ++i) {
        int value;
        if (span == 0) {
            value = i < low ? 0 : (i == low ? 128 : 255);
        } else {
            // The order of the operations is part of the result: at exact halves the product by
            // 1/255 and by 255 may land just below the whole number and truncate one lower.
            const double v =
                static_cast<double>((i - low) * 255) / span * 0.00392156862745098 * 255 + 0.5;
            value = static_cast<int>(v);
        }
        // The clamp is needed because values below `low` give negative results and values above
        // `high` give more than 255.
        table[i] = static_cast<std::uint8_t>(value > 255 ? 255 : (value < 0 ? 0 : value));
    }
}

// For example, an entry mapping 0 to 255 becomes (0 + 255 + 1) / 3 = 85.
void soften_table(std::uint8_t table[256]) {
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>((2 * i + table[i] + 1) / 3);
}

void count_histograms(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h,
                      Histograms& histograms) {
    // Counts only ever increase, so the histograms must start at zero.
    std::memset(&histograms, 0, sizeof histograms);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + pitch * y;
        for (int x = 0; x < w; ++x)
            for (int lane = 0; lane < 4; ++lane)
                ++histograms.lane[lane][row[4 * x + lane]];
    }
}

void build_tables(const Histograms& histograms, std::uint64_t pixel_count, bool third,
                  LaneTables& tables) {
    const std::int64_t cut = cut_count(pixel_count);
    for (int lane = 0; lane < 4; ++lane) {
        build_table(low_cut(histograms.lane[lane], cut), high_cut(histograms.lane[lane], cut),
                    tables.lane[lane]);
        if (third) soften_table(tables.lane[lane]);
    }
}

void map_frame_plain(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                     std::ptrdiff_t src_pitch, int w, int h, const LaneTables& tables) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src + src_pitch * y;
        std::uint8_t* out = dst + dst_pitch * y;
        // Each pixel is four bytes, so k & 3 is the byte's lane. Only 4 × w bytes of a row are
        // touched, which leaves the padding up to the pitch alone.
        for (int k = 0; k < 4 * w; ++k)
            out[k] = tables.lane[k & 3][in[k]];
    }
}

void map_frame(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
               std::ptrdiff_t src_pitch, int w, int h, const LaneTables& tables) {
    // The pair tables are scratch memory for this call only and are released before returning.
    auto* pairs = static_cast<PairTables*>(vdf::allocate_scratch(sizeof(PairTables)));
    if (!pairs) {
        // Without room for the pair tables the plain loop gives the same bytes.
        map_frame_plain(dst, dst_pitch, src, src_pitch, w, h, tables);
        return;
    }
    build_pair_tables(tables, *pairs);
    map_frame_pairs(dst, dst_pitch, src, src_pitch, w, h, *pairs);
    vdf::release_scratch(pairs);
}

void auto_adjust(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                 std::ptrdiff_t src_pitch, int w, int h, bool third) {
    // An empty frame leaves the destination untouched.
    if (w <= 0 || h <= 0) return;
    Histograms histograms;
    count_histograms_fast(src, src_pitch, w, h, histograms);
    LaneTables tables;
    // Both factors are widened first, so w × h cannot overflow int.
    build_tables(histograms, static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h), third,
                 tables);
    map_frame(dst, dst_pitch, src, src_pitch, w, h, tables);
}

} // namespace tutorial
