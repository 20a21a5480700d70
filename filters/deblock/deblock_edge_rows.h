// The per-row arithmetic of the edge passes, branch-free over whole arrays so the compiler can
// run it as vector instructions: line measures, edge weights, strengths and the edge operations
// of many independent positions at once. Every element gets exactly the integer and IEEE double
// operations of the position-by-position code, in the same order.
//
// Plane samples start as bytes and the operations move them by a few hundred at most, so no
// difference or sum below comes near the limits of 32 bits.
#pragma once

#include "deblock_edges.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace deblock {

// A decision packed for the branch-free operations: the flatness limits a and b (0 ... 255) and
// three elementary operations, picked per position as
//   F < a ? first : (F < b and |P1 - P0| < 40) ? second : third.
// Elementary operations: 0 nothing, 1 third_step, 2 third_or_meet, 3 medium_step,
// 4 medium_or_meet, 5 strong_ramp.
using PackedDecision = std::uint32_t;
PackedDecision pack_decision(const Decision& decision);
using PackedTable = std::array<PackedDecision, 256>;

// A whole decision table, packed. The luma tables of every level and the chroma table are runs
// of strengths that share a decision, at most kDecisionRuns of them; the row operations then
// pick a position's decision with a few compares rather than a lookup of its own.
constexpr int kDecisionRuns = 5;
struct PackedDecisions {
    PackedTable table;
    bool in_runs; // the table is runs: strength s takes code[k] for the last k with first[k] <= s
    std::array<std::int32_t, kDecisionRuns> first; // first[0] is 0; runs not needed start at 256
    std::array<PackedDecision, kDecisionRuns> code;
    // For the 16-bit edge operations: first[k] in sixteen 16-bit lanes, and the five fields of
    // code[k] (a, b and the three operations) as byte k of a table of each field, repeated in
    // both 16-byte halves for a byte shuffle by the run's number.
    std::array<std::array<std::int16_t, 16>, kDecisionRuns> lanes_first;
    std::array<std::array<std::uint8_t, 32>, 5> field_tables;
};
// The decisions for every strength 0 ... 255.
PackedDecisions pack_decisions(const std::array<Decision, 256>& table);

// Step measures and gradients of n lines; line i has the samples r_1[i], r0[i], r1[i], r2[i].
void measure_lines(const std::int32_t* r_1, const std::int32_t* r0, const std::int32_t* r1,
                   const std::int32_t* r2, int n, std::int32_t* d, double* weight);

// Strengths of n positions from the measures of the lines before, through and after each.
void strengths(const std::int32_t* d0, const std::int32_t* d1, const std::int32_t* d2,
               const double* w0, const double* w1, const double* w2, int n, std::int32_t* out);

// The sum and number of the non-zero strengths among n.
void sum_strengths(const std::int32_t* strength, int n, std::int64_t* sum, std::int32_t* count);

// The edge operations of n independent positions: position i has the samples pm2[i] ... p3[i]
// (P-2 ... P3) and the strength strength[i] (0 ... 255), which picks its decision.
struct EdgeLines {
    std::int32_t* pm2;
    std::int32_t* pm1;
    std::int32_t* p0;
    std::int32_t* p1;
    std::int32_t* p2;
    std::int32_t* p3;
};
void apply_edges(const EdgeLines& lines, const std::int32_t* strength, int n,
                 const PackedDecisions& decisions);

// The samples of a row around its vertical grid lines, one array per place: lines[k][j] is
// row[grid * j + grid - 3 + k], k = 0 ... 7 (P-2 ... P5 of grid column j), for j < n. The
// grid is 8 or 16; every place read must lie in the row. Each array needs room for n rounded up
// to a multiple of 8: what goes there is not the row's.
constexpr int kGridPlaces = 8;
using GridLines = std::array<std::int32_t*, kGridPlaces>;
void gather_grid(const std::int32_t* row, int grid, int n, const GridLines& lines);
// Writes the eight places back; the caller leaves places it did not change as gathered.
void scatter_grid(std::int32_t* row, int grid, int n, const GridLines& lines);

} // namespace deblock
