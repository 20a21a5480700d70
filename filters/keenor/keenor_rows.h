// The steps of a frame over a part of its rows, so that bands of rows can run on several
// threads. Each step numbers its own rows: frame rows, node rows, rows of grid cells or rows of
// map blocks. A band of a step writes only its own rows and reads only what earlier steps
// wrote (the additional sharpening, which reads rows its neighbours write, is handed copies of
// those rows instead); the whole-frame steps of keenor_algorithm.h run the same code over all
// rows.
#pragma once

#include "keenor_algorithm.h"

namespace keenor {

// Rows first … first + count − 1 of a step's numbering.
struct Rows {
    int first = 0, count = 0;
    int end() const { return first + count; }
};

// The rows each step is cut into.
inline Rows frame_rows(const Geometry& g) {
    return {0, g.h};
}
inline Rows node_rows(const Geometry& g) {
    return {0, g.ny};
}
// Rows of grid cells (with step 1 every frame row is one).
Rows cell_rows(const Geometry& g);
// Rows of 2 × 2 map blocks over the padded plane.
Rows block_rows(const Geometry& g);

// With `fill_chroma` clear the colour differences are left out: output_from_source forms them
// again where they are needed.
void convert_colours(const Geometry& g, const std::uint8_t* src, std::ptrdiff_t pitch,
                     const Buffers& b, Kernels kernels, bool fill_sharp, bool fill_chroma,
                     Rows frame);
// The border extension in two parts: the margin columns of some frame rows, then (once every
// frame row has its margin columns) the margin rows.
void extend_row_ends(const Geometry& g, double* plane, Rows frame);
void extend_margin_rows(const Geometry& g, double* plane);
// Node statistics and node gains of some node rows.
void node_statistics(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes);
void node_gains(const Geometry& g, const Buffers& b, double correction, int offset, Kernels kernels,
                Rows nodes);
// The smoothing of some node rows' interior nodes, then (once every row is smoothed) the first
// and the last row.
void smooth_gain_rows(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes);
void finish_smooth_gains(const Geometry& g, const Buffers& b);
void node_slopes(const Geometry& g, const Buffers& b, Kernels kernels, Rows nodes);
void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels,
                           Rows cells);

// Takes the sharpened luma of a row of cells as soon as it is made: frame rows `frame`, row k
// at rows + k * stride, frame column 0 first.
struct SharpRowsSink {
    void (*take)(void* context, Rows frame, const double* rows, std::ptrdiff_t stride);
    void* context;
};
// interpolate_and_apply that hands the rows it makes to `sink` (when not null), a row of cells
// at a time or more. The fast kernels (with a step above 1) then keep the values in rows of
// their own and leave sharp_luma alone.
void interpolate_and_apply(const Geometry& g, const Buffers& b, int offset, Kernels kernels,
                           Rows cells, const SharpRowsSink* sink);
void output_conversion(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                       Kernels kernels, Rows frame);
void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold, Kernels kernels, Rows blocks);
void show_area_map(const Geometry& g, const Buffers& b, std::uint8_t* dst, std::ptrdiff_t pitch,
                   Rows frame);
// output_conversion of frame rows `frame` from sharpened luma at `sharp` (row k at
// sharp + k * sharp_stride) and the colour differences of the source, formed again.
void output_from_source(const Geometry& g, const double* sharp, std::ptrdiff_t sharp_stride,
                        const std::uint8_t* src, std::ptrdiff_t src_pitch, std::uint8_t* dst,
                        std::ptrdiff_t dst_pitch, Rows frame);

// Plane rows of sharp_luma as they were before the additional sharpening, kept aside where a
// band meets the next one: the band on either side reads them while the other writes them.
struct EdgeRows {
    int first = 0, count = 0; // plane rows
    const double* values = nullptr;
};
// Rows kept for the edge above frame row `y` (even, inside the frame): the two plane rows
// before the frame row and the two from it on.
constexpr int kEdgeRows = 4;
inline int first_edge_row(const Geometry& g, int y) {
    return y + g.radius - 2;
}

// measure_and_sharpen for frame rows `frame` (the first even, the count even unless the band
// ends the frame). `above` and `below` hold the rows at the band's edges (null where the band
// starts or ends the frame).
void measure_and_sharpen(const Geometry& g, const Buffers& b, const double* measured, int strength,
                         int pixel_threshold, Rows frame, const EdgeRows* above,
                         const EdgeRows* below);

} // namespace keenor
