// One frame through the deblocking filter: frame to planes, the corner pass, the reference
// copies, the luma pass, the chroma passes and planes back to the frame.
#pragma once

#include "deblock_passes.h"
#include "deblock_plane_rows.h"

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

// Rows first ... end - 1 of an h-row frame, which filter_band filters and writes back exactly as
// filter_frame does within the whole frame; `sample` collects the strengths of the band's own
// positions. A band must start at row 0 or a row 8j + 3 and end at row h or such a row: no
// corner and no horizontal edge reaches across those lines, and the rows on either side of them
// (8j + 2 and 8j + 3) are never changed by the corner pass. So across its edges a band reads
// only the source rows first - 1 and end, for the strengths of its first and last row's
// vertical edges. It reads them from `above` and `below` (4 w bytes each, needed when first > 0
// and end < h): copies taken before any band ran, since the bands beside it write those rows
// when the source and the destination are one buffer.
struct FrameBand {
    int first, end;
    const std::uint8_t* above;
    const std::uint8_t* below;
};

// Rows of the band's working planes (rings of kBandRingRows rows, or whole planes).
constexpr int kBandRingRows = 32;
struct BandPlanes {
    PlaneRows y, u, v;
};

void filter_band(const BandPlanes& planes, int h, const Options& options, int level, Sample* sample,
                 const FrameRows& frame, const FrameBand& band);

} // namespace deblock
