// The fast forms of the auto-adjust step's two passes over a frame, each giving exactly the
// plain form's result. Counting counts byte pairs (blue with green, red with the fourth byte):
// two counters a pixel, the four histograms summed from the pair counts once per call. Mapping
// looks up two bytes at once in tables of byte pairs. (An AVX2 form gathering eight pairs at a
// time was tried: on the Xeon we measure on it took twice the time of this scalar loop, gathers
// being slow there.)
#pragma once

#include "tutorial_algorithm.h"

#include <cstddef>
#include <cstdint>

namespace tutorial {

// The four histograms of a w × h frame: the same counts as count_histograms (which it uses
// when the 512 KB of pair counts get no memory).
void count_histograms_fast(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h,
                           Histograms& histograms);

// Blue and green of a pixel map through `low`: entry (green << 8 | blue) holds the two mapped
// bytes the same way. Red and the fourth byte map through `high`, whose entries hold them already
// in place in the pixel (bits 16 to 31), so a pixel is one lookup in each and an or.
struct PairTables {
    std::uint16_t low[65536];
    std::uint32_t high[65536];
};
void build_pair_tables(const LaneTables& tables, PairTables& pairs);

// The rows of map_frame_plain through the pair tables.
void map_frame_pairs(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                     std::ptrdiff_t src_pitch, int w, int h, const PairTables& pairs);

} // namespace tutorial
