// The per-pixel sharpening of the additional stage, steered by the area map.
#include "keenor_area_rows.h"
#include "keenor_rows.h"

#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

// Frame rows y and y + 1 from the unsharpened values of plane rows y + radius - 1 to
// y + radius + 2 (`rows`, the last null where the plane ends first), written to sharp_luma.
// `map[k]` is the map value of the block at frame column 2k.
void sharpen_row_pair(const Geometry& g, const Buffers& b, int y, const double* const rows[4],
                      const double* map, bool two_at_a_time) {
    // Everything the loop reads in locals: stores through intrinsics may alias anything.
    const int last_x = g.padded_w - 2 - g.radius, last_y = g.padded_h - 2 - g.radius;
    const int w = g.w, r = g.radius;
    const double* const row_pointers[4] = {rows[0], rows[1], rows[2], rows[3]};
    double* const out_rows[2] = {b.sharp_luma + static_cast<std::ptrdiff_t>(y + r) * g.padded_w,
                                 b.sharp_luma +
                                     static_cast<std::ptrdiff_t>(y + 1 + r) * g.padded_w};
    for (int x = 0; x < w; x += 2) {
        const double e = map[x / 2];
        if (!(e < 14.5 && e > 4.0)) continue;
        const std::ptrdiff_t c = x + r; // plane column of the block's first pixel
        for (int dy = 0; dy < 2; ++dy) {
            if (y + dy > last_y) break;
            const double* above = row_pointers[dy] + c;
            const double* here = row_pointers[dy + 1] + c;
            const double* below = row_pointers[dy + 2] + c;
            double* out = out_rows[dy] + c;
#ifdef __SSE2__
            if (two_at_a_time && x + 1 <= last_x) {
                // The scalar rule on two lanes, in the same order; a value that is not a number
                // stays as it is, as in the scalar comparisons.
                const __m128d around = _mm_add_pd(
                    _mm_add_pd(_mm_add_pd(_mm_loadu_pd(here + 1), _mm_loadu_pd(here - 1)),
                               _mm_loadu_pd(below)),
                    _mm_loadu_pd(above));
                const __m128d value =
                    _mm_div_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(e), _mm_loadu_pd(here)), around),
                               _mm_set1_pd(e - 4.0));
                const __m128d high = _mm_cmpgt_pd(value, _mm_set1_pd(255.0));
                const __m128d low = _mm_cmple_pd(value, _mm_setzero_pd());
                _mm_storeu_pd(out, _mm_or_pd(_mm_and_pd(high, _mm_set1_pd(255.0)),
                                             _mm_andnot_pd(_mm_or_pd(high, low), value)));
                continue;
            }
#endif
            for (int dx = 0; dx < 2 && x + dx <= last_x; ++dx) {
                const double around = here[dx + 1] + here[dx - 1] + below[dx] + above[dx];
                const double value = (e * here[dx] - around) / (e - 4.0);
                out[dx] = value > 255.0 ? 255.0 : (value <= 0.0 ? 0.0 : value);
            }
        }
    }
    (void)two_at_a_time;
}

// Plane rows y + radius - 1 .. y + radius + 2 of `plane` (null past its end).
void plane_rows(const Geometry& g, const double* plane, int y, const double* rows[4]) {
    for (int k = 0; k < 4; ++k) {
        const int row = y + g.radius - 1 + k;
        rows[k] =
            row < g.padded_h ? plane + static_cast<std::ptrdiff_t>(row) * g.padded_w : nullptr;
    }
}

} // namespace

// Map entries that no block reaches (the last frame column or row with radius 1 and an odd
// frame size) keep their initial 0. Any map value of 4 or less is taken as "no additional
// sharpening" rather than dividing by e - 4 <= 0. A block pixel whose four neighbours would
// leave the plane (possible only past the frame's edge with radius 1) is left alone too.
//
// Every pixel reads the values from before this step: the whole plane is copied to luma_copy
// first.
void sharpen_pixels(const Geometry& g, const Buffers& b) {
    std::memcpy(b.luma_copy, b.sharp_luma, g.plane_size() * sizeof(double));
    std::vector<double> map(static_cast<std::size_t>(g.w + 1) / 2);
    const double* rows[4];
    for (int y = 0; y < g.h; y += 2) {
        for (int x = 0; x < g.w; x += 2)
            map[static_cast<std::size_t>(x / 2)] = b.area_map[g.at(x, y)];
        plane_rows(g, b.luma_copy, y, rows);
        sharpen_row_pair(g, b, y, rows, map.data(), false);
    }
}

void measure_and_sharpen(const Geometry& g, const Buffers& b, const double* measured, int strength,
                         int pixel_threshold) {
    measure_and_sharpen(g, b, measured, strength, pixel_threshold, frame_rows(g), nullptr, nullptr);
}

namespace {

const double* edge_row(const EdgeRows* edge, int row, std::size_t pw) {
    if (!edge || row < edge->first || row >= edge->first + edge->count) return nullptr;
    return edge->values + static_cast<std::size_t>(row - edge->first) * pw;
}

} // namespace

// The two steps row by row: each block row of the map is rated just before the frame rows
// that read it are sharpened, and only the unsharpened rows still read later are kept aside,
// in a ring of four plane rows, instead of the whole plane. The map block row of frame rows
// y and y + 1 reads plane rows from y + radius - 2 on, which the ring still holds when the
// map is measured on sharp_luma. area_map and luma_copy are left alone: nothing reads them
// after this step, on this frame or a later one.
//
// A band of frame rows reads at most the two plane rows before its first plane row and the
// one after its last: where another band writes them, they come from `above` and `below`.
void measure_and_sharpen(const Geometry& g, const Buffers& b, const double* measured, int strength,
                         int pixel_threshold, Rows frame, const EdgeRows* above,
                         const EdgeRows* below) {
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    const int r = g.radius;
    std::vector<double> ring(4 * pw);
    auto saved = [&](int row) { return ring.data() + static_cast<std::size_t>(row % 4) * pw; };
    int y = frame.first; // the frame row pair being sharpened: plane rows from frame.first + r
                         // to y + r - 1 are written
    // A plane row as it was before this step.
    auto original = [&](const double* plane, int row) -> const double* {
        if (plane == b.sharp_luma) {
            if (row >= frame.first + r && row < y + r) return saved(row);
            if (const double* kept = edge_row(above, row, pw)) return kept;
            if (const double* kept = edge_row(below, row, pw)) return kept;
        }
        return plane + static_cast<std::size_t>(row) * pw;
    };
    AreaRows areas(g, b.squares, strength, pixel_threshold);
    std::vector<double> values(static_cast<std::size_t>(areas.blocks_x()) + 1);
    std::vector<double> map(static_cast<std::size_t>(g.w + 1) / 2);
    // The block row whose centre holds plane row y + r; the rows before it are not read.
    int next_block_row = (y + r - 1) / 2;
    for (; y < frame.end(); y += 2) {
        // Plane rows y + r and y + r + 1 always lie in the plane (it reaches radius rows past
        // the frame).
        for (int row : {y + r, y + r + 1})
            std::memcpy(saved(row), b.sharp_luma + static_cast<std::size_t>(row) * pw,
                        pw * sizeof(double));
        const int a = (y + r - 1) / 2;
        for (; next_block_row <= a && next_block_row < areas.blocks_y(); ++next_block_row) {
            const double* rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = original(measured, 2 * next_block_row + k);
            areas.rate(next_block_row, rows, values.data());
        }
        for (int x = 0; x < g.w; x += 2) {
            const int c = (x + r - 1) / 2; // the block column whose centre holds plane column x + r
            map[static_cast<std::size_t>(x / 2)] = a < areas.blocks_y() && c < areas.blocks_x()
                                                       ? values[static_cast<std::size_t>(c)]
                                                       : 0.0;
        }
        const double* rows[4];
        rows[0] = original(b.sharp_luma, y + r - 1);
        rows[1] = saved(y + r);
        rows[2] = saved(y + r + 1);
        rows[3] = y + r + 2 < g.padded_h ? original(b.sharp_luma, y + r + 2) : nullptr;
        sharpen_row_pair(g, b, y, rows, map.data(), true);
    }
}

} // namespace keenor
