// The edge operations, inline so the passes can use them without a call per position. Pk is
// p0[k * s]; each operation reads the current samples immediately before it acts.
#pragma once

#include "deblock_edges.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace deblock::operations {

using Value = std::int32_t;

inline Value& at(Value* p0, std::ptrdiff_t step, int k) {
    return p0[k * step];
}

// Moves P0 and P1 toward each other by a third of their difference, truncated toward zero. For
// example, P0 = 10 and P1 = 1 give t = 3, leaving 7 and 4.
inline void third_step(Value* p0, std::ptrdiff_t s) {
    const Value t = (at(p0, s, 0) - at(p0, s, 1)) / 3;
    at(p0, s, 0) -= t;
    at(p0, s, 1) += t;
}

// When |d| < 3 the third truncates to zero, so both samples are set to a common value instead. For
// example, P0 = 5 and P1 = 3 give d = 2 and both become 4.
inline void third_or_meet(Value* p0, std::ptrdiff_t s) {
    const Value d = at(p0, s, 0) - at(p0, s, 1);
    if (d / 3 != 0) {
        third_step(p0, s);
        return;
    }
    const Value meet = at(p0, s, 0) - (d >> 1);
    at(p0, s, 0) = meet;
    at(p0, s, 1) = meet;
}

// The outer samples move by d >> 3, which rounds down, while the inner pair moves by d / 3, which
// truncates. For example, d = 24 gives 3 for P-1 and P2 and 8 for P0 and P1.
inline void medium_step(Value* p0, std::ptrdiff_t s) {
    const Value d = at(p0, s, 0) - at(p0, s, 1);
    const Value e = d >> 3;
    at(p0, s, -1) -= e;
    at(p0, s, 0) -= d / 3;
    at(p0, s, 1) += d / 3;
    at(p0, s, 2) += e;
}

inline void medium_or_meet(Value* p0, std::ptrdiff_t s) {
    const Value d = at(p0, s, 0) - at(p0, s, 1);
    // Any negative d shifts to a nonzero value, so the meeting branch sees only 0 ≤ d ≤ 7.
    if ((d >> 3) != 0) {
        medium_step(p0, s);
        return;
    }
    const Value q = d >> 2; // 0 <= d <= 7 here
    const Value meet = at(p0, s, 0) - (d >> 1);
    at(p0, s, -1) -= q;
    at(p0, s, 0) = meet;
    at(p0, s, 1) = meet;
    at(p0, s, 2) += q;
}

// The jump across the edge, less the mean of the steps on either side, is signed toward P0. For
// example, P-1 = P0 = 10 and P1 = P2 = 50 give big = 40. Since 40 >> 3 = 5, the ramp adds 5, 10
// and 20 on one side and subtracts them on the other, so P0 and P1 both become 30.
inline void strong_ramp(Value* p0, std::ptrdiff_t s) {
    const Value pm1 = at(p0, s, -1), p0v = at(p0, s, 0), p1 = at(p0, s, 1), p2 = at(p0, s, 2);
    const Value e = std::abs(p1 - p0v) - ((std::abs(pm1 - p0v) + std::abs(p1 - p2)) >> 1);
    Value big = e > 0 ? e : 0;
    if (p1 < p0v) big = -big;
    if ((big >> 3) != 0) {
        at(p0, s, -2) += big >> 3;
        at(p0, s, -1) += big >> 2;
        at(p0, s, 0) += big >> 1;
        at(p0, s, 1) -= big >> 1;
        at(p0, s, 2) -= big >> 2;
        at(p0, s, 3) -= big >> 3;
    } else {
        at(p0, s, -2) += big >> 2;
        at(p0, s, -1) += big / 3;
        at(p0, s, 0) += big >> 1;
        at(p0, s, 1) -= big >> 1;
        at(p0, s, 2) -= big / 3;
        at(p0, s, 3) -= big >> 2;
    }
}

// The steps just outside the edge pair: P-1 to P0 and P1 to P2.
inline std::int32_t flatness(const std::int32_t* p0, std::ptrdiff_t step) {
    return std::abs(p0[-step] - p0[0]) + std::abs(p0[step] - p0[2 * step]);
}

inline void apply(const Decision& decision, std::int32_t* p0, std::ptrdiff_t s) {
    switch (decision.op) {
    case Operation::nothing:
        return;
    case Operation::third_step:
        third_step(p0, s);
        return;
    case Operation::third_or_meet:
        third_or_meet(p0, s);
        return;
    case Operation::medium_step:
        medium_step(p0, s);
        return;
    case Operation::medium_or_meet:
        medium_or_meet(p0, s);
        return;
    case Operation::strong_ramp:
        strong_ramp(p0, s);
        return;
    case Operation::ramp_if_flat:
        // A strong ramp applies only where both sides of the edge are flatter than decision.a.
        if (flatness(p0, s) < decision.a)
            strong_ramp(p0, s);
        else
            medium_or_meet(p0, s);
        return;
    case Operation::medium_if_flat:
        if (flatness(p0, s) < decision.a)
            medium_or_meet(p0, s);
        else
            third_or_meet(p0, s);
        return;
    case Operation::third_if_flat:
        if (flatness(p0, s) < decision.a) third_step(p0, s);
        return;
    case Operation::medium_or_third:
        // A flatness under a gives the medium step. A flatness under b gives the third step, but
        // only where the jump itself is below 40. Otherwise nothing changes.
        if (flatness(p0, s) < decision.a)
            medium_step(p0, s);
        else if (flatness(p0, s) < decision.b && std::abs(p0[s] - p0[0]) < 40)
            third_step(p0, s);
        return;
    }
}

} // namespace deblock::operations
