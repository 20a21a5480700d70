#include "deblock_bands.h"

#include "allocate.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace deblock {

namespace {

// Bands are made of units of whole block rows: unit 0 is rows 0 ... 10, unit k > 0 rows
// 8k + 3 ... 8k + 10, and the last unit ends with the frame.
int unit_count(int h) {
    return h < 12 ? 1 : 1 + (h - 4) / 8;
}

int unit_row(int unit, int units, int h) {
    if (unit == 0) return 0;
    return unit >= units ? h : 8 * unit + 3;
}

// Rings of kBandRingRows rows that fit in each plane of the run.
int rings_per_plane(int h) {
    return h / kBandRingRows;
}

std::size_t row_bytes(int w) {
    return 4 * static_cast<std::size_t>(w);
}

} // namespace

int max_bands(int h) {
    return std::max(1, std::min(unit_count(h), 2 * rings_per_plane(h)));
}

FrameBands::FrameBands(const Planes& planes, const Options& options, int level, bool sampling,
                       const FrameRows& frame, int bands)
    : planes_(planes), options_(options), level_(level), sampling_(sampling), frame_(frame),
      bands_(bands), units_(unit_count(planes.h)), scratch_(nullptr), samples_(nullptr),
      edge_rows_(nullptr) {
    const std::size_t sample_bytes = static_cast<std::size_t>(bands) * sizeof(Sample);
    const std::size_t edge_bytes = static_cast<std::size_t>(bands - 1) * 2 * row_bytes(planes.w);
    scratch_ = vdf::allocate_scratch(sample_bytes + edge_bytes);
    if (!scratch_) return;
    samples_ = static_cast<Sample*>(scratch_);
    for (int b = 0; b < bands; ++b)
        samples_[b] = Sample{};
    edge_rows_ = static_cast<std::uint8_t*>(scratch_) + sample_bytes;
    // Every band may write its rows as soon as the tasks start, so the rows its neighbours read
    // are copied first.
    for (int b = 1; b < bands; ++b) {
        const int edge = band(b).first;
        std::uint8_t* copy = edge_rows_ + static_cast<std::size_t>(b - 1) * 2 * row_bytes(planes.w);
        std::memcpy(copy, frame.src + (edge - 1) * frame.src_pitch, row_bytes(planes.w));
        std::memcpy(copy + row_bytes(planes.w), frame.src + edge * frame.src_pitch,
                    row_bytes(planes.w));
    }
}

FrameBands::~FrameBands() {
    vdf::release_scratch(scratch_);
}

FrameBand FrameBands::band(int index) const {
    const vdf::Band units = vdf::band_of(units_, bands_, index);
    const int first = unit_row(units.first, units_, planes_.h);
    const int end = unit_row(units.first + units.count, units_, planes_.h);
    const std::size_t edge_pair = 2 * row_bytes(planes_.w);
    const std::uint8_t* above =
        index > 0 ? edge_rows_ + static_cast<std::size_t>(index - 1) * edge_pair : nullptr;
    const std::uint8_t* below =
        index < bands_ - 1
            ? edge_rows_ + static_cast<std::size_t>(index) * edge_pair + row_bytes(planes_.w)
            : nullptr;
    return {first, end, above, below};
}

void FrameBands::run(int index) {
    // Band `index` takes rings 3 index ... 3 index + 2, counted through the six planes. A frame
    // too short for one ring is a single band, on the whole working planes.
    std::int32_t* planes[] = {planes_.y,           planes_.u,           planes_.v,
                              planes_.reference_y, planes_.reference_u, planes_.reference_v};
    const int per_plane = rings_per_plane(planes_.h);
    PlaneRows rows[3];
    for (int k = 0; k < 3; ++k) {
        if (per_plane == 0) {
            rows[k] = {planes[k], planes_.w, -1};
            continue;
        }
        const int ring = 3 * index + k;
        const std::size_t offset = static_cast<std::size_t>(ring % per_plane) * kBandRingRows *
                                   static_cast<std::size_t>(planes_.w);
        rows[k] = {planes[ring / per_plane] + offset, planes_.w, kBandRingRows - 1};
    }
    filter_band({rows[0], rows[1], rows[2]}, planes_.h, options_, level_,
                sampling_ ? &samples_[index] : nullptr, frame_, band(index));
}

Sample FrameBands::sample() const {
    Sample total;
    for (int b = 0; b < bands_; ++b) {
        total.sum += samples_[b].sum;
        total.count += samples_[b].count;
    }
    return total;
}

void filter_frame_threaded(const Planes& planes, const Options& options, int level, Sample* sample,
                           const FrameRows& frame, vdf::WorkerPool* pool) {
    const int bands = std::min(vdf::band_count(pool, unit_count(planes.h)), max_bands(planes.h));
    if (bands > 1) {
        FrameBands frame_bands(planes, options, level, sample != nullptr, frame, bands);
        if (frame_bands.ok()) {
            auto run_band = [&](int b) { frame_bands.run(b); };
            vdf::run_tasks(pool, bands, run_band);
            if (sample) {
                const Sample total = frame_bands.sample();
                sample->sum += total.sum;
                sample->count += total.count;
            }
            return;
        }
    }
    filter_frame(planes, options, level, sample, frame);
}

} // namespace deblock
