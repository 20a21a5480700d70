// The coarse grid of the base stage: border extension, node gains, gain smoothing and node
// slopes.
#include "keenor_rows.h"
#include "keenor_wide.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keenor {

namespace {

int clamp_index(int v, int last) {
    return v < 0 ? 0 : (v > last ? last : v);
}

} // namespace

// Margins take frame lines 1 to radius before the frame and the lines up to the one before the
// last after it, in the same order (not mirrored). A frame too small to have such a line (fewer
// than step + radius pixels across) takes the nearest frame line instead, so only frame
// lines are ever copied.
void extend_borders(const Geometry& g, double* plane) {
    extend_row_ends(g, plane, frame_rows(g));
    extend_margin_rows(g, plane);
}

void extend_row_ends(const Geometry& g, double* plane, Rows frame) {
    const int r = g.radius;
    const int after_x = g.padded_w - r - g.w;
    for (int y = frame.first; y < frame.end(); ++y) {
        double* row = plane + g.at(0, y); // frame column 0
        for (int k = 0; k < r; ++k)
            row[k - r] = row[clamp_index(k + 1, g.w - 1)];
        for (int c = 0; c < after_x; ++c)
            row[g.w + c] = row[clamp_index(g.w - 1 - after_x + c, g.w - 1)];
    }
}

void extend_margin_rows(const Geometry& g, double* plane) {
    const int r = g.radius;
    const int after_y = g.padded_h - r - g.h;
    const std::size_t row_bytes = static_cast<std::size_t>(g.padded_w) * sizeof(double);
    for (int k = 0; k < r; ++k)
        std::memcpy(plane + g.at(-r, k - r), plane + g.at(-r, clamp_index(k + 1, g.h - 1)),
                    row_bytes);
    for (int c = 0; c < after_y; ++c)
        std::memcpy(plane + g.at(-r, g.h + c),
                    plane + g.at(-r, clamp_index(g.h - 1 - after_y + c, g.h - 1)), row_bytes);
}

// A band edge that sits on the mean (possible only with a non-zero offset) cannot be moved by
// any gain: that cut-back test then leaves the gain as it is instead of dividing by zero.
NodeGain node_gain(int mean, int low, int high, double correction, int offset) {
    const int d = high - low;
    double g = d >= 115 ? 1.0 : 1.0 + (correction - 1.0) * (115 - d) / 115.0;
    const double base = static_cast<double>(mean) + offset;
    // Kept as doubles: the truncated ends are only compared, never stored as integers.
    const double a = std::trunc(base + g * (low - mean));
    const double bb = std::trunc(base + g * (high - mean));
    if (bb - a <= 224.0) {
        if (bb > 255.0 && high != mean) g = (255.0 - offset - mean) / (high - mean);
        if (a < 0.0 && low != mean) g = -(static_cast<double>(mean) + offset) / (low - mean);
    }
    return {g, a, bb};
}

void node_gains(const Geometry& g, const Buffers& b, double correction, int offset,
                Kernels kernels) {
    node_gains(g, b, correction, offset, kernels, node_rows(g));
}

void node_gains(const Geometry& g, const Buffers& b, double correction, int offset, Kernels kernels,
                Rows nodes) {
    const std::size_t nx = static_cast<std::size_t>(g.nx);
    const std::size_t end = static_cast<std::size_t>(nodes.end()) * nx;
    std::size_t n = static_cast<std::size_t>(nodes.first) * nx;
    if (kernels == Kernels::fast && wide::avx2()) {
        const wide::NodeBytes bytes{b.node_mean + n, b.node_low + n, b.node_high + n};
        n += wide::node_gains_avx2(bytes, end - n, correction, offset, b.mean_field + n,
                                   b.gain_field + n);
    }
    for (; n < end; ++n) {
        const int mean = b.node_mean[n];
        b.mean_field[n] = mean;
        b.gain_field[n] = node_gain(mean, b.node_low[n], b.node_high[n], correction, offset).gain;
    }
}

void smooth_gains(const Geometry& g, const Buffers& b, Kernels kernels) {
    smooth_gain_rows(g, b, kernels, node_rows(g));
    finish_smooth_gains(g, b);
}

namespace {

// A grid with fewer than three nodes across or down has no interior node to smooth: its gains
// are taken unsmoothed.
bool smoothable(const Geometry& g) {
    return g.nx >= 3 && g.ny >= 3;
}

} // namespace

void smooth_gain_rows(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes) {
    const int nx = g.nx, ny = g.ny;
    if (!smoothable(g)) return;
    for (int i = std::max(nodes.first, 1); i < std::min(nodes.end(), ny - 1); ++i) {
        const double* above = b.gain_field + static_cast<std::ptrdiff_t>(i - 1) * nx;
        const double* here = above + nx;
        const double* below = here + nx;
        double* out = b.smooth_gain + static_cast<std::ptrdiff_t>(i) * nx;
        int j = 1;
        if (kernels == Kernels::fast && wide::avx2())
            j = wide::smooth_row_avx2(above, here, below, nx, out);
        for (; j < nx - 1; ++j) {
            const double sum = above[j - 1] + above[j] + above[j + 1] + here[j - 1] + here[j + 1] +
                               below[j - 1] + below[j] + below[j + 1];
            const double mean = sum / 8.0;
            out[j] = here[j] < mean ? here[j] : mean;
        }
        out[0] = out[1];
        out[nx - 1] = out[nx - 2];
    }
}

void finish_smooth_gains(const Geometry& g, const Buffers& b) {
    const int nx = g.nx, ny = g.ny;
    if (!smoothable(g)) {
        std::memcpy(b.smooth_gain, b.gain_field, g.node_count() * sizeof(double));
        return;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(nx) * sizeof(double);
    std::memcpy(b.smooth_gain, b.smooth_gain + nx, row_bytes);
    std::memcpy(b.smooth_gain + static_cast<std::ptrdiff_t>(ny - 1) * nx,
                b.smooth_gain + static_cast<std::ptrdiff_t>(ny - 2) * nx, row_bytes);
}

namespace {

// Central difference over 2 * step + 1, or 0 at an extremum or plateau.
double slope(double before, double v, double after, double divisor) {
    return (v - before) * (v - after) >= 0.0 ? 0.0 : (after - before) / divisor;
}

#ifdef __SSE2__
// slope on two lanes: a product that is not a number fails the test there too.
__m128d slope_pair(const double* before, const double* v, const double* after, __m128d divisor) {
    const __m128d b = _mm_loadu_pd(before), here = _mm_loadu_pd(v), a = _mm_loadu_pd(after);
    const __m128d flat =
        _mm_cmpge_pd(_mm_mul_pd(_mm_sub_pd(here, b), _mm_sub_pd(here, a)), _mm_setzero_pd());
    return _mm_andnot_pd(flat, _mm_div_pd(_mm_sub_pd(a, b), divisor));
}
#endif

} // namespace

void node_slopes(const Geometry& g, const Buffers& b, Kernels kernels) {
    node_slopes(g, b, kernels, node_rows(g));
}

void node_slopes(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes) {
    const int nx = g.nx;
    const double divisor = 2.0 * g.step + 1.0;
    const double* sg = b.smooth_gain;
    const double* mf = b.mean_field;
    for (int i = std::max(nodes.first, 1); i < std::min(nodes.end(), g.ny - 1); ++i) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(i) * nx;
        int j = 1;
#ifdef __SSE2__
        if (kernels == Kernels::fast) {
            if (wide::avx2())
                j = wide::node_slopes_avx2({sg + row, mf + row, b.d_gain_x + row, b.d_gain_y + row,
                                            b.d_mean_x + row, b.d_mean_y + row},
                                           nx, divisor);
            const __m128d d = _mm_set1_pd(divisor);
            for (; j + 2 < nx; j += 2) {
                const std::ptrdiff_t n = row + j;
                _mm_storeu_pd(b.d_gain_x + n, slope_pair(sg + n - 1, sg + n, sg + n + 1, d));
                _mm_storeu_pd(b.d_gain_y + n, slope_pair(sg + n - nx, sg + n, sg + n + nx, d));
                _mm_storeu_pd(b.d_mean_x + n, slope_pair(mf + n - 1, mf + n, mf + n + 1, d));
                _mm_storeu_pd(b.d_mean_y + n, slope_pair(mf + n - nx, mf + n, mf + n + nx, d));
            }
        }
#endif
        for (; j < nx - 1; ++j) {
            const std::ptrdiff_t n = row + j;
            b.d_gain_x[n] = slope(sg[n - 1], sg[n], sg[n + 1], divisor);
            b.d_gain_y[n] = slope(sg[n - nx], sg[n], sg[n + nx], divisor);
            b.d_mean_x[n] = slope(mf[n - 1], mf[n], mf[n + 1], divisor);
            b.d_mean_y[n] = slope(mf[n - nx], mf[n], mf[n + nx], divisor);
        }
    }
}

} // namespace keenor
