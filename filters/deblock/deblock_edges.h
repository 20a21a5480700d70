// One block edge position: its strength, its flatness, the operations that smooth it and the
// tables that choose among them. Planes are rows of signed 32-bit samples; a position is the
// sample P0 on the last row or column of a block, and `step` leads across the edge to P1 (one
// column for a vertical edge, one row for a horizontal one), so Pk is p0[k * step].
#pragma once

#include <cstddef>
#include <cstdint>

namespace deblock {

enum class Operation : std::uint8_t {
    nothing,
    third_step,
    third_or_meet,
    medium_step,
    medium_or_meet,
    strong_ramp,
    ramp_if_flat,    // limit a
    medium_if_flat,  // limit a
    third_if_flat,   // limit a
    medium_or_third, // limits a and b
};

struct Decision {
    Operation op = Operation::nothing;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const Decision&) const = default;
};

// What the luma table gives for adaptive level `level` and edge strength `strength`.
Decision luma_decision(int level, int strength);
// What the chroma table gives for edge strength `strength`.
Decision chroma_decision(int strength);

// The per-line part of an edge strength: the step measure D and the edge weight w of the line
// whose samples R-1, R0, R1, R2 are r0[-step], r0[0], r0[step], r0[2 * step].
struct LineMeasure {
    std::int32_t d;
    double w;
};
LineMeasure line_measure(const std::int32_t* r0, std::ptrdiff_t step);
// The edge weight for a gradient g: 1.5 / (1 + g·g / 128), g·g an integer product.
double edge_weight(std::int32_t g);
// The edge strength from the measures of the three lines before, through and after P0.
int strength_from_lines(const LineMeasure& before, const LineMeasure& at, const LineMeasure& after);
// The whole computation at one position of a reference plane: `across` leads from one line of
// the position to the next (one row for a vertical edge, one column for a horizontal one).
int edge_strength(const std::int32_t* r0, std::ptrdiff_t step, std::ptrdiff_t across);

// |P-1 - P0| + |P1 - P2| on the working plane.
std::int32_t flatness(const std::int32_t* p0, std::ptrdiff_t step);

// Applies `decision` at the position: the operation reads the current samples P-2 ... P3.
void apply(const Decision& decision, std::int32_t* p0, std::ptrdiff_t step);

} // namespace deblock
