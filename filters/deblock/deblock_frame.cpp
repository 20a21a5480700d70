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
constexpr int kRingRows = kBandRingRows;

// The first grid line at or after row `first` (grid - 1, 2 grid - 1, ...) whose edges fit a
// plane of h rows, or kNone.
int first_edge_line(int first, int grid, int h) {
    const int line = (first / grid + 1) * grid - 1;
    return edge_fits(line, h) && line < h - 1 ? line : kNone;
}

// The next grid line after `line` whose edges fit, or kNone.
int next_edge_line(int line, int grid, int h) {
    return edge_fits(line + grid, h) && line + grid < h - 1 ? line + grid : kNone;
}

// filter_frame's walk down the frame, eight rows at a time, with every step done as soon as the
// rows it depends on are ready, so a row is still in the cache when the next step needs it:
// - a corner row y reads rows y-4 ... y+3 (and changes rows y-3 ... y+2), so luma rows are
//   final below the next corner row minus 4; the edge passes start on final rows only;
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
//
// The walk covers the rows of a FrameBand (the whole frame is one band): it starts with the row
// above the band and stops with the row below it, which it only reads, and it writes back, and
// samples, the band's own rows alone. Grid and corner rows keep their places in the frame.
class FramePipeline {
  public:
    FramePipeline(const BandPlanes& planes, int h, const FrameBand& band, const Options& options,
                  int level, Sample* sample, const FrameRows& frame)
        : w_(planes.y.w), h_(band.end < h ? band.end + 1 : h), band_(band), options_(options),
          frame_(frame), y_(planes.y), u_(planes.u), v_(planes.v),
          luma_(y_, h_, kLumaGrid, luma_table(level), sample, band.first),
          u_edges_(u_, h_, kChromaGrid, chroma_table(), nullptr, band.first),
          v_edges_(v_, h_, kChromaGrid, chroma_table(), nullptr, band.first),
          converted_(band.first > 0 ? band.first - 1 : 0), written_(band.first) {
        const int corner = (band.first / 8 + 1) * 8 - 1; // the first corner row at or after it
        corner_ = options.diagonal && corner_row_fits(corner, h_) ? corner : kNone;
        luma_line_ = first_edge_line(band.first, kLumaGrid, h_);
        u_line_ = options.u_deblock ? first_edge_line(band.first, kChromaGrid, h_) : kNone;
        v_line_ = options.v_deblock ? first_edge_line(band.first, kChromaGrid, h_) : kNone;
    }

    void run() {
        // Eight rows at a time from a multiple of 8, as in the whole frame.
        while (converted_ < h_) {
            convert(std::min((converted_ / 8 + 1) * 8, h_));
            advance();
        }
    }

  private:
    // The source row y: the copies for the rows beside the band.
    const std::uint8_t* source_row(int y) const {
        if (y < band_.first) return band_.above;
        if (y >= band_.end) return band_.below;
        return frame_.src + y * frame_.src_pitch;
    }

    void convert(int end) {
        for (int y = converted_; y < end; ++y)
            frame_row_to_planes(source_row(y), w_, y_.row(y), u_.row(y), v_.row(y));
        converted_ = end;
    }

    // Rows whose vertical edges are all done (rows 0 and h-1 have none).
    int vertical_final(const EdgeRows& rows) const {
        return rows.vertical_done() >= h_ - 1 ? h_ : rows.vertical_done();
    }

    // Runs the chroma or luma edges as far as the rows before `ready` (final before the edge
    // pass) allow; returns the first row that a later step of this plane may still change.
    int edges(EdgeRows& rows, int& line, int grid, int ready) {
        const int end = ready >= h_ ? h_ - 1 : ready - 3;
        for (;;) {
            rows.vertical_rows(end);
            const int done = vertical_final(rows);
            if (line == kNone || line + 3 >= done)
                return std::min(done, line == kNone ? kNone : line - 2);
            rows.horizontal_row(line);
            line = next_edge_line(line, grid, h_);
        }
    }

    void advance() {
        int luma_final = converted_;
        if (options_.diagonal) {
            while (corner_ != kNone && corner_ + kCornerRowsBelow < converted_) {
                corner_row(y_, h_, corner_);
                corner_ = corner_row_fits(corner_ + 8, h_) ? corner_ + 8 : kNone;
            }
            if (corner_ != kNone) luma_final = std::min(converted_, corner_ - kCornerRowsAbove);
        }
        int ready = std::min(luma_final, edges(luma_, luma_line_, kLumaGrid, luma_final));
        if (options_.u_deblock)
            ready = std::min(ready, edges(u_edges_, u_line_, kChromaGrid, converted_));
        if (options_.v_deblock)
            ready = std::min(ready, edges(v_edges_, v_line_, kChromaGrid, converted_));
        for (ready = std::min(ready, band_.end); written_ < ready; ++written_)
            planes_row_to_frame(y_.row(written_), u_.row(written_), v_.row(written_), w_,
                                frame_.dst + written_ * frame_.dst_pitch);
    }

    int w_, h_; // h_: the row after the last one the walk reads
    FrameBand band_;
    const Options& options_;
    const FrameRows& frame_;
    PlaneRows y_, u_, v_;
    EdgeRows luma_, u_edges_, v_edges_;
    int converted_;
    int written_;
    int corner_;
    int luma_line_, u_line_, v_line_;
};

// The planes as rings of kRingRows rows when the frame is taller.
PlaneRows rows_of(std::int32_t* plane, const Planes& p) {
    return {plane, p.w, p.h > kRingRows ? kRingRows - 1 : -1};
}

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
    FramePipeline({rows_of(p.y, p), rows_of(p.u, p), rows_of(p.v, p)}, p.h,
                  {0, p.h, nullptr, nullptr}, options, level, sample, frame)
        .run();
}

void filter_band(const BandPlanes& planes, int h, const Options& options, int level, Sample* sample,
                 const FrameRows& frame, const FrameBand& band) {
    FramePipeline(planes, h, band, options, level, sample, frame).run();
}

} // namespace deblock
