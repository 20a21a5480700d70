// The smart sharpening arithmetic: plain functions over planes of doubles, no host types.
//
// A frame of w × h 32-bit pixels (bytes blue, green, red, unused; rows in memory order, the
// first row in memory being the picture's bottom row) is split into luma and two colour
// differences. The base stage raises local luma contrast with a gain measured on a coarse grid
// of nodes; the additional stage sharpens single pixels where an area map says so. Colour
// differences are never changed.
//
// Every plane is `padded_w` × `padded_h` doubles, row after row. Frame pixel (x, y) lies at
// padded position (x + radius, y + radius); the rest of a plane is its margin. Node (i, j) sits
// on frame pixel (j * step, i * step); node arrays hold nx * ny entries, row after row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keenor {

// The settings the arithmetic reads (the instance keeps them; a preset sets all but the first).
struct Settings {
    bool view_original = false;
    double correction = 1.5;
    int offset = 0;
    int step = 4;
    int radius = 2;
    bool more_sharpen = false;
    bool tune_areas = false;
    bool independent_usage = true;
    int strength = 10;
    int pixel_threshold = 50000;
};

struct Geometry {
    int w = 0, h = 0;         // frame size
    int step = 0, radius = 0; // grid spacing and statistics radius (also the leading margin)
    int nx = 0, ny = 0;       // node counts
    int padded_w = 0, padded_h = 0;

    std::size_t plane_size() const {
        return static_cast<std::size_t>(padded_w) * static_cast<std::size_t>(padded_h);
    }
    std::size_t node_count() const {
        return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    }
    // Index of frame pixel (x, y) in a plane; x and y may reach into the margins.
    std::ptrdiff_t at(int x, int y) const {
        return static_cast<std::ptrdiff_t>(y + radius) * padded_w + (x + radius);
    }
};

// The grid for a w × h frame: nodes reach at least to the last pixel. False (and `g` untouched)
// when the step is below 1, the radius below 1 or a plane would not fit in memory's address
// range; such a frame cannot be filtered.
bool make_geometry(int w, int h, int step, int radius, Geometry& g);

// Squares of deviations -300..300, addressed from the middle entry.
constexpr int kSquareReach = 300;
constexpr int kSquareTableSize = 2 * kSquareReach + 1;
void fill_square_table(std::int32_t* table);

// Every working buffer of a run; the planes and node arrays are sized by a Geometry.
struct Buffers {
    std::uint8_t* node_low = nullptr;
    std::uint8_t* node_high = nullptr;
    std::uint8_t* node_mean = nullptr;
    const std::int32_t* squares = nullptr; // middle entry of the square table
    double* area_map = nullptr;
    double* d_gain_x = nullptr;
    double* d_gain_y = nullptr;
    double* smooth_gain = nullptr;
    double* d_mean_x = nullptr;
    double* d_mean_y = nullptr;
    double* mean_field = nullptr;
    double* gain_field = nullptr;
    double* luma = nullptr;
    double* luma_copy = nullptr;
    double* sharp_luma = nullptr;
    double* chroma_u = nullptr;
    double* chroma_v = nullptr;
    double* gain_plane = nullptr;
    double* mean_plane = nullptr;
};

// Which implementation of the optimised steps runs. Both give the same bytes; the plain one is
// the reference the tests hold the fast one to.
enum class Kernels { plain, fast };

// One frame: reads all of src (w × h pixels, rows `src_pitch` bytes apart) before writing dst
// (same size), so the two may be one buffer. The buffers carry their contents to the next frame.
void run_frame(const Settings& s, const Geometry& g, const Buffers& b, const std::uint8_t* src,
               std::ptrdiff_t src_pitch, std::uint8_t* dst, std::ptrdiff_t dst_pitch,
               Kernels kernels = Kernels::fast);

// What a run carries from frame to frame, cleared as zero-filled buffers have it: the margins
// of `luma` and `sharp_luma`, the area map entries no block reaches and the outer ring of the
// slope arrays (written by no step, zero in new buffers). Every other value a
// frame reads it has written first, so buffers of an earlier run, cleared by this, give a new
// run exactly the bytes and the state that zero-filled buffers give it.
void clear_carried_state(const Geometry& g, const Buffers& b);

// The steps of run_frame, in its order; exposed for tests.
// Fills luma, the colour differences and, when `fill_sharp` is set, sharp_luma with luma.
void convert_colours(const Geometry& g, const std::uint8_t* src, std::ptrdiff_t pitch,
                     const Buffers& b, Kernels kernels, bool fill_sharp = true);
void extend_borders(const Geometry& g, double* plane);
void node_statistics(const Geometry& g, const Buffers& b, Kernels kernels);
void node_gains(const Geometry& g, const Buffers& b, double correction, int offset,
                Kernels kernels = Kernels::plain);
void smooth_gains(const Geometry& g, const Buffers& b, Kernels kernels = Kernels::plain);
void node_slopes(const Geometry& g, const Buffers& b, Kernels kernels = Kernels::plain);
// Fills gain_plane and mean_plane over the frame and then applies them to sharp_luma. The fast
// kernels write sharp_luma only: the two planes are scratch nothing reads afterwards.
void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels);
void output_conversion(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                       Kernels kernels);
void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold, Kernels kernels);
void sharpen_pixels(const Geometry& g, const Buffers& b);
// The fast kernels' measure_areas and sharpen_pixels in one: the same sharpened luma, with
// area_map and luma_copy left as they were.
void measure_and_sharpen(const Geometry& g, const Buffers& b, const double* measured, int strength,
                         int pixel_threshold);
void show_area_map(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch);

// Single-value rules the steps share, exposed for tests.
struct NodeGain {
    double gain;
    double low_end, high_end; // A and B (truncated), the stretched band before any cut-back
};
NodeGain node_gain(int mean, int low, int high, double correction, int offset);
double block_map_value(std::int64_t energy, int strength, int pixel_threshold);
// Byte for a plane value: above 255 gives 255, at or below 0 (or not a number) gives 0.
inline int clamp_to_byte(double v) {
    if (!(v > 0.0)) return 0;
    if (v > 255.0) return 255;
    return static_cast<int>(v);
}

} // namespace keenor
