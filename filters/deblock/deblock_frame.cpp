#include "deblock_frame.h"

#include "deblock_color.h"
#include "deblock_corner.h"

#include <cstring>

namespace deblock {

namespace {

std::size_t plane_bytes(const Planes& p) {
    return static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * sizeof(std::int32_t);
}

std::ptrdiff_t row_start(const Planes& p, int y) { return static_cast<std::ptrdiff_t>(y) * p.w; }

} // namespace

void filter_frame_plain(const Planes& p, const Options& options, int level, Sample* sample,
                        const FrameRows& frame) {
    for (int y = 0; y < p.h; ++y) {
        const std::ptrdiff_t r = row_start(p, y);
        frame_row_to_planes_plain(frame.src + y * frame.src_pitch, p.w, p.y + r, p.u + r, p.v + r);
    }
    if (options.diagonal) corner_pass(p.y, p.w, p.h);
    std::memcpy(p.reference_y, p.y, plane_bytes(p));
    std::memcpy(p.reference_u, p.u, plane_bytes(p));
    std::memcpy(p.reference_v, p.v, plane_bytes(p));
    luma_pass_plain(p.y, p.reference_y, p.w, p.h, level, sample);
    if (options.u_deblock) chroma_pass_plain(p.u, p.reference_u, p.w, p.h);
    if (options.v_deblock) chroma_pass_plain(p.v, p.reference_v, p.w, p.h);
    for (int y = 0; y < p.h; ++y) {
        const std::ptrdiff_t r = row_start(p, y);
        planes_row_to_frame_plain(p.y + r, p.u + r, p.v + r, p.w, frame.dst + y * frame.dst_pitch);
    }
}

void filter_frame(const Planes& p, const Options& options, int level, Sample* sample,
                  const FrameRows& frame) {
    const std::size_t row_bytes = static_cast<std::size_t>(p.w) * sizeof(std::int32_t);
    for (int y = 0; y < p.h; ++y) {
        const std::ptrdiff_t r = row_start(p, y);
        frame_row_to_planes(frame.src + y * frame.src_pitch, p.w, p.y + r, p.u + r, p.v + r);
        // The row is still in the cache: take the copies that the corner pass cannot change.
        if (!options.diagonal) std::memcpy(p.reference_y + r, p.y + r, row_bytes);
        if (options.u_deblock) std::memcpy(p.reference_u + r, p.u + r, row_bytes);
        if (options.v_deblock) std::memcpy(p.reference_v + r, p.v + r, row_bytes);
    }
    if (options.diagonal) {
        corner_pass(p.y, p.w, p.h);
        std::memcpy(p.reference_y, p.y, plane_bytes(p));
    }
    luma_pass(p.y, p.reference_y, p.w, p.h, level, sample);
    if (options.u_deblock) chroma_pass(p.u, p.reference_u, p.w, p.h);
    if (options.v_deblock) chroma_pass(p.v, p.reference_v, p.w, p.h);
    for (int y = 0; y < p.h; ++y) {
        const std::ptrdiff_t r = row_start(p, y);
        planes_row_to_frame(p.y + r, p.u + r, p.v + r, p.w, frame.dst + y * frame.dst_pitch);
    }
}

} // namespace deblock
