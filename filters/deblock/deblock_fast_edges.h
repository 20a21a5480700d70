// The edge passes row by row, for speed. Each line's step measure and weight is computed once
// and shared by the three positions that use it (a three-line window), weights come from a
// table, decisions from a table per strength, and the per-line and per-position arithmetic runs
// over whole rows so the compiler can use vector instructions (the same IEEE operations, one per
// element). Results equal the plain passes exactly.
#pragma once

#include "deblock_edge_rows.h"
#include "deblock_edges.h"
#include "deblock_passes.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
class EdgeRows {
  public:
    EdgeRows(std::int32_t* plane, const std::int32_t* reference, int w, int h, int grid,
             const DecisionTable& decisions, Sample* sample);
    ~EdgeRows();
    EdgeRows(const EdgeRows&) = delete;
    EdgeRows& operator=(const EdgeRows&) = delete;

    // Vertical edges of the rows up to `end` (exclusive; rows 1 ... h-2 have edges). Needs the
    // reference rows up to `end` and working rows before `end`.
    void vertical_rows(int end);
    int vertical_done() const { return next_row_; }
    // Horizontal edges of grid row y (needs vertical edges done through row y + 3).
    void horizontal_row(int y);
    void all();

  private:
    void measure_grid_columns(int y, std::size_t slot);
    EdgeLines grid_lines();
    void gather_grid_lines(const std::int32_t* row);
    // Sample and edge operations of n positions whose strengths are in strength_.
    void act(const EdgeLines& lines, int n);

    std::int32_t* plane_;
    const std::int32_t* reference_;
    int w_, h_;
    Sample* sample_;
    std::int64_t sum_ = 0;
    std::int32_t count_ = 0;
    PackedTable codes_;
    std::vector<int> columns_;    // vertical grid lines that fit
    std::vector<std::int32_t> d_; // three rows of step measures per grid column, then one row
    std::vector<double> weight_;  //   of per-column measures for horizontal edges
    std::vector<std::int32_t> strength_;
    std::vector<std::int32_t> lines_; // P-2 ... P3 of the grid columns of one row
    int next_row_ = 1;
    int grid_;
    bool idle_;
};

} // namespace deblock
