// One frame of the deblocking filter in bands of rows on the run's worker pool: the same bytes
// and the same sample as filter_frame for any number of bands and threads.
#pragma once

#include "deblock_frame.h"
#include "worker_pool.h"

#include <cstdint>

namespace deblock {

// The most bands a frame of h rows is cut into: bands start at row 0 and at rows 8j + 3 (see
// FrameBand), and each takes three rings of kBandRingRows rows from the six planes of the run.
int max_bands(int h);

// A frame cut into bands of whole block rows. The constructor copies the source rows the bands
// read beside their edges; then run() filters each band once, in any order and on any threads,
// and sample() adds up the bands' samples in band order. The planes are only working memory:
// each band uses its own rows of them as rings.
class FrameBands {
  public:
    // `bands` from 1 to max_bands(planes.h). `sampling`: collect the strengths of a sample frame.
    FrameBands(const Planes& planes, const Options& options, int level, bool sampling,
               const FrameRows& frame, int bands);
    ~FrameBands();
    FrameBands(const FrameBands&) = delete;
    FrameBands& operator=(const FrameBands&) = delete;

    // False when the scratch memory for the copies was refused (then nothing may run).
    bool ok() const { return scratch_ != nullptr; }
    int count() const { return bands_; }
    void run(int band);
    Sample sample() const;

  private:
    FrameBand band(int index) const;

    Planes planes_;
    Options options_;
    int level_;
    bool sampling_;
    FrameRows frame_;
    int bands_;
    int units_;
    void* scratch_;
    Sample* samples_;         // one per band
    std::uint8_t* edge_rows_; // rows c - 1 and c of the source for every inner band edge c
};

// filter_frame on the pool's threads in bands; filter_frame itself without a pool, for frames
// too small to cut, and when the scratch memory is refused.
void filter_frame_threaded(const Planes& planes, const Options& options, int level, Sample* sample,
                           const FrameRows& frame, vdf::WorkerPool* pool);

} // namespace deblock
