// The additional stage: the area map that rates every 2 × 2 block by the luma energy around it,
// and the per-pixel sharpening it steers.
#include "keenor_algorithm.h"

#include <cstring>
#include <vector>

namespace keenor {

namespace {

double map_value(std::int64_t energy, int strength, int pixel_threshold) {
    const std::int64_t t = pixel_threshold;
    // With a threshold of 0 or less every energy reaches 2T: no division by it happens.
    if (energy >= 2 * t) return 15.0;
    const std::int64_t distance = t > energy ? t - energy : energy - t;
    return static_cast<double>(distance) / static_cast<double>(t) * (15.0 - strength) + strength;
}

// The block's value from its 16 truncated window values, row after row.
double block_value(const std::int64_t* v, const std::int32_t* squares, int strength,
                   int threshold) {
    std::int64_t sum = 0;
    for (int k = 0; k < 16; ++k)
        sum += v[k];
    const std::int64_t mu = sum >> 4; // arithmetic: rounds towards minus infinity
    std::int64_t energy = 0;
    for (int k = 0; k < 16; ++k) {
        const std::int64_t d = v[k] - mu;
        // Deviations beyond the table arise only on far out-of-range sharpened luma; their
        // plain square is used.
        energy += (d >= -kSquareReach && d <= kSquareReach) ? squares[d] : d * d;
    }
    return map_value(energy, strength, threshold);
}

void write_centre(const Geometry& g, const Buffers& b, int a, int c, double e) {
    const std::ptrdiff_t pw = g.padded_w;
    double* centre = b.area_map + (2 * a + 1) * pw + 2 * c + 1;
    centre[0] = centre[1] = centre[pw] = centre[pw + 1] = e;
}

// Measured values are luma or sharpened luma: far inside 64 bits.
std::int64_t truncated(double v) {
    return static_cast<std::int64_t>(v);
}

} // namespace

double block_map_value(std::int64_t energy, int strength, int pixel_threshold) {
    return map_value(energy, strength, pixel_threshold);
}

// Blocks of 2 x 2 over the padded plane, each rated by its 4 x 4 window. The fast path
// truncates each plane value once (rows in pairs, as consecutive block rows share two rows)
// instead of once per window it lies in.
void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold, Kernels kernels) {
    const int blocks_x = (g.padded_w - 2) / 2, blocks_y = (g.padded_h - 2) / 2;
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    std::int64_t v[16];
    if (kernels == Kernels::plain) {
        for (int a = 0; a < blocks_y; ++a) {
            for (int c = 0; c < blocks_x; ++c) {
                const double* window = measured + 2 * a * pw + 2 * c;
                for (int k = 0; k < 16; ++k)
                    v[k] = truncated(window[(k >> 2) * pw + (k & 3)]);
                write_centre(g, b, a, c, block_value(v, b.squares, strength, pixel_threshold));
            }
        }
        return;
    }
    if (blocks_x <= 0 || blocks_y <= 0) return;
    // Two pairs of rows (the window's top and bottom halves) as 32-bit values. Block rows
    // that meet a value outside 0..300 (possible only on sharpened luma) are measured by the
    // plain rule instead.
    std::vector<std::int32_t> pairs(4 * pw);
    bool fits[2] = {true, true};
    auto convert_pair = [&](int pair, int slot) {
        const double* rows = measured + static_cast<std::size_t>(2 * pair) * pw;
        std::int32_t* out = pairs.data() + static_cast<std::size_t>(slot) * 2 * pw;
        bool ok = true;
        for (std::size_t n = 0; n < 2 * pw; ++n) {
            const double value = rows[n];
            const double kept = value > 0.0 ? (value < 300.0 ? value : 300.0) : 0.0;
            ok &= kept == value;
            out[n] = static_cast<std::int32_t>(kept);
        }
        fits[slot] = ok;
    };
    // Per frame column of the current block row: the sum of its four window values and the
    // sum of their squares. A block's energy, the sum of (v - mu)^2 over its 16 values, is
    // then Q - 2 mu S + 16 mu^2 in exact integers (S, Q the sums over its four columns): the
    // same number the table gives value by value, as every deviation lies within its reach.
    const std::size_t columns = 2 * static_cast<std::size_t>(blocks_x) + 2;
    std::vector<std::int32_t> column_sum(columns), column_squares(columns);
    convert_pair(0, 0);
    for (int a = 0; a < blocks_y; ++a) {
        const int top_slot = a % 2, bottom_slot = (a + 1) % 2;
        convert_pair(a + 1, bottom_slot);
        const std::int32_t* top = pairs.data() + static_cast<std::size_t>(top_slot) * 2 * pw;
        const std::int32_t* bottom = pairs.data() + static_cast<std::size_t>(bottom_slot) * 2 * pw;
        const bool fast = fits[top_slot] && fits[bottom_slot];
        if (fast) {
            const std::int32_t* r1 = top + pw;
            const std::int32_t* r3 = bottom + pw;
            for (std::size_t x = 0; x < columns; ++x) {
                column_sum[x] = top[x] + r1[x] + bottom[x] + r3[x];
                column_squares[x] =
                    top[x] * top[x] + r1[x] * r1[x] + bottom[x] * bottom[x] + r3[x] * r3[x];
            }
        }
        for (int c = 0; c < blocks_x; ++c) {
            const std::size_t x = 2 * static_cast<std::size_t>(c);
            double e;
            if (fast) {
                // Values 0..300: S <= 4800 and Q <= 1440000, far inside 32 bits.
                const std::int32_t sum =
                    column_sum[x] + column_sum[x + 1] + column_sum[x + 2] + column_sum[x + 3];
                const std::int32_t squares = column_squares[x] + column_squares[x + 1] +
                                             column_squares[x + 2] + column_squares[x + 3];
                const std::int32_t mu = sum >> 4;
                const std::int32_t energy = squares - 2 * mu * sum + 16 * mu * mu;
                e = map_value(energy, strength, pixel_threshold);
            } else {
                const double* window = measured + 2 * a * pw + x;
                for (int k = 0; k < 16; ++k)
                    v[k] = truncated(window[(k >> 2) * pw + (k & 3)]);
                e = block_value(v, b.squares, strength, pixel_threshold);
            }
            write_centre(g, b, a, c, e);
        }
    }
}

namespace {

// The pixels of frame rows y and y + 1, read from luma_copy.
void sharpen_row_pair(const Geometry& g, const Buffers& b, int y) {
    const std::ptrdiff_t pw = g.padded_w;
    const int last_x = g.padded_w - 2 - g.radius, last_y = g.padded_h - 2 - g.radius;
    const double* copy = b.luma_copy;
    for (int x = 0; x < g.w; x += 2) {
        const double e = b.area_map[g.at(x, y)];
        if (!(e < 14.5 && e > 4.0)) continue;
        for (int dy = 0; dy < 2; ++dy) {
            if (y + dy > last_y) break;
            for (int dx = 0; dx < 2; ++dx) {
                if (x + dx > last_x) break;
                const std::ptrdiff_t p = g.at(x + dx, y + dy);
                const double around = copy[p + 1] + copy[p - 1] + copy[p + pw] + copy[p - pw];
                const double value = (e * copy[p] - around) / (e - 4.0);
                b.sharp_luma[p] = value > 255.0 ? 255.0 : (value <= 0.0 ? 0.0 : value);
            }
        }
    }
}

} // namespace

// Map entries that no block reaches (the last frame column or row with radius 1 and an odd
// frame size) keep their initial 0. Any map value of 4 or less is taken as "no additional
// sharpening" rather than dividing by e - 4 <= 0. A block pixel whose four neighbours would
// leave the plane (possible only past the frame's edge with radius 1) is left alone too.
//
// The fast path copies the plane a few rows ahead of the rows it sharpens instead of all at
// once, so the rows it reads are still in the cache. Every row is copied before any pixel of
// it is written, so luma_copy ends up as the plain path leaves it.
void sharpen_pixels(const Geometry& g, const Buffers& b, Kernels kernels) {
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    const std::size_t rows = static_cast<std::size_t>(g.padded_h);
    if (kernels == Kernels::plain) {
        std::memcpy(b.luma_copy, b.sharp_luma, g.plane_size() * sizeof(double));
        for (int y = 0; y < g.h; y += 2)
            sharpen_row_pair(g, b, y);
        return;
    }
    std::size_t copied = 0; // plane rows already in luma_copy
    auto copy_rows = [&](std::size_t until) {
        until = until < rows ? until : rows;
        if (until <= copied) return;
        std::memcpy(b.luma_copy + copied * pw, b.sharp_luma + copied * pw,
                    (until - copied) * pw * sizeof(double));
        copied = until;
    };
    for (int y = 0; y < g.h; y += 2) {
        // Frame rows y and y + 1 read plane rows up to y + 1 + radius + 1.
        copy_rows(static_cast<std::size_t>(y) + static_cast<std::size_t>(g.radius) + 3);
        sharpen_row_pair(g, b, y);
    }
    copy_rows(rows);
}

} // namespace keenor
