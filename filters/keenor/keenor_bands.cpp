// The steps of one frame in bands of rows on the run's threads. A band of a step writes only
// its own rows; what it reads of its neighbours' rows was written by an earlier step, which
// finished on every thread before this one began. The additional sharpening, the one step
// that reads rows its neighbours rewrite, is handed copies of the rows at the band edges.
#include "keenor_bands.h"

#include "keenor_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace keenor {

namespace {

// work(band) for every band of `rows` on the pool.
template <class Work> void in_bands(vdf::WorkerPool* pool, Rows rows, const Work& work) {
    const int bands = vdf::band_count(pool, rows.count);
    auto task = [&](int index) {
        const vdf::Band band = vdf::band_of(rows.count, bands, index);
        work(Rows{rows.first + band.first, band.count});
    };
    vdf::run_tasks(pool, bands, task);
}

// The area map and the additional sharpening in bands of whole row pairs (the 2 × 2 blocks of
// the sharpening never straddle two bands). The rows at each inner band edge are copied
// first, as the base stage left them.
void sharpen_in_bands(const Settings& s, const Geometry& g, const Buffers& b,
                      const double* measured, vdf::WorkerPool* pool) {
    const int pairs = (g.h + 1) / 2;
    const int bands = vdf::band_count(pool, pairs);
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    const std::size_t edge_values = kEdgeRows * pw;
    auto band_rows = [&](int index) {
        const vdf::Band band = vdf::band_of(pairs, bands, index);
        const int first = 2 * band.first;
        return Rows{first, std::min(2 * (band.first + band.count), g.h) - first};
    };
    // Edge k lies above band k + 1.
    const std::size_t inner = static_cast<std::size_t>(bands - 1);
    std::vector<double> kept(inner * edge_values);
    std::vector<EdgeRows> edges(inner);
    for (std::size_t k = 0; k < inner; ++k) {
        const int first = first_edge_row(g, band_rows(static_cast<int>(k) + 1).first);
        double* values = kept.data() + k * edge_values;
        std::memcpy(values, b.sharp_luma + static_cast<std::size_t>(first) * pw,
                    edge_values * sizeof(double));
        edges[k] = {first, kEdgeRows, values};
    }
    auto task = [&](int index) {
        const std::size_t k = static_cast<std::size_t>(index);
        measure_and_sharpen(g, b, measured, s.strength, s.pixel_threshold, band_rows(index),
                            index > 0 ? &edges[k - 1] : nullptr, k < inner ? &edges[k] : nullptr);
    };
    vdf::run_tasks(pool, bands, task);
}

// The output conversion of frame rows from sharpened luma and the source.
struct Output {
    const Geometry& g;
    const std::uint8_t* src;
    std::ptrdiff_t src_pitch;
    std::uint8_t* dst;
    std::ptrdiff_t dst_pitch;

    static void take(void* context, Rows frame, const double* rows, std::ptrdiff_t stride) {
        const Output& o = *static_cast<const Output*>(context);
        output_from_source(o.g, rows, stride, o.src, o.src_pitch, o.dst, o.dst_pitch, frame);
    }
};

} // namespace

void run_frame_in_bands(const Settings& s, const Geometry& g, const Buffers& b,
                        const std::uint8_t* src, std::ptrdiff_t src_pitch, std::uint8_t* dst,
                        std::ptrdiff_t dst_pitch, vdf::WorkerPool* pool) {
    constexpr Kernels fast = Kernels::fast;
    // The order of run_frame; see there. The colour differences are not stored: the output
    // forms them again from the source, which saves two planes' way through memory and back.
    const bool base_stage = !s.view_original && !(s.tune_areas && s.independent_usage);
    in_bands(pool, frame_rows(g), [&](Rows rows) {
        convert_colours(g, src, src_pitch, b, fast, !base_stage, false, rows);
        if (base_stage) extend_row_ends(g, b.luma, rows);
    });
    Output out{g, src, src_pitch, dst, dst_pitch};
    auto output = [&](Rows rows) {
        out.take(&out, rows, b.sharp_luma + g.at(0, rows.first), g.padded_w);
    };
    if (s.view_original) {
        in_bands(pool, frame_rows(g), output);
        return;
    }
    if (base_stage) {
        extend_margin_rows(g, b.luma); // a few rows: on this thread
        in_bands(pool, node_rows(g), [&](Rows rows) {
            node_statistics(g, b, fast, rows);
            node_gains(g, b, s.correction, s.offset, fast, rows);
        });
        in_bands(pool, node_rows(g), [&](Rows rows) { smooth_gain_rows(g, b, fast, rows); });
        finish_smooth_gains(g, b);
        in_bands(pool, node_rows(g), [&](Rows rows) { node_slopes(g, b, fast, rows); });
        // Without the additional stage each row of cells goes out while it is at hand: its
        // sharpened luma is read by nothing else (the frame area of sharp_luma is written
        // again by every frame before it is read).
        const bool straight_out = !s.more_sharpen && !s.tune_areas;
        const SharpRowsSink sink{Output::take, &out};
        in_bands(pool, cell_rows(g), [&](Rows rows) {
            interpolate_and_apply(g, b, s.offset, fast, rows, straight_out ? &sink : nullptr);
        });
        if (straight_out) return;
    }
    const double* measured = s.independent_usage ? b.luma : b.sharp_luma;
    if (s.more_sharpen && !s.tune_areas) {
        sharpen_in_bands(s, g, b, measured, pool);
    } else if (s.tune_areas) {
        in_bands(pool, block_rows(g), [&](Rows rows) {
            measure_areas(g, b, measured, s.strength, s.pixel_threshold, fast, rows);
        });
    }
    if (s.more_sharpen && s.tune_areas) {
        in_bands(pool, frame_rows(g),
                 [&](Rows rows) { show_area_map(g, b, dst, dst_pitch, rows); });
        return;
    }
    in_bands(pool, frame_rows(g), output);
}

} // namespace keenor
