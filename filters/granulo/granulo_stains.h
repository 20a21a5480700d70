// Stains: random values on a coarse grid of nodes, spread to every position by an integer
// four-point subdivision, first down every node column, then along every row.
#pragma once

#include "granulo_frame.h"
#include "granulo_random.h"
#include "granulo_stains_kernel.h"
#include "granulo_tables.h"
#include "worker_pool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace granulo {

// Largest grid spacing used. Planes are about five spacings larger than the frame in each
// direction, so a larger stored size would make the work grow with the size instead of with
// the frame; sizes above this one give the stains of this one.
constexpr int kMaxStainSpacing = 4096;

// The grid spacing for a stored stain size: 0 (no stains) for sizes below 1, the size itself
// up to kMaxStainSpacing, and kMaxStainSpacing above it. With spacing 1 every entry is a node
// and nothing is subdivided.
int stain_spacing(std::int32_t stain_size);

struct PlaneSize {
    int w, h;
};

// W'' = ((w - 1) / S + 5) S + 1 and H'' = ((h - 1) / S + 5) S + 1, for spacing S >= 1.
PlaneSize stain_plane_size(int w, int h, int spacing);

// The subdivision of a line of n entries, `stride` apart, whose nodes are its entries 0, S, 2 S,
// ...: each level writes (-p + 5 a + 5 b - q) >> 3, read from nodes P, A, B, N as pairs of
// their first and last entries, into the gap between A and B (twice when the gap is odd), and
// the next level has a new node in every gap. The gap before node 1 and the last gaps of a
// level stay unfilled. Values stay far inside 32 bits: node values come from colour offsets of
// at most about 2^21, and the weights -1, 5, 5, -1 over 8 keep every level within a small
// multiple of them.
void subdivide_line(std::int32_t* line, std::ptrdiff_t stride, int n, int spacing);

// Stains over the frame exactly as documented: three W'' x H'' planes, node seeding row by row
// (three draws per node), the vertical then horizontal subdivision, adding with clamping. The
// reference the fast path is held to; spacing >= 1.
void add_stains_plain(const Frame& frame, const KindTables& tables, int spacing, Random& random);

// The writes of subdivide_line for a line of n entries, in order.
std::vector<SubdivisionStep> subdivision_plan(int n, int spacing);

// The same bytes and generator state as add_stains_plain. Every entry of a two-wide node holds
// the node's value, so each step reads one entry per node, and the columns and rows are
// worked as whole lines of (blue, green, red) cells; only the rows the frame uses are
// subdivided horizontally. With a pool, the node draws (each band of node rows at its own
// place in the generator's sequence), the node columns and then the frame's rows are cut into
// bands, so the bytes do not depend on the number of threads. `kernel` picks the vector forms
// as for the pixel noise. With a `source` (rows of the
// frame's width and height, `source_pitch` bytes apart), the frame's pixels before the stains
// are read from there: a separate destination gets its copy of the source in the same pass.
// Returns false, with the frame unchanged and no draw made, when it cannot get its scratch
// memory.
bool add_stains(const Frame& frame, const KindTables& tables, int spacing, Random& random,
                Kernel kernel = Kernel::automatic, vdf::WorkerPool* pool = nullptr,
                const std::uint8_t* source = nullptr, std::ptrdiff_t source_pitch = 0);

// Whether the scratch add_stains needs for a w x h frame can be addressed in this build (it
// grows as w h / spacing; 32-bit builds cannot hold it for the largest frames at small
// spacings). startProc refuses such a frame instead of failing on every one of them.
bool stain_scratch_fits(int w, int h, int spacing);

} // namespace granulo
