// The per-pixel sharpening of the additional stage, steered by the area map.
#include "keenor_algorithm.h"

#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

// Frame rows y and y + 1 from the unsharpened values of plane rows y + radius - 1 to
// y + radius + 2 (`rows`, the last null where the plane ends first), written to sharp_luma.
void sharpen_row_pair(const Geometry& g, const Buffers& b, int y, const double* const rows[4],
                      Kernels kernels) {
    const int last_x = g.padded_w - 2 - g.radius, last_y = g.padded_h - 2 - g.radius;
    const std::ptrdiff_t pw = g.padded_w;
    for (int x = 0; x < g.w; x += 2) {
        const double e = b.area_map[g.at(x, y)];
        if (!(e < 14.5 && e > 4.0)) continue;
        const std::ptrdiff_t c = x + g.radius; // plane column of the block's first pixel
        for (int dy = 0; dy < 2; ++dy) {
            if (y + dy > last_y) break;
            const double* above = rows[dy] + c;
            const double* here = rows[dy + 1] + c;
            const double* below = rows[dy + 2] + c;
            double* out = b.sharp_luma + (y + dy + g.radius) * pw + c;
            int dx = 0;
#ifdef __SSE2__
            if (kernels == Kernels::fast && x + 1 <= last_x) {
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
            for (; dx < 2 && x + dx <= last_x; ++dx) {
                const double around = here[dx + 1] + here[dx - 1] + below[dx] + above[dx];
                const double value = (e * here[dx] - around) / (e - 4.0);
                out[dx] = value > 255.0 ? 255.0 : (value <= 0.0 ? 0.0 : value);
            }
        }
    }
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
// Every pixel reads the values from before this step. The plain path copies the whole plane
// to luma_copy first. The fast path keeps only the three plane rows it still reads after
// writing them, in a ring of its own, and reads the row below those straight from sharp_luma,
// which it has not written yet; luma_copy is left alone, as nothing reads it after this step,
// on this frame or a later one.
void sharpen_pixels(const Geometry& g, const Buffers& b, Kernels kernels) {
    const double* rows[4];
    if (kernels == Kernels::plain) {
        std::memcpy(b.luma_copy, b.sharp_luma, g.plane_size() * sizeof(double));
        for (int y = 0; y < g.h; y += 2) {
            plane_rows(g, b.luma_copy, y, rows);
            sharpen_row_pair(g, b, y, rows, kernels);
        }
        return;
    }
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    std::vector<double> ring(3 * pw);
    auto saved = [&](int row) { return ring.data() + static_cast<std::size_t>(row % 3) * pw; };
    auto save = [&](int row) {
        std::memcpy(saved(row), b.sharp_luma + static_cast<std::size_t>(row) * pw,
                    pw * sizeof(double));
    };
    // Rows y + radius and y + radius + 1 always lie in the plane (it reaches radius rows past
    // the frame), so do the rows saved here.
    save(g.radius - 1);
    for (int y = 0; y < g.h; y += 2) {
        save(y + g.radius);
        save(y + g.radius + 1);
        plane_rows(g, b.sharp_luma, y, rows);
        for (int k = 0; k < 3; ++k)
            rows[k] = saved(y + g.radius - 1 + k);
        sharpen_row_pair(g, b, y, rows, kernels);
    }
}

} // namespace keenor
