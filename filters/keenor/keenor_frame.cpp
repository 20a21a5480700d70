// The grid, the square table and the order in which one frame runs through the steps.
#include "keenor_algorithm.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace keenor {

namespace {

// Nodes along one side: the last node lies on or beyond the last pixel.
std::int64_t node_count(int size, int step) {
    std::int64_t span = size - 1;
    return span % step == 0 ? span / step + 1 : span / step + 2;
}

} // namespace

bool make_geometry(int w, int h, int step, int radius, Geometry& g) {
    if (w < 1 || h < 1 || step < 1 || radius < 1) return false;
    const std::int64_t nx = node_count(w, step), ny = node_count(h, step);
    const std::int64_t pw = step * (nx - 1) + 2 * static_cast<std::int64_t>(radius) + 1;
    const std::int64_t ph = step * (ny - 1) + 2 * static_cast<std::int64_t>(radius) + 1;
    constexpr std::int64_t int_max = std::numeric_limits<std::int32_t>::max();
    if (pw > int_max || ph > int_max) return false;
    // Every plane must be addressable in bytes (this matters in 32-bit builds).
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (static_cast<std::uint64_t>(pw) > limit / static_cast<std::uint64_t>(ph)) return false;
    g.w = w;
    g.h = h;
    g.step = step;
    g.radius = radius;
    g.nx = static_cast<int>(nx);
    g.ny = static_cast<int>(ny);
    g.padded_w = static_cast<int>(pw);
    g.padded_h = static_cast<int>(ph);
    return true;
}

void fill_square_table(std::int32_t* table) {
    for (int d = -kSquareReach; d <= kSquareReach; ++d)
        table[d + kSquareReach] = d * d;
}

namespace {

// Zeroes every value of `plane` outside the rectangle of columns [x0, x1) and rows [y0, y1).
void clear_outside(const Geometry& g, double* plane, int x0, int x1, int y0, int y1) {
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    std::memset(plane, 0, static_cast<std::size_t>(y0) * pw * sizeof(double));
    for (int y = y0; y < y1; ++y) {
        double* row = plane + static_cast<std::size_t>(y) * pw;
        std::memset(row, 0, static_cast<std::size_t>(x0) * sizeof(double));
        std::memset(row + x1, 0, (pw - static_cast<std::size_t>(x1)) * sizeof(double));
    }
    std::memset(plane + static_cast<std::size_t>(y1) * pw, 0,
                static_cast<std::size_t>(g.padded_h - y1) * pw * sizeof(double));
}

// Zeroes the outer ring of a node array.
void clear_ring(const Geometry& g, double* nodes) {
    const std::size_t nx = static_cast<std::size_t>(g.nx), ny = static_cast<std::size_t>(g.ny);
    std::memset(nodes, 0, nx * sizeof(double));
    std::memset(nodes + (ny - 1) * nx, 0, nx * sizeof(double));
    for (std::size_t i = 1; i + 1 < ny; ++i)
        nodes[i * nx] = nodes[i * nx + nx - 1] = 0.0;
}

} // namespace

void clear_carried_state(const Geometry& g, const Buffers& b) {
    const int x1 = g.radius + g.w, y1 = g.radius + g.h;
    clear_outside(g, b.luma, g.radius, x1, g.radius, y1);
    clear_outside(g, b.sharp_luma, g.radius, x1, g.radius, y1);
    // Map blocks write the centres of the 4 x 4 windows that fit the plane: columns and rows
    // 1 to 2 * blocks.
    clear_outside(g, b.area_map, 1, 1 + 2 * ((g.padded_w - 2) / 2), 1,
                  1 + 2 * ((g.padded_h - 2) / 2));
    // The slopes are made for interior nodes only.
    for (double* slopes : {b.d_gain_x, b.d_gain_y, b.d_mean_x, b.d_mean_y})
        clear_ring(g, slopes);
}

void run_frame(const Settings& s, const Geometry& g, const Buffers& b, const std::uint8_t* src,
               std::ptrdiff_t src_pitch, std::uint8_t* dst, std::ptrdiff_t dst_pitch,
               Kernels kernels) {
    const bool base_stage = !s.view_original && !(s.tune_areas && s.independent_usage);
    // The base stage writes every frame pixel of sharp_luma again: the fast path leaves out
    // the copy of luma it would overwrite.
    convert_colours(g, src, src_pitch, b, kernels, kernels == Kernels::plain || !base_stage);
    if (s.view_original) {
        output_conversion(g, b, dst, dst_pitch, kernels);
        return;
    }
    if (base_stage) {
        extend_borders(g, b.luma);
        node_statistics(g, b, kernels);
        node_gains(g, b, s.correction, s.offset, kernels);
        smooth_gains(g, b, kernels);
        node_slopes(g, b, kernels);
        interpolate_and_apply(g, b, s.offset, kernels);
    }
    const double* measured = s.independent_usage ? b.luma : b.sharp_luma;
    if (s.more_sharpen && !s.tune_areas) {
        if (kernels == Kernels::fast) {
            measure_and_sharpen(g, b, measured, s.strength, s.pixel_threshold);
        } else {
            measure_areas(g, b, measured, s.strength, s.pixel_threshold, kernels);
            sharpen_pixels(g, b);
        }
    } else if (s.tune_areas) {
        measure_areas(g, b, measured, s.strength, s.pixel_threshold, kernels);
    }
    if (s.more_sharpen && s.tune_areas) {
        show_area_map(g, b, dst, dst_pitch);
        return;
    }
    output_conversion(g, b, dst, dst_pitch, kernels);
}

} // namespace keenor
