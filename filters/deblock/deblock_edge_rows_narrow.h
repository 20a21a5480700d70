// The edge operations of deblock_edge_rows.h in 16-bit lanes, sixteen positions per AVX2
// register (twice the positions of the 32-bit form per instruction), for decision tables in
// runs. Exact wherever the samples P-1 ... P2 of a block lie in kNarrowLow ... kNarrowHigh; a
// block with one outside is left as it was, for the 32-bit form to redo.
#pragma once

#include "deblock_edge_rows.h"
#include "deblock_vector_level.h"

#include <cstdint>

namespace deblock {

constexpr int kNarrowBlock = 16;
constexpr std::int32_t kNarrowLow = -8192;
constexpr std::int32_t kNarrowHigh = 8191;

#if DEBLOCK_X86_LEVELS
// Runs whole blocks of kNarrowBlock positions from `begin` on (decisions.in_runs must hold) and
// returns where it stopped: at the first block with a sample outside the narrow range, or where
// fewer than kNarrowBlock positions are left before n. Needs AVX2.
int apply_edges_narrow_avx2(const EdgeLines& lines, const std::int32_t* strength, int begin, int n,
                            const PackedDecisions& decisions);
#endif

} // namespace deblock
