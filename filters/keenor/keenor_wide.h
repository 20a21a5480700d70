// The kernels built for wider vector instructions than the rest (AVX2, x86 builds only) and
// the choice among them, made once when the plug-in loads by what the processor offers.
// Every kernel gives exactly the bytes of the two-lane form beside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keenor::wide {

// True when the AVX2 kernels run: the processor has AVX2 and the tests have not turned them
// off.
bool avx2();
// For the tests, so every level the processor runs is held to the two-lane path: false turns
// the AVX2 kernels off, true turns them on again where the processor and the build have them.
// Returns whether they run now.
bool use_avx2(bool on);

// The colour conversion of the first pixels of one frame row, four at a time: luma into `luma`
// and, where not null, into `sharp`, and the colour differences into `u` and `v` where those
// are not null. Returns how many pixels it did (a multiple of 4; 0 where the build has no AVX2
// form).
int colour_row_avx2(const std::uint8_t* in, int w, double* luma, double* sharp, double* u,
                    double* v);

// The factors of the output conversion, handed over so that both forms use the same numbers.
struct OutputWeights {
    double red_from_v, red_from_u, green_from_u, green_from_v, blue_from_u, blue_from_v;
};

// output_from_source over the first pixels of one frame row, four at a time: returns how many
// it did (a multiple of 4; 0 where the build has no AVX2 form).
int output_row_avx2(const double* luma, const std::uint8_t* in, std::uint8_t* out, int w,
                    const OutputWeights& k);

// The node bytes of some neighbouring nodes.
struct NodeBytes {
    const std::uint8_t *mean, *low, *high;
};

// node_gains over the first of `count` nodes, four at a time: the mean and the gain of each
// (as node_gain gives it) into mean_field and gain_field. Returns how many it did (a multiple
// of 4; 0 where the build has no AVX2 form).
std::size_t node_gains_avx2(const NodeBytes& nodes, std::size_t count, double correction,
                            int offset, double* mean_field, double* gain_field);

// One interior row of nodes, each array from column 0: the smoothed gains and the means, and
// their slopes.
struct NodeSlopes {
    const double *gain, *mean;
    double *gain_dx, *gain_dy, *mean_dx, *mean_dy;
};

// node_slopes over the interior nodes of a row from column 1, four at a time: returns the first
// column it did not do (1 where the build has no AVX2 form).
int node_slopes_avx2(const NodeSlopes& n, int nx, double divisor);

// smooth_gain_rows over the interior nodes of a row from column 1, four at a time, from the node
// rows above, at and below it: returns the first column it did not do (1 where the build has
// no AVX2 form).
int smooth_row_avx2(const double* above, const double* here, const double* below, int nx,
                    double* out);

// The area map's bins of the first values of a row, eight at a time: each value kept within
// low..high and truncated, into `out`; `inside` tells whether none had to be kept. Returns how
// many it did (a multiple of 8; 0 where the build has no AVX2 form).
std::size_t bins_avx2(const double* values, std::size_t count, double low, double high,
                      std::int16_t* out, bool& inside);

// The window values of a row of nodes, split into phases (see keenor_node_statistics.cpp):
// value w of node j at phases[offsets[w] + j], for w below `values`. Every phase has room for
// the nodes rounded up to a multiple of 16 (plus the window's reach).
struct Window {
    const std::int16_t* phases;
    const std::size_t* offsets;
    int values;
};

// The window sums and sums of squares of the first `nodes` nodes, 16 at a time (the stores
// reach the next multiple of 16).
void window_sums_avx2(const Window& w, int nodes, std::int16_t* sums, std::int32_t* squares);
// The count and the sum of each window's values above below[j], 16 nodes at a time.
void counts_above_avx2(const Window& w, int nodes, const std::int16_t* below, std::int16_t* count,
                       std::int16_t* sum);
// The means of the first windows (sums[j] / count) into `means` and truncated into `below`,
// four at a time: returns how many it did (a multiple of 4, at most `nodes`; 0 where the build
// has no AVX2 form).
int window_means_avx2(const std::int16_t* sums, int nodes, double count, double* means,
                      std::int16_t* below);

// What the node bytes of a row of nodes are made from, per node: the window's sum, sum of
// squares and mean, the mean truncated, and the count and the sum of the values above it.
struct WindowTotals {
    const std::int16_t* sums;
    const std::int32_t* squares;
    const double* means;
    const std::int16_t *below, *above_count, *above_sum;
};

// The node bytes (mean, low and high end) of the first nodes from their windows of side `side`,
// four at a time, by the spread and the rule of the two-lane form: returns how many it did (a
// multiple of 4, at most `nodes`; 0 where the build has no AVX2 form).
int node_bytes_avx2(const WindowTotals& t, int nodes, int side, std::uint8_t* mean,
                    std::uint8_t* low, std::uint8_t* high);

// The bins (truncated, low 8 bits) of `groups` times 32 values, eight whole cells of step 4
// each, into 8 entries a group of each of the four phases (`length` entries apart).
void split_32_avx2(const double* values, std::int16_t* out, std::size_t length, std::size_t groups);

// The node arrays of one node line from column 0: the values, the slopes along the row and
// across rows of the gain and of the mean.
struct NodeLine {
    const double *gain, *mean, *gain_dx, *mean_dx, *gain_dy, *mean_dy;
};

// The half of the patches of the first 2 `pairs` cells along a node line that the line alone
// gives (patch_of_columns in keenor_patch.h): the values and slopes along the line, and the
// slopes across it, of each cell's two nodes turned into powers of t. Pair p keeps them at
// powers + kLineValues p: the four powers of the values, then those of the slopes across, each
// the gain and the mean of its first cell, then those of its second. The line has more than
// 2 `pairs` nodes. Does nothing where the build has no AVX2.
constexpr int kLineValues = 32;
void line_powers_avx2(const NodeLine& line, int pairs, double step, double* powers);

// The gain and mean patches of the first 2 `pairs` cells of a row of cells from the line powers
// of its top and bottom node lines, into `patches` as cell_pairs_avx2 takes them. Does nothing
// where the build has no AVX2.
void pair_patches_avx2(const double* top, const double* bottom, int pairs, double* patches);

// One frame row through `pairs` pairs of whole grid cells of step 4, u the row's offset in
// its cells and t[0..3] the pixels' offsets in a cell (t[0] is 0): cell j stretches the four
// luma values from luma + 4 j into out + 4 j by its gain and mean patches. Pair p keeps the
// coefficient c[b][a] (of t^a u^b) of its patches at patches + 64 p + 4 (4 b + a): the gain and
// the mean of its first cell, then those of its second. `bounded`: every smoothed node gain
// and gain slope the patches come from is below kGainBound in magnitude, which lets the cubics
// at u = 0 and t = 0 be left out. Does nothing where the build has no AVX2.
constexpr double kGainBound = 1e290;
// Whether each of n values lies below kGainBound in magnitude (none is infinite or not a
// number); false where the build has no AVX2.
bool below_bound_avx2(const double* v, int n);
void cell_pairs_avx2(const double* patches, int pairs, double u, const double* t, int offset,
                     bool bounded, const double* luma, double* out);

} // namespace keenor::wide
