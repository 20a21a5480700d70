// The edge passes row by row, for speed. Each line's step measure and weight is computed once
// and shared by the three positions that use it (a three-line window), decisions come from a
// table per strength, and the per-line and per-position arithmetic runs over whole rows of
// independent positions so the compiler can use vector instructions (the same integer and IEEE
// operations, one per element; see deblock_edge_rows.h). Results equal the plain passes exactly.
#pragma once

#include "deblock_edge_rows.h"
#include "deblock_edges.h"
#include "deblock_passes.h"
#include "deblock_plane_rows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace deblock {

constexpr int kLumaGrid = 8;
constexpr int kChromaGrid = 16;

// Whether the edge neighbourhood (P-2 ... P3) of grid line `line` fits a plane side of `size`.
inline bool edge_fits(int line, int size) {
    return line + kSamplesAfterEdge < size;
}

// Decisions for every strength 0 ... 255.
using DecisionTable = std::array<Decision, 256>;
DecisionTable luma_table(int level);
DecisionTable chroma_table();

// One plane's edge pass, in pieces: vertical edges row by row (each vertical-edge position reads
// and writes only its own row, so rows may go in memory order), horizontal edges one grid row
// at a time. The pass is complete after all(), or after vertical_rows(h - 1) and then
// horizontal_row() for every grid row in ascending order.
//
// No reference plane is needed: the plane holds its reference values wherever the pass still
// measures them. A row's vertical-edge lines are measured before any edge of the pass touches
// that row, and the lines of a horizontal grid row y (rows y-1 ... y+2) just before the
// vertical edges of row y-1 change the first of them.
class EdgeRows {
  public:
    // `plane` may be a ring of rows: a call reads and writes only rows from two before the next
    // horizontal grid row (or the next vertical-edge row, if that comes first) to the last row
    // it is allowed to read. Vertical edges start at row `first_row` (at least 1), whose line
    // before it is row first_row - 1; the rows above it are not read.
    EdgeRows(const PlaneRows& plane, int h, int grid, const DecisionTable& decisions,
             Sample* sample, int first_row = 1);
    ~EdgeRows();
    EdgeRows(const EdgeRows&) = delete;
    EdgeRows& operator=(const EdgeRows&) = delete;

    // Vertical edges of the rows up to `end` (exclusive; rows first_row ... h-2 have edges). The
    // rows from first_row - 1 up to min(end + 3, h) must hold their values from before the pass.
    // Stops early, before measuring the lines of the next horizontal grid row, while the last
    // measured one waits for horizontal_row().
    void vertical_rows(int end);
    int vertical_done() const { return next_row_; }
    // Horizontal edges of grid row y (needs vertical edges done through row y + 3); the grid
    // rows go in ascending order, each as soon as vertical_rows() has stopped before the next.
    void horizontal_row(int y);
    void all();

  private:
    std::int32_t* row(int y) const { return plane_.row(y); }
    const GridLines& slot_lines(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }
    // Gathers row y into lines slot y % 2 and measures its lines into window slot y % 3.
    void gather_row(int y);
    void scatter_row(int y);
    bool horizontal_fits(int y) const; // whether y is a horizontal grid row whose edges fit
    void measure_horizontal(int y);
    // Samples the first `positions` strengths in strength_, then the edge operations of n
    // positions (n - positions of them padding).
    void act(const EdgeLines& lines, int positions, int n);

    PlaneRows plane_;
    int w_, h_;
    Sample* sample_;
    std::int64_t sum_ = 0;
    std::int32_t count_ = 0;
    PackedDecisions codes_;
    int grid_;
    int columns_;      // vertical grid lines whose edges fit
    int full_columns_; // of those, the ones with all eight places of gather_grid in the row
    // The per-column arrays run on to a whole number of the widest vectors, so the row loops
    // have no scalar tail; the padding is computed but never written back.
    static constexpr int kPadding = 16;
    int padded_;
    std::vector<std::int32_t> lines_; // two rows of gathered places, kGridPlaces arrays each
    std::array<GridLines, 2> slots_;  // the arrays of each row in lines_
    // Three rows of step measures per grid column, then one row of per-column measures for
    // horizontal edges; and a row of strengths. Left as allocated: every element is measured
    // before it is read, and clearing them for every frame cost about a sixth of an instruction
    // per pixel at 640x360.
    std::unique_ptr<std::int32_t[]> d_;
    std::unique_ptr<double[]> weight_;
    std::unique_ptr<std::int32_t[]> strength_;
    int pending_line_ = -1; // the horizontal grid row whose lines are measured, until it runs
    int first_row_;
    int next_row_;
    bool idle_;
};

} // namespace deblock
