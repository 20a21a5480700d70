/*
 * Scalar position-by-position forms of the edge pass: the luma and chroma decision ladders over
 * strength, the per-line step measure and weight, and the three-line strength. edge_strength feeds
 * line_measure of the lines before, through and after P0 into strength_from_lines; flatness and
 * apply pass straight to the operations namespace.
 */
#include "deblock_edges.h"

#include "deblock_operations.h"

#include <cstdlib>

namespace deblock {

Decision luma_decision(int level, int strength) {
    using enum Operation;
    const int s = strength;
    // Non-positive strengths and levels up to 10 do nothing; the rest fall into four level bands
    // (over 80, over 50, over 30, 11 ... 30), each checked from high strengths down.
    if (s <= 0 || level <= 10) return {};
    if (level > 80) {
        if (s > 50) return {ramp_if_flat, 2, 0};
        if (s > 20) return {medium_or_meet, 0, 0};
        return {medium_if_flat, 5, 0};
    }
    if (level > 50) {
        if (s > 70) return {ramp_if_flat, 2, 0};
        if (s > 50) return {medium_or_meet, 0, 0};
        return {medium_if_flat, 20, 0};
    }
    if (level > 30) {
        if (s > 70) return {ramp_if_flat, 1, 0};
        if (s > 35) return {medium_if_flat, 10, 0};
        return {third_if_flat, 20, 0};
    }
    // Only this lowest band does nothing again at high strengths.
    if (s >= 150) return {};
    if (s > 40) return {medium_or_third, 3, 30};
    return {third_if_flat, 17, 0};
}

Decision chroma_decision(int strength) {
    using enum Operation;
    if (strength > 150) return {strong_ramp, 0, 0};
    if (strength > 100) return {ramp_if_flat, 20, 0};
    if (strength > 50) return {medium_or_meet, 0, 0};
    if (strength > 20) return {medium_if_flat, 10, 0};
    return {};
}

double edge_weight(std::int32_t g) {
    // g·g is an integer product; 64 bits keep it exact for any plane (for byte planes g <= 510).
    const std::int64_t g2 = static_cast<std::int64_t>(g) * g;
    // 0.0078125 is 1/128, so g = 0 gives the largest weight, 1.5, and g = 8 gives 1.5 / 1.5 = 1.0.
    return 1.5 / (1.0 + static_cast<double>(g2) * 0.0078125);
}

LineMeasure line_measure(const std::int32_t* r0, std::ptrdiff_t step) {
    const std::int32_t a = r0[-step] - r0[0];
    const std::int32_t m = r0[0] - r0[step];
    const std::int32_t b = r0[step] - r0[2 * step];
    // Example: R-1 ... R2 = 10, 10, 20, 20 gives a = 0, m = -10, b = 0, so d = -10 and gradient 0,
    // weight 1.5.
    return {m - ((a + b) >> 1), edge_weight(std::abs(a) + std::abs(b))};
}

int strength_from_lines(const LineMeasure& before, const LineMeasure& at,
                        const LineMeasure& after) {
    const std::int32_t sum = before.d + at.d + after.d;
    // Opposite signs of d cancel before the absolute value; three lines with d = -10 and w = 1.5
    // give 30 * 3.0 * 1.5 = 135.
    const double s = static_cast<double>(std::abs(sum)) * (before.w + after.w) * at.w;
    // The product is at most 3 * 3 * 4080 * 1.5 * 1.5 * 1.5 for samples of a byte plane; a limit
    // taken before the conversion keeps it defined for any plane.
    return s >= 255.0 ? 255 : static_cast<int>(s);
}

int edge_strength(const std::int32_t* r0, std::ptrdiff_t step, std::ptrdiff_t across) {
    return strength_from_lines(line_measure(r0 - across, step), line_measure(r0, step),
                               line_measure(r0 + across, step));
}

std::int32_t flatness(const std::int32_t* p0, std::ptrdiff_t step) {
    return operations::flatness(p0, step);
}

void apply(const Decision& decision, std::int32_t* p0, std::ptrdiff_t s) {
    operations::apply(decision, p0, s);
}

} // namespace deblock
