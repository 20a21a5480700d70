/*
 * Runs auto-adjust on a worker pool in bands of rows, in two passes. First each band counts its
 * rows into its own histogram slot, and the calling thread sums the slots and builds the tables
 * once from the whole frame. Then each band maps its rows with those tables. The two run_tasks
 * calls must keep this order, because no band can be mapped before every band has been counted.
 */
#include "tutorial_threaded.h"

#include "allocate.h"
#include "tutorial_algorithm.h"
#include "tutorial_fast.h"

#include <vector>

namespace tutorial {

void auto_adjust_threaded(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                          std::ptrdiff_t src_pitch, int w, int h, bool third,
                          vdf::WorkerPool* pool) {
    // One band or an empty width takes the serial path, so the banded code below always has at
    // least two bands and w > 0.
    const int bands = vdf::band_count(pool, h);
    if (bands <= 1 || w <= 0) {
        auto_adjust(dst, dst_pitch, src, src_pitch, w, h, third);
        return;
    }
    // Each band writes only its own slot, so the counting tasks share no counter.
    std::vector<Histograms> counts(static_cast<std::size_t>(bands));
    auto count_band = [&](int b) {
        const vdf::Band band = vdf::band_of(h, bands, b);
        count_histograms_fast(src + src_pitch * band.first, src_pitch, w, band.count,
                              counts[static_cast<std::size_t>(b)]);
    };
    vdf::run_tasks(pool, bands, count_band);

    // Counts add up the same in any order: the frame's histograms do not depend on the bands.
    Histograms histograms = counts[0];
    for (std::size_t b = 1; b < counts.size(); ++b)
        for (int lane = 0; lane < 4; ++lane)
            for (int v = 0; v < 256; ++v)
                histograms.lane[lane][v] += counts[b].lane[lane][v];
    LaneTables tables;
    // The pixel count is widened before multiplying: 100000 × 30000 is 3,000,000,000, which is
    // past the range of int.
    build_tables(histograms, static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h), third,
                 tables);

    // The pair tables are built once for all bands.
    auto* pairs = static_cast<PairTables*>(vdf::allocate_scratch(sizeof(PairTables)));
    auto map_band = [&](int b) {
        const vdf::Band band = vdf::band_of(h, bands, b);
        std::uint8_t* out = dst + dst_pitch * band.first;
        const std::uint8_t* in = src + src_pitch * band.first;
        // When the scratch allocation returned null, every band falls back to the plain lane
        // tables.
        if (pairs)
            map_frame_pairs(out, dst_pitch, in, src_pitch, w, band.count, *pairs);
        else
            map_frame_plain(out, dst_pitch, in, src_pitch, w, band.count, tables);
    };
    // The pair tables are filled before any mapping task starts and are only read by the tasks.
    if (pairs) build_pair_tables(tables, *pairs);
    vdf::run_tasks(pool, bands, map_band);
    // The scratch is released only after run_tasks has returned.
    vdf::release_scratch(pairs);
}

} // namespace tutorial
