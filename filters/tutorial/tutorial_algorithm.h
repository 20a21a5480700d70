// The auto-adjust step: per byte lane (blue, green, red and the fourth byte) a histogram over
// the whole frame, a low and a high cut that leave out the darkest and the brightest half per
// cent of the pixels, and a table that maps the range between the cuts onto 0 to 255.
// Frames lie row by row, `pitch` bytes apart, four bytes per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tutorial {

struct Histograms {
    std::uint32_t lane[4][256];
};

struct LaneTables {
    std::uint8_t lane[4][256];
};

// Pixels cut off at each end: N × 0.005 + 0.5 in double precision, truncated.
std::int64_t cut_count(std::uint64_t pixel_count);

// The first value past the darkest `cut` pixels: one more than the value whose count first
// lifts the running sum above `cut` (1 to 256).
int low_cut(const std::uint32_t histogram[256], std::int64_t cut);
// Likewise from the bright end: one less than that value (-1 to 254).
int high_cut(const std::uint32_t histogram[256], std::int64_t cut);

// The table of one lane for the cuts `low` and `high`, span D = high - low:
//   v = (((i - low) * 255) / D) * 0.00392156862745098 * 255 + 0.5, in double precision and in
//   exactly this order, truncated and clamped to 0..255.
// A span of 0 would divide by zero: then the values below the cut give 0, the cut value
// itself 128 and the values above it 255 (the step the formula approaches from both sides,
// with the single value in the middle as for a lane whose values are all equal).
void build_table(int low, int high, std::uint8_t table[256]);

// `third`: the correction at a third of its strength. Every entry moves from the value it maps
// a third of the way towards the stretched value: (2 × i + table[i]) / 3, rounded to nearest.
void soften_table(std::uint8_t table[256]);

// The four histograms of a w × h frame.
void count_histograms(const std::uint8_t* src, std::ptrdiff_t pitch, int w, int h,
                      Histograms& histograms);

// The tables of a frame from its histograms (with `third`, softened).
void build_tables(const Histograms& histograms, std::uint64_t pixel_count, bool third,
                  LaneTables& tables);

// Every byte of the w × h source through its lane's table into the first w pixels of the
// destination rows.
void map_frame_plain(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                     std::ptrdiff_t src_pitch, int w, int h, const LaneTables& tables);
// The same bytes, faster (tutorial_fast.h); the plain loop when the pair tables get no memory.
void map_frame(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
               std::ptrdiff_t src_pitch, int w, int h, const LaneTables& tables);

// The whole step: counts, cuts, tables and mapping.
void auto_adjust(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                 std::ptrdiff_t src_pitch, int w, int h, bool third);

} // namespace tutorial
