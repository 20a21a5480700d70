// The edge passes over a whole plane: the luma pass on the 8-grid with the adaptive level, and
// the chroma pass on the 16-grid. Vertical block edges first (columns outer, rows 1 ... h-2
// inner), then horizontal block edges (rows outer, columns 1 ... w-2 inner). Strengths are
// measured on the reference plane, operations act on the working plane.
#pragma once

#include <cstdint>

namespace deblock {

// The strengths a sample frame collects: every non-zero luma strength.
struct Sample {
    std::int64_t sum = 0;
    std::int32_t count = 0;
};

// The level a sample gives: the integer part of its mean, or 0 without a single strength.
std::int32_t level_from_sample(const Sample& sample);

// A grid line whose edge neighbourhood (P-2 ... P3) would leave the plane is skipped whole: its
// strengths are neither measured nor sampled. That happens only when the plane leaves one or two
// samples beyond the grid line; clamping there would invent samples of a partial block.
constexpr int kSamplesAfterEdge = 3;

// The documented computation, position by position with the full three-line strength. `sample`
// collects the strengths when it is not null.
void luma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h, int level,
                     Sample* sample);
void chroma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h);

// The same results as the plain passes when the working plane starts equal to its reference
// (as it does in a frame), without a reference plane: the strength's per-line measures are
// taken before the pass changes their rows and kept in a three-line window, and the edge
// operations of many positions run at once.
void luma_pass(std::int32_t* plane, int w, int h, int level, Sample* sample);
void chroma_pass(std::int32_t* plane, int w, int h);

} // namespace deblock
