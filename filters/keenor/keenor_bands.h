// One frame shared out over a worker pool in bands of rows.
#pragma once

#include "keenor_algorithm.h"
#include "worker_pool.h"

namespace keenor {

// run_frame with the fast kernels, each step of the frame cut into bands of its rows and run
// on the pool, one step after another: the same output and the same contents of every buffer
// as run_frame on one thread, for any number of threads. Without a pool the frame runs on the
// calling thread as one band of each step: the same fused path, whatever the thread count.
void run_frame_in_bands(const Settings& s, const Geometry& g, const Buffers& b,
                        const std::uint8_t* src, std::ptrdiff_t src_pitch, std::uint8_t* dst,
                        std::ptrdiff_t dst_pitch, vdf::WorkerPool* pool);

} // namespace keenor
