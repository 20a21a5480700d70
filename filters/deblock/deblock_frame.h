// One frame through the deblocking filter: frame to planes, the corner pass, the reference
// copies, the luma pass, the chroma passes and planes back to the frame.
#pragma once

#include "deblock_passes.h"

#include <cstddef>
#include <cstdint>

namespace deblock {

// The six planes of a run, w x h samples each, rows w samples apart.
struct Planes {
    std::int32_t* y;
    std::int32_t* u;
    std::int32_t* v;
    std::int32_t* reference_y;
    std::int32_t* reference_u;
    std::int32_t* reference_v;
    int w;
    int h;
};

struct Options {
    bool u_deblock;
    bool v_deblock;
    bool diagonal;
};

// Frames of planes.w x planes.h pixels; row r of a frame starts r * pitch bytes after `data`.
// The whole source is read before the destination is written, so they may be one buffer.
struct FrameRows {
    const std::uint8_t* src;
    std::ptrdiff_t src_pitch;
    std::uint8_t* dst;
    std::ptrdiff_t dst_pitch;
};

// Every step in the documented order over whole planes.
void filter_frame_plain(const Planes& planes, const Options& options, int level, Sample* sample,
                        const FrameRows& frame);

// The same bytes and the same sample as filter_frame_plain, faster. The planes are only working
// memory here: the working planes serve as rings of rows and the reference planes are not
// written (the strengths are measured before the rows change).
void filter_frame(const Planes& planes, const Options& options, int level, Sample* sample,
                  const FrameRows& frame);

} // namespace deblock
