// Gain and mean from the nodes to every pixel (bicubic patches, coefficients once per cell),
// and the stretch of luma away from its local mean.
#include "keenor_patch.h"
#include "keenor_rows.h"
#include "keenor_wide.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

#ifdef __SSE2__
// Two doubles side by side, with the arithmetic the patch formulas use: SSE2 adds and
// multiplies round each lane exactly as the scalar instructions do, and nothing is
// contracted, so a formula gives in each lane the bits it gives on doubles.
struct Lanes {
    __m128d v;
    Lanes() = default;
    explicit Lanes(double d) : v(_mm_set1_pd(d)) {}
    explicit Lanes(__m128d d) : v(d) {}
};
inline Lanes operator+(Lanes a, Lanes b) {
    return Lanes(_mm_add_pd(a.v, b.v));
}
inline Lanes operator-(Lanes a, Lanes b) {
    return Lanes(_mm_sub_pd(a.v, b.v));
}
inline Lanes operator*(Lanes a, Lanes b) {
    return Lanes(_mm_mul_pd(a.v, b.v));
}
inline Lanes operator*(double a, Lanes b) {
    return Lanes(a) * b;
}
#endif

using Patch = PatchOf<double>;
using Corners = CornersOf<double>;
using Cubic = CubicOf<double>;

double at_t(const Cubic& c, double t) {
    return ((c.q[3] * t + c.q[2]) * t + c.q[1]) * t + c.q[0];
}

// Corners of cell (i, j) from node arrays; node lines beyond the grid repeat the last one.
[[gnu::always_inline]] inline Corners corners(const Geometry& g, const double* value,
                                              const double* dx, const double* dy, int i, int j) {
    const int j1 = std::min(j + 1, g.nx - 1), i1 = std::min(i + 1, g.ny - 1);
    const std::ptrdiff_t n[4] = {
        static_cast<std::ptrdiff_t>(i) * g.nx + j, static_cast<std::ptrdiff_t>(i) * g.nx + j1,
        static_cast<std::ptrdiff_t>(i1) * g.nx + j1, static_cast<std::ptrdiff_t>(i1) * g.nx + j};
    Corners k;
    for (int c = 0; c < 4; ++c) {
        k.f[c] = value[n[c]];
        k.ft[c] = dx[n[c]] * g.step;
        k.fu[c] = dy[n[c]] * g.step;
    }
    return k;
}

// First and last frame line that cell `index` of `cells` fills. The last cell also takes the
// frame line on its far node line when the step divides the frame size less one: that line
// then gets the patch at t (or u) = 1, the curve between the nodes of that line.
void cell_span(int index, int cells, int step, int size, int& first, int& last) {
    first = index * step;
    last = index == cells - 1 ? size - 1 : std::min(first + step - 1, size - 1);
}

void apply_row(const Buffers& b, std::ptrdiff_t from, int count, int offset) {
    for (std::ptrdiff_t p = from; p < from + count; ++p) {
        const double mean = b.mean_plane[p];
        b.sharp_luma[p] = mean + offset + (b.luma[p] - mean) * b.gain_plane[p];
    }
}

// Every pixel evaluates its two patches from scratch: the reference for the fast path.
void interpolate_plain(const Geometry& g, const Buffers& b, Rows cells) {
    const int cells_x = std::max(g.nx - 1, 1), cells_y = std::max(g.ny - 1, 1);
    for (int i = cells.first; i < cells.end(); ++i) {
        for (int j = 0; j < cells_x; ++j) {
            const Patch gain = make_patch(corners(g, b.smooth_gain, b.d_gain_x, b.d_gain_y, i, j));
            const Patch mean = make_patch(corners(g, b.mean_field, b.d_mean_x, b.d_mean_y, i, j));
            int y0, y1, x0, x1;
            cell_span(i, cells_y, g.step, g.h, y0, y1);
            cell_span(j, cells_x, g.step, g.w, x0, x1);
            for (int y = y0; y <= y1; ++y) {
                const double u = static_cast<double>(y - y0) / g.step;
                for (int x = x0; x <= x1; ++x) {
                    const double t = static_cast<double>(x - x0) / g.step;
                    b.gain_plane[g.at(x, y)] = at_t(at_u(gain, u), t);
                    b.mean_plane[g.at(x, y)] = at_t(at_u(mean, u), t);
                }
            }
        }
    }
}

#ifdef __SSE2__
// Corners of the gain patch (low lanes) and the mean patch (high lanes) of cell (i, j).
[[gnu::always_inline]] inline CornersOf<Lanes> both_corners(const Geometry& g, const Buffers& b,
                                                            int i, int j) {
    const Corners gain = corners(g, b.smooth_gain, b.d_gain_x, b.d_gain_y, i, j);
    const Corners mean = corners(g, b.mean_field, b.d_mean_x, b.d_mean_y, i, j);
    CornersOf<Lanes> k;
    for (int c = 0; c < 4; ++c) {
        k.f[c] = Lanes(_mm_set_pd(mean.f[c], gain.f[c]));
        k.ft[c] = Lanes(_mm_set_pd(mean.ft[c], gain.ft[c]));
        k.fu[c] = Lanes(_mm_set_pd(mean.fu[c], gain.fu[c]));
    }
    return k;
}

// at_t on two lanes.
__m128d cubic(const __m128d q[4], __m128d t) {
    return _mm_add_pd(
        _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(q[3], t), q[2]), t), q[1]), t),
        q[0]);
}

// The patches of a row of cells side by side in pairs of cells, as the AVX2 kernel takes them
// (keenor_wide.h): coefficient c[b][a] of cell j at patch_slot(j) + 4 (4 b + a), the gain
// then the mean.
constexpr int kPairValues = 64;
double* patch_slot(double* patches, int j) {
    return patches + static_cast<std::ptrdiff_t>(j / 2) * kPairValues + 2 * (j % 2);
}
void store_patch(const PatchOf<Lanes>& p, double* slot) {
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a)
            _mm_storeu_pd(slot + 4 * (4 * b + a), p.c[b][a].v);
}

// The node arrays of node line i (node lines beyond the grid repeat the last one).
wide::NodeLine node_line(const Geometry& g, const Buffers& b, int i) {
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(std::min(i, g.ny - 1)) * g.nx;
    return {b.smooth_gain + n, b.mean_field + n, b.d_gain_x + n,
            b.d_mean_x + n,    b.d_gain_y + n,   b.d_mean_y + n};
}

// Whether the gains of a node line and their slopes lie below wide::kGainBound in magnitude.
bool line_bounded(const wide::NodeLine& line, int nx) {
    return wide::below_bound_avx2(line.gain, nx) && wide::below_bound_avx2(line.gain_dx, nx) &&
           wide::below_bound_avx2(line.gain_dy, nx);
}

// One frame row of one cell: n pixels from its first (N, when not 0, is n known in advance),
// two at a time, the stretch of luma done while gain and mean are at hand.
template <int N>
[[gnu::always_inline]] inline void cell_row(const double* slot, Lanes u, const double* t, int n,
                                            __m128d off, const double* luma, double* out) {
    if (N) n = N;
    PatchOf<Lanes> patch;
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a)
            patch.c[b][a] = Lanes(_mm_loadu_pd(slot + 4 * (4 * b + a)));
    const CubicOf<Lanes> both = at_u(patch, u);
    __m128d gq[4], mq[4];
    for (int a = 0; a < 4; ++a) {
        gq[a] = _mm_unpacklo_pd(both.q[a].v, both.q[a].v);
        mq[a] = _mm_unpackhi_pd(both.q[a].v, both.q[a].v);
    }
    int l = 0;
    for (; l + 1 < n; l += 2) {
        const __m128d tl = _mm_loadu_pd(t + l);
        const __m128d gv = cubic(gq, tl);
        const __m128d mv = cubic(mq, tl);
        const __m128d stretch = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(luma + l), mv), gv);
        _mm_storeu_pd(out + l, _mm_add_pd(_mm_add_pd(mv, off), stretch));
    }
    if (l < n) { // an odd cell width: the last pixel in the low lanes alone
        const __m128d tl = _mm_set1_pd(t[l]);
        const __m128d gv = cubic(gq, tl);
        const __m128d mv = cubic(mq, tl);
        const __m128d stretch = _mm_mul_pd(_mm_sub_pd(_mm_load_sd(luma + l), mv), gv);
        _mm_store_sd(out + l, _mm_add_pd(_mm_add_pd(mv, off), stretch));
    }
}

// The same sharpened luma with the gain and mean patches of a cell built side by side, once
// per row of cells, each cubic in t formed once per cell and frame row, two pixels at a time,
// and the stretch of luma done while the values are at hand. The frame is walked row by row,
// so luma and sharp_luma stream through memory in order. gain_plane and mean_plane are left
// alone: they are scratch that nothing reads after this step, on this frame or a later one.
// Every cell but the last of a row is `step` pixels wide; STEP, when not 0, is that step.
// With a sink the rows of each row of cells go to rows of its own and then to the sink.
template <int STEP>
void interpolate_fast(const Geometry& g, const Buffers& b, int offset, Rows cells,
                      const SharpRowsSink* sink) {
    // Offsets within a cell as fractions of the step, 0 up to 1 inclusive: no cell reaches
    // further than the step or the frame.
    const int reach = std::min(g.step, std::max(g.w, g.h));
    std::vector<double> steps(static_cast<std::size_t>(reach) + 1);
    for (int l = 0; l <= reach; ++l)
        steps[static_cast<std::size_t>(l)] = static_cast<double>(l) / g.step;
    const double* t = steps.data();
    const __m128d off = _mm_set1_pd(offset);
    const int cells_x = std::max(g.nx - 1, 1), cells_y = std::max(g.ny - 1, 1);
    // The scratch arrays below are not cleared: every value is written before it is read.
    const auto patches = std::make_unique_for_overwrite<double[]>(
        static_cast<std::size_t>((cells_x + 1) / 2) * kPairValues);
    // Pairs of whole cells of step 4 with AVX2 (a row with a whole cell is wider than 4 pixels,
    // so the four offsets are in `steps`). The last cell joins them where it is a whole cell
    // too, not one that also takes the last node line's column.
    int last_x0, last_x1;
    cell_span(cells_x - 1, cells_x, g.step, g.w, last_x0, last_x1);
    const int whole_cells = last_x1 - last_x0 + 1 == g.step ? cells_x : cells_x - 1;
    const int pairs = STEP == 4 && wide::avx2() ? whole_cells / 2 : 0;
    const auto powers = std::make_unique_for_overwrite<double[]>(
        2 * static_cast<std::size_t>(pairs) * wide::kLineValues);
    double* top_powers = powers.get();
    bool top_bounded = false;
    double* bottom_powers = top_powers + static_cast<std::ptrdiff_t>(pairs) * wide::kLineValues;
    // A row of cells has at most step + 1 frame rows (the last one also takes the last line).
    const std::ptrdiff_t sink_stride = g.w;
    const auto sink_rows = std::make_unique_for_overwrite<double[]>(
        sink ? static_cast<std::size_t>(std::min<std::int64_t>(g.step + std::int64_t{1}, g.h)) *
                   static_cast<std::size_t>(g.w)
             : 0);
    for (int i = cells.first; i < cells.end(); ++i) {
        int y0, y1;
        cell_span(i, cells_y, g.step, g.h, y0, y1);
        int j = 0;
        bool bounded = false;
        if (pairs) {
            // Each node line is checked once: the bottom line of this row of cells is the top
            // line of the next.
            if (i == cells.first) top_bounded = line_bounded(node_line(g, b, i), g.nx);
            const bool bottom_bounded = line_bounded(node_line(g, b, i + 1), g.nx);
            bounded = top_bounded && bottom_bounded;
            top_bounded = bottom_bounded;
            // The top node line's powers are the bottom line's of the row of cells before.
            if (i == cells.first)
                wide::line_powers_avx2(node_line(g, b, i), pairs, g.step, top_powers);
            wide::line_powers_avx2(node_line(g, b, i + 1), pairs, g.step, bottom_powers);
            wide::pair_patches_avx2(top_powers, bottom_powers, pairs, patches.get());
            std::swap(top_powers, bottom_powers);
            j = 2 * pairs;
        }
        for (; j < cells_x; ++j)
            store_patch(make_patch(both_corners(g, b, i, j)), patch_slot(patches.get(), j));
        for (int y = y0; y <= y1; ++y) {
            const Lanes u(t[y - y0]);
            const std::ptrdiff_t row = g.at(0, y);
            const double* luma = b.luma + row;
            double* out = sink ? sink_rows.get() + (y - y0) * sink_stride : b.sharp_luma + row;
            if (pairs) {
                wide::cell_pairs_avx2(patches.get(), pairs, t[y - y0], t, offset, bounded, luma,
                                      out);
                luma += static_cast<std::ptrdiff_t>(2 * pairs) * g.step;
                out += static_cast<std::ptrdiff_t>(2 * pairs) * g.step;
            }
            int j = 2 * pairs;
            for (; j + 1 < cells_x; ++j, luma += g.step, out += g.step)
                cell_row<STEP>(patch_slot(patches.get(), j), u, t, g.step, off, luma, out);
            if (j < cells_x) {
                int x0, x1;
                cell_span(j, cells_x, g.step, g.w, x0, x1);
                cell_row<0>(patch_slot(patches.get(), j), u, t, x1 - x0 + 1, off, luma, out);
            }
        }
        if (sink) sink->take(sink->context, Rows{y0, y1 - y0 + 1}, sink_rows.get(), sink_stride);
    }
}
#endif

} // namespace

Rows cell_rows(const Geometry& g) {
    return {0, g.step == 1 ? g.h : std::max(g.ny - 1, 1)};
}

void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels) {
    interpolate_and_apply(g, b, offset, kernels, cell_rows(g));
}

void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels,
                           Rows cells) {
    interpolate_and_apply(g, b, offset, kernels, cells, nullptr);
}

namespace {

// Hands frame rows of sharp_luma to the sink, if there is one.
void give_rows(const Geometry& g, const Buffers& b, const SharpRowsSink* sink, int first,
               int last) {
    if (sink)
        sink->take(sink->context, Rows{first, last - first + 1}, b.sharp_luma + g.at(0, first),
                   g.padded_w);
}

} // namespace

void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels,
                           Rows cells, const SharpRowsSink* sink) {
    if (cells.count <= 0) return;
    if (g.step == 1) {
        // Every pixel is a node: a row of cells is a frame row.
        for (int y = cells.first; y < cells.end(); ++y) {
            const std::ptrdiff_t node = static_cast<std::ptrdiff_t>(y) * g.nx;
            std::copy(b.smooth_gain + node, b.smooth_gain + node + g.w, b.gain_plane + g.at(0, y));
            std::copy(b.mean_field + node, b.mean_field + node + g.w, b.mean_plane + g.at(0, y));
            apply_row(b, g.at(0, y), g.w, offset);
            give_rows(g, b, sink, y, y);
        }
        return;
    }
#ifdef __SSE2__
    if (kernels == Kernels::fast) {
        if (g.step == 4)
            interpolate_fast<4>(g, b, offset, cells, sink);
        else
            interpolate_fast<0>(g, b, offset, cells, sink);
        return;
    }
#endif
    (void)kernels;
    interpolate_plain(g, b, cells);
    const int cells_y = cell_rows(g).count;
    int first, last, unused;
    cell_span(cells.first, cells_y, g.step, g.h, first, unused);
    cell_span(cells.end() - 1, cells_y, g.step, g.h, unused, last);
    for (int y = first; y <= last; ++y)
        apply_row(b, g.at(0, y), g.w, offset);
    give_rows(g, b, sink, first, last);
}

} // namespace keenor
