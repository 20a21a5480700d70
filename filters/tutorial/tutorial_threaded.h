// The auto-adjust step spread over a worker pool in bands of rows.
#pragma once

#include "worker_pool.h"

#include <cstddef>
#include <cstdint>

namespace tutorial {

// Exactly the bytes of auto_adjust: each band counts its own four histograms, the bands' counts
// are summed into the frame's, the tables are built once, and each band maps its rows. With no
// pool this is auto_adjust itself, on the calling thread.
void auto_adjust_threaded(std::uint8_t* dst, std::ptrdiff_t dst_pitch, const std::uint8_t* src,
                          std::ptrdiff_t src_pitch, int w, int h, bool third,
                          vdf::WorkerPool* pool);

} // namespace tutorial
