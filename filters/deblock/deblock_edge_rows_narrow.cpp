#include "deblock_edge_rows_narrow.h"

#if DEBLOCK_X86_LEVELS

#include <immintrin.h>

// Why 16 bits are enough: with the samples P-1 ... P2 of a block in -8192 ... 8191 (|S| <= 2^13),
//   d = P0 - P1 and |P1 - P0|           lie in -16383 ... 16383,
//   F = |P-1 - P0| + |P1 - P2|          in 0 ... 32766,
//   E = |P1 - P0| - (F >> 1), and big   in -16383 ... 16383,
// and every change (big >> 1 at most, or d >> 1, d / 3, d - (d >> 1), or smaller) is at most
// 8192 in size, so every new P-1 ... P2 lies within -16384 ... 16383; P-2 and P3
// move by big >> 3 alone, added to them in 32-bit lanes. No sum or difference leaves
// -32768 ... 32767, so each lane gives the 32-bit form's value. The one product, big * 11 for
// big / 3, is only used for big in 0 ... 7; for other big it may wrap and is not used.
// d / 3 rounds toward zero as C does: the high half of d * 21846 (21846 = (2^16 + 2) / 3) is
// floor(d / 3 + 2d / 3 / 2^16); the second term is below 1/3 in size for |d| < 2^15, so that
// is floor(d / 3) for d >= 0 and, for d < 0, one below d / 3 rounded toward zero, which adding 1
// puts right.

namespace deblock {

namespace {

using V = __m256i;

#define DEBLOCK_NARROW inline __attribute__((target("avx2"), always_inline))

// Sixteen 32-bit values as 16-bit lanes, in the lane order of packs (eight from each 128-bit
// half); values outside -32768 ... 32767 saturate, which keeps them outside the narrow range.
DEBLOCK_NARROW V load16(const std::int32_t* p) {
    return _mm256_packs_epi32(_mm256_loadu_si256(reinterpret_cast<const V*>(p)),
                              _mm256_loadu_si256(reinterpret_cast<const V*>(p + 8)));
}

// The inverse of load16, sign-extending each lane.
DEBLOCK_NARROW void store16(std::int32_t* p, V x) {
    const V sign = _mm256_srai_epi16(x, 15);
    _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_unpacklo_epi16(x, sign));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 8), _mm256_unpackhi_epi16(x, sign));
}

// Adds the sixteen lanes of x (in the lane order of load16) to sixteen 32-bit values, in 32-bit
// lanes.
DEBLOCK_NARROW void add_wide(std::int32_t* p, V x) {
    const V sign = _mm256_srai_epi16(x, 15);
    V* const lo = reinterpret_cast<V*>(p);
    V* const hi = reinterpret_cast<V*>(p + 8);
    _mm256_storeu_si256(lo,
                        _mm256_add_epi32(_mm256_loadu_si256(lo), _mm256_unpacklo_epi16(x, sign)));
    _mm256_storeu_si256(hi,
                        _mm256_add_epi32(_mm256_loadu_si256(hi), _mm256_unpackhi_epi16(x, sign)));
}

DEBLOCK_NARROW V splat(int x) {
    return _mm256_set1_epi16(static_cast<short>(x));
}
DEBLOCK_NARROW V less(V a, V b) {
    return _mm256_cmpgt_epi16(b, a);
}
DEBLOCK_NARROW V equal(V a, V b) {
    return _mm256_cmpeq_epi16(a, b);
}
// x where the mask m is set, else y. Every mask here has whole 16-bit lanes set or clear, which
// vpblendvb alone handles; written as _mm256_blendv_epi8 the compiler first recomputed every mask
// byte by byte (one compare more per mask), not knowing that.
DEBLOCK_NARROW V pick(V m, V x, V y) {
    V picked;
    asm("vpblendvb %3, %2, %1, %0" : "=x"(picked) : "x"(y), "x"(x), "x"(m));
    return picked;
}
DEBLOCK_NARROW V add(V a, V b) {
    return _mm256_add_epi16(a, b);
}
DEBLOCK_NARROW V sub(V a, V b) {
    return _mm256_sub_epi16(a, b);
}
DEBLOCK_NARROW V shr(V a, int k) {
    return _mm256_srai_epi16(a, k);
}
// Whether a lane lies outside kNarrowLow ... kNarrowHigh: bit 14 or 15 of S + 2^13.
DEBLOCK_NARROW V outside(V a) {
    return _mm256_add_epi16(a, splat(-kNarrowLow));
}

// A run's first strength in sixteen lanes, or a table of one field of the runs' decisions (see
// PackedDecisions), loaded where they are used rather than kept in registers that the rest needs.
template <class T> DEBLOCK_NARROW V lanes(const std::array<T, 32 / sizeof(T)>& x) {
    return _mm256_loadu_si256(reinterpret_cast<const V*>(x.data()));
}
// Each lane's entry of `table` at its run.
DEBLOCK_NARROW V field(const std::array<std::uint8_t, 32>& table, V run) {
    return _mm256_shuffle_epi8(lanes(table), run);
}

} // namespace

__attribute__((target("avx2"))) int apply_edges_narrow_avx2(const EdgeLines& l,
                                                            const std::int32_t* strength, int begin,
                                                            int n, const PackedDecisions& d) {
    static_assert(kNarrowHigh == -kNarrowLow - 1 && -kNarrowLow == 1 << 13, "see the proof above");
    const V zero = _mm256_setzero_si256();
    const V op_third_or_meet = splat(2), op_medium_step = splat(3), op_medium_or_meet = splat(4),
            op_strong_ramp = splat(5);
    const V high_bits = splat(0xC000);
    // The lines as locals: a store through one of them cannot change them then.
    std::int32_t *const pm2_line = l.pm2, *const pm1_line = l.pm1, *const p0_line = l.p0,
                        *const p1_line = l.p1, *const p2_line = l.p2, *const p3_line = l.p3;
    int i = begin;
    for (; i + kNarrowBlock <= n; i += kNarrowBlock) {
        const V vm1 = load16(pm1_line + i), v0 = load16(p0_line + i), v1 = load16(p1_line + i),
                v2 = load16(p2_line + i);
        const V any = _mm256_or_si256(_mm256_or_si256(outside(vm1), outside(v0)),
                                      _mm256_or_si256(outside(v1), outside(v2)));
        if (!_mm256_testz_si256(any, high_bits)) break;
        // The decision of each strength: the last run whose first strength it reaches.
        const V s = load16(strength + i);
        // The runs' first strengths rise, so that run is the number of them s reaches; it picks
        // each field from its table by a byte shuffle, and the index's high byte 0x80 makes
        // each lane's high byte 0.
        V run = splat(0x8000 + kDecisionRuns - 1);
        for (std::size_t k = 1; k < kDecisionRuns; ++k)
            run = add(run, less(s, lanes(d.lanes_first[k]))); // -1 where s is before run k
        const auto& table = d.field_tables;
        const V a = field(table[0], run), b = field(table[1], run);
        const V first = field(table[2], run), second = field(table[3], run),
                third = field(table[4], run);
        // The operation, as the 32-bit form picks it.
        const V dv = sub(v0, v1);
        const V jump = _mm256_abs_epi16(dv);
        const V flat = add(_mm256_abs_epi16(sub(vm1, v0)), _mm256_abs_epi16(sub(v1, v2)));
        const V flat_a = less(flat, a);
        const V op =
            pick(_mm256_or_si256(flat_a, _mm256_and_si256(less(flat, b), less(jump, splat(40)))),
                 pick(flat_a, first, second), third);
        // third_step, medium_step and their "or meet" forms.
        const V t = sub(_mm256_mulhi_epi16(dv, splat(21846)), shr(dv, 15));
        const V half = shr(dv, 1), eighth = shr(dv, 3), quarter = shr(dv, 2);
        const V meet =
            _mm256_or_si256(_mm256_and_si256(equal(op, op_third_or_meet), equal(t, zero)),
                            _mm256_and_si256(equal(op, op_medium_or_meet), equal(eighth, zero)));
        const V medium = _mm256_or_si256(equal(op, op_medium_step), equal(op, op_medium_or_meet));
        const V ramp = equal(op, op_strong_ramp);
        // All bits set where the operation is no step: nothing or strong_ramp.
        const V no_step = _mm256_or_si256(equal(op, zero), ramp);
        // strong_ramp; big is negated where P1 < P0 (where P1 = P0 it is 0).
        const V positive = _mm256_max_epi16(sub(jump, shr(flat, 1)), zero);
        const V big = _mm256_sign_epi16(positive, sub(v1, v0));
        const V small = equal(shr(big, 3), zero);
        const V third_of_small = shr(_mm256_mullo_epi16(big, splat(11)), 5);
        const V cm2 = _mm256_and_si256(ramp, pick(small, shr(big, 2), shr(big, 3)));
        // The changes of P-1 and P0 are kept negated (P2 moves by the negated change of P-1),
        // which leaves one negation for each instead of one per candidate.
        const V ncm1 = pick(ramp, sub(zero, pick(small, third_of_small, shr(big, 2))),
                            _mm256_and_si256(medium, pick(meet, quarter, eighth)));
        const V ramp_p1 = sub(zero, shr(big, 1));
        const V nc0 = pick(ramp, ramp_p1, _mm256_andnot_si256(no_step, pick(meet, half, t)));
        const V c1 =
            pick(ramp, ramp_p1, _mm256_andnot_si256(no_step, pick(meet, sub(dv, half), t)));
        store16(pm1_line + i, sub(vm1, ncm1));
        store16(p0_line + i, sub(v0, nc0));
        store16(p1_line + i, add(v1, c1));
        store16(p2_line + i, add(v2, ncm1));
        if (!_mm256_testz_si256(cm2, cm2)) { // the outer samples move with strong_ramp alone
            add_wide(pm2_line + i, cm2);
            add_wide(p3_line + i, sub(zero, cm2));
        }
    }
    return i;
}

} // namespace deblock

#endif
