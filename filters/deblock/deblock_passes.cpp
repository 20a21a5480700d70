/*
 * Runs the edge passes over whole planes. The plain passes walk every grid line, measure each
 * position's strength on the reference plane and apply the decision to the working plane. The fast
 * passes hand the plane to EdgeRows, which does the whole pass in one call to all().
 */
#include "deblock_passes.h"

#include "deblock_edges.h"
#include "deblock_fast_edges.h"

#include <cstddef>

namespace deblock {

namespace {

template <class Decide>
void edge_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h, int grid,
                     Decide decide) {
    const std::ptrdiff_t row = w;
    // Grid lines sit at x = grid - 1, 2 grid - 1, and so on. A line on the last column, or one
    // edge_fits rejects, ends the loop. Vertical lines all run before any horizontal one.
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid) {
        // The first and last rows are left out, so the strength's lines above and below stay
        // inside the plane.
        for (int y = 1; y <= h - 2; ++y) {
            const std::ptrdiff_t p = y * row + x;
            apply(decide(edge_strength(reference + p, 1, row)), plane + p, 1);
        }
    }
    for (int y = grid - 1; y < h - 1 && edge_fits(y, h); y += grid) {
        for (int x = 1; x <= w - 2; ++x) {
            const std::ptrdiff_t p = y * row + x;
            apply(decide(edge_strength(reference + p, row, 1)), plane + p, row);
        }
    }
}

} // namespace

std::int32_t level_from_sample(const Sample& sample) {
    // The integer mean, truncated: a sum of 10 over 4 strengths gives level 2. An empty sample
    // gives 0 rather than dividing by zero.
    return sample.count != 0 ? static_cast<std::int32_t>(sample.sum / sample.count) : 0;
}

void luma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h, int level,
                     Sample* sample) {
    edge_pass_plain(plane, reference, w, h, kLumaGrid, [&](int s) {
        // Only positive strengths enter the sample, and only when a sample was given.
        if (sample && s > 0) {
            sample->sum += s;
            sample->count += 1;
        }
        return luma_decision(level, s);
    });
}

void chroma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h) {
    edge_pass_plain(plane, reference, w, h, kChromaGrid, chroma_decision);
}

void luma_pass(std::int32_t* plane, int w, int h, int level, Sample* sample) {
    // There is no reference plane here: the same plane is measured and changed.
    EdgeRows rows({plane, w}, h, kLumaGrid, luma_table(level), sample);
    rows.all();
}

void chroma_pass(std::int32_t* plane, int w, int h) {
    EdgeRows rows({plane, w}, h, kChromaGrid, chroma_table(), nullptr);
    rows.all();
}

} // namespace deblock
