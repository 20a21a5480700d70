// The coarse grid of the base stage: border extension, node statistics, node gains, gain
// smoothing and node slopes.
#include "keenor_algorithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace keenor {

namespace {

int clamp_index(int v, int last) {
    return v < 0 ? 0 : (v > last ? last : v);
}

// Band end for the node bytes: above 255 gives 255, at or below 0 gives 0, else truncated.
std::uint8_t band_byte(double v) {
    return static_cast<std::uint8_t>(clamp_to_byte(v));
}

// The node bytes from a window's mean and its spread (the sum of count times squared
// deviation over the histogram's bins).
void store_node(const Geometry& g, const Buffers& b, std::size_t node, double mean,
                std::int64_t spread) {
    const int k = 2 * g.radius + 1;
    const double variance = static_cast<double>(spread) / (static_cast<double>(k) * k);
    const int s = static_cast<int>(std::sqrt(variance));
    b.node_mean[node] = static_cast<std::uint8_t>(static_cast<int>(mean));
    b.node_low[node] = band_byte(mean - 10.0 * s / k);
    b.node_high[node] = band_byte(mean + 10.0 * s / k);
}

// Window values straight from the plane and a pass over all 256 bins: the reference.
void node_statistics_plain(const Geometry& g, const Buffers& b) {
    const int k = 2 * g.radius + 1;
    const double count = static_cast<double>(k) * k;
    std::int64_t histogram[256];
    for (int i = 0; i < g.ny; ++i) {
        for (int j = 0; j < g.nx; ++j) {
            std::fill(histogram, histogram + 256, 0);
            std::int64_t sum = 0;
            const double* window =
                b.luma + static_cast<std::ptrdiff_t>(i) * g.step * g.padded_w + j * g.step;
            for (int wy = 0; wy < k; ++wy, window += g.padded_w) {
                for (int wx = 0; wx < k; ++wx) {
                    // luma holds only converted values and copies of them: 0..255.
                    const int bin = static_cast<int>(window[wx]) & 0xff;
                    ++histogram[bin];
                    sum += bin;
                }
            }
            const double mean = static_cast<double>(sum) / count;
            std::int64_t spread = 0; // integers: the order of the bins cannot change the sum
            for (int bin = 0; bin < 256; ++bin)
                spread += histogram[bin] * b.squares[static_cast<int>(bin - mean)];
            store_node(g, b, static_cast<std::size_t>(i) * g.nx + j, mean, spread);
        }
    }
}

// The statistics of one node row from a band of bins: each node's window bins are counted,
// then only the bins in use are visited, through the window itself: a bin's count is taken
// (and cleared) at its first visit, so a bin met again adds 0. K is the window side, known at
// compile time for the usual radii so the window loops unroll; 0 means read it from `g`.
template <int K>
void node_row_fast(const Geometry& g, const Buffers& b, const std::uint8_t* band, int i,
                   std::int32_t* histogram) {
    const int k = K ? K : 2 * g.radius + 1;
    const double count = static_cast<double>(k) * k;
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    for (int j = 0; j < g.nx; ++j) {
        const std::uint8_t* window = band + static_cast<std::size_t>(j) * g.step;
        std::int64_t sum = 0;
        for (int wy = 0; wy < k; ++wy) {
            const std::uint8_t* row = window + wy * pw;
            for (int wx = 0; wx < k; ++wx) {
                ++histogram[row[wx]];
                sum += row[wx];
            }
        }
        const double mean = static_cast<double>(sum) / count;
        // trunc(bin - mean) in integers: the mean is a fraction with denominator count, so a
        // bin above it lies a whole number above ceil(mean) and a bin below it a whole number
        // below floor(mean) (the double quotient is far too close to move past one).
        const int below = static_cast<int>(mean);
        const int above = static_cast<double>(below) == mean ? below : below + 1;
        std::int64_t spread = 0;
        for (int wy = 0; wy < k; ++wy) {
            const std::uint8_t* row = window + wy * pw;
            for (int wx = 0; wx < k; ++wx) {
                const int bin = row[wx];
                spread += static_cast<std::int64_t>(histogram[bin]) *
                          b.squares[bin - (bin > below ? above : below)];
                histogram[bin] = 0;
            }
        }
        store_node(g, b, static_cast<std::size_t>(i) * g.nx + j, mean, spread);
    }
}

// The same sums with the bins of each band of window rows taken once per node row.
void node_statistics_fast(const Geometry& g, const Buffers& b) {
    const int k = 2 * g.radius + 1;
    std::vector<std::uint8_t> band(static_cast<std::size_t>(k) *
                                   static_cast<std::size_t>(g.padded_w));
    std::int32_t histogram[256] = {};
    for (int i = 0; i < g.ny; ++i) {
        const double* rows = b.luma + static_cast<std::ptrdiff_t>(i) * g.step * g.padded_w;
        for (std::size_t n = 0; n < band.size(); ++n)
            band[n] = static_cast<std::uint8_t>(static_cast<int>(rows[n]) & 0xff);
        switch (k) {
        case 3:
            node_row_fast<3>(g, b, band.data(), i, histogram);
            break;
        case 5:
            node_row_fast<5>(g, b, band.data(), i, histogram);
            break;
        case 7:
            node_row_fast<7>(g, b, band.data(), i, histogram);
            break;
        case 9:
            node_row_fast<9>(g, b, band.data(), i, histogram);
            break;
        default:
            node_row_fast<0>(g, b, band.data(), i, histogram);
            break;
        }
    }
}

} // namespace

// Margins take frame lines 1 to radius before the frame and the lines up to the one before the
// last after it, in the same order (not mirrored). A frame too small to have such a line (fewer
// than step + radius pixels across) takes the nearest frame line instead, so only frame
// lines are ever copied.
void extend_borders(const Geometry& g, double* plane) {
    const int r = g.radius;
    const int after_x = g.padded_w - r - g.w;
    const int after_y = g.padded_h - r - g.h;
    for (int y = 0; y < g.h; ++y) {
        double* row = plane + g.at(0, y); // frame column 0
        for (int k = 0; k < r; ++k)
            row[k - r] = row[clamp_index(k + 1, g.w - 1)];
        for (int c = 0; c < after_x; ++c)
            row[g.w + c] = row[clamp_index(g.w - 1 - after_x + c, g.w - 1)];
    }
    const std::size_t row_bytes = static_cast<std::size_t>(g.padded_w) * sizeof(double);
    for (int k = 0; k < r; ++k)
        std::memcpy(plane + g.at(-r, k - r), plane + g.at(-r, clamp_index(k + 1, g.h - 1)),
                    row_bytes);
    for (int c = 0; c < after_y; ++c)
        std::memcpy(plane + g.at(-r, g.h + c),
                    plane + g.at(-r, clamp_index(g.h - 1 - after_y + c, g.h - 1)), row_bytes);
}

void node_statistics(const Geometry& g, const Buffers& b, Kernels kernels) {
    if (kernels == Kernels::fast)
        node_statistics_fast(g, b);
    else
        node_statistics_plain(g, b);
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

void node_gains(const Geometry& g, const Buffers& b, double correction, int offset) {
    const std::size_t count = g.node_count();
    for (std::size_t n = 0; n < count; ++n) {
        const int mean = b.node_mean[n];
        b.mean_field[n] = mean;
        b.gain_field[n] = node_gain(mean, b.node_low[n], b.node_high[n], correction, offset).gain;
    }
}

// A grid with fewer than three nodes across or down has no interior node to smooth: its gains
// are taken unsmoothed.
void smooth_gains(const Geometry& g, const Buffers& b) {
    const int nx = g.nx, ny = g.ny;
    if (nx < 3 || ny < 3) {
        std::memcpy(b.smooth_gain, b.gain_field, g.node_count() * sizeof(double));
        return;
    }
    for (int i = 1; i < ny - 1; ++i) {
        const double* above = b.gain_field + static_cast<std::ptrdiff_t>(i - 1) * nx;
        const double* here = above + nx;
        const double* below = here + nx;
        double* out = b.smooth_gain + static_cast<std::ptrdiff_t>(i) * nx;
        for (int j = 1; j < nx - 1; ++j) {
            const double sum = above[j - 1] + above[j] + above[j + 1] + here[j - 1] + here[j + 1] +
                               below[j - 1] + below[j] + below[j + 1];
            const double mean = sum / 8.0;
            out[j] = here[j] < mean ? here[j] : mean;
        }
        out[0] = out[1];
        out[nx - 1] = out[nx - 2];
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

} // namespace

void node_slopes(const Geometry& g, const Buffers& b) {
    const int nx = g.nx;
    const double divisor = 2.0 * g.step + 1.0;
    for (int i = 1; i < g.ny - 1; ++i) {
        for (int j = 1; j < nx - 1; ++j) {
            const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(i) * nx + j;
            const double* sg = b.smooth_gain;
            const double* mf = b.mean_field;
            b.d_gain_x[n] = slope(sg[n - 1], sg[n], sg[n + 1], divisor);
            b.d_gain_y[n] = slope(sg[n - nx], sg[n], sg[n + nx], divisor);
            b.d_mean_x[n] = slope(mf[n - 1], mf[n], mf[n + 1], divisor);
            b.d_mean_y[n] = slope(mf[n - nx], mf[n], mf[n + nx], divisor);
        }
    }
}

} // namespace keenor
