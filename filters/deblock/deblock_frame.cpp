#include "deblock_frame.h"

#include "deblock_color.h"
#include "deblock_corner.h"
#include "deblock_fast_edges.h"

#include <algorithm>
#include <climits>

#include <cstring>

namespace deblock {

namespace {

std::size_t plane_bytes(const Planes& p) {
    return static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * sizeof(std::int32_t);
}

std::ptrdiff_t row_start(const Planes& p, int y) {
    return static_cast<std::ptrdiff_t>(y) * p.w;
}

constexpr int kNone = INT_MAX / 2; // a grid line past every frame
constexpr int kRingRows = 32;      // a power of two

// The next grid line after `line` whose edges fit, or kNone.
int next_edge_line(int line, int grid, int h) {
    return edge_fits(line + grid, h) && line + grid < h - 1 ? line + grid : kNone;
}

// filter_frame's walk down the frame, eight rows at a time, with every step done as soon as the
// rows it depends on are ready, so a row is still in the cache when the next step needs it:
// - a corner row y changes rows y-4 ... y+3, so luma rows are final below the next corner row
//   minus 4; the edge passes start on final rows only;
// - the edge passes measure their strengths on the rows as they were before the pass (EdgeRows
//   takes each measure before the pass changes the row), so no reference plane is written;
// - vertical edges of a row need the three rows after it; horizontal edges of grid row y change
//   rows y-2 ... y+3, after every vertical edge of those rows;
// - a row goes back into the frame once no step will change it again. It was read before, so
//   the source and destination may be one buffer (with one layout).
// Every position sees exactly the values it sees in the plain order.
//
// Only rows from the last one written back up to the last one converted are alive, so the
// planes serve as rings of kRingRows rows, which keeps them in the cache. A band of eight rows
// is converted when every earlier row is written back except at most the last 15: luma rows wait
// up to 7 rows for the next corner row, 3 for the vertical edges and 5 more for a horizontal
// grid row (chroma: 3 and 5). So at most 23 rows are alive, and every step reads only them.
class FramePipeline {
  public:
    FramePipeline(const Planes& p, const Options& options, int level, Sample* sample,
                  const FrameRows& frame)
        : p_(p), options_(options), frame_(frame), y_(rows_of(p.y, p)), u_(rows_of(p.u, p)),
          v_(rows_of(p.v, p)), luma_(y_, p.h, kLumaGrid, luma_table(level), sample),
          u_edges_(u_, p.h, kChromaGrid, chroma_table(), nullptr),
          v_edges_(v_, p.h, kChromaGrid, chroma_table(), nullptr) {
        corner_ = options.diagonal && corner_row_fits(7, p.h) ? 7 : kNone;
        luma_line_ = first_line(kLumaGrid);
        u_line_ = options.u_deblock ? first_line(kChromaGrid) : kNone;
        v_line_ = options.v_deblock ? first_line(kChromaGrid) : kNone;
    }

    void run() {
        while (converted_ < p_.h) {
            convert(std::min(converted_ + 8, p_.h));
            advance();
        }
    }

  private:
    int first_line(int grid) const {
        return edge_fits(grid - 1, p_.h) && grid - 1 < p_.h - 1 ? grid - 1 : kNone;
    }

    // The planes as rings of kRingRows rows when the frame is taller.
    static PlaneRows rows_of(std::int32_t* plane, const Planes& p) {
        return {plane, p.w, p.h > kRingRows ? kRingRows - 1 : -1};
    }

    void convert(int end) {
        for (int y = converted_; y < end; ++y)
            frame_row_to_planes(frame_.src + y * frame_.src_pitch, p_.w, y_.row(y), u_.row(y),
                                v_.row(y));
        converted_ = end;
    }

    // Rows whose vertical edges are all done (rows 0 and h-1 have none).
    static int vertical_final(const EdgeRows& rows, int h) {
        return rows.vertical_done() >= h - 1 ? h : rows.vertical_done();
    }

    // Runs the chroma or luma edges as far as the rows before `ready` (final before the edge
    // pass) allow; returns the first row that a later step of this plane may still change.
    int edges(EdgeRows& rows, int& line, int grid, int ready) {
        const int end = ready >= p_.h ? p_.h - 1 : ready - 3;
        for (;;) {
            rows.vertical_rows(end);
            const int done = vertical_final(rows, p_.h);
            if (line == kNone || line + 3 >= done)
                return std::min(done, line == kNone ? kNone : line - 2);
            rows.horizontal_row(line);
            line = next_edge_line(line, grid, p_.h);
        }
    }

    void advance() {
        int luma_final = converted_;
        if (options_.diagonal) {
            while (corner_ != kNone && corner_ + kCornerRowsBelow < converted_) {
                corner_row(y_, p_.h, corner_);
                corner_ = corner_row_fits(corner_ + 8, p_.h) ? corner_ + 8 : kNone;
            }
            if (corner_ != kNone) luma_final = std::min(converted_, corner_ - kCornerRowsAbove);
        }
        int ready = std::min(luma_final, edges(luma_, luma_line_, kLumaGrid, luma_final));
        if (options_.u_deblock)
            ready = std::min(ready, edges(u_edges_, u_line_, kChromaGrid, converted_));
        if (options_.v_deblock)
            ready = std::min(ready, edges(v_edges_, v_line_, kChromaGrid, converted_));
        for (; written_ < ready; ++written_)
            planes_row_to_frame(y_.row(written_), u_.row(written_), v_.row(written_), p_.w,
                                frame_.dst + written_ * frame_.dst_pitch);
    }

    const Planes& p_;
    const Options& options_;
    const FrameRows& frame_;
    PlaneRows y_, u_, v_;
    EdgeRows luma_, u_edges_, v_edges_;
    int converted_ = 0;
    int written_ = 0;
    int corner_;
    int luma_line_, u_line_, v_line_;
};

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
    FramePipeline(p, options, level, sample, frame).run();
}

} // namespace deblock
