#include "deblock_edge_rows.h"

#include "deblock_edge_rows_narrow.h"
#include "deblock_vector_level.h"

#if DEBLOCK_X86_LEVELS
#include <immintrin.h>
#endif

// The loops below are compiled once per vector level (see deblock_vector_level.h); each call
// takes the form of the level in use. The bodies are inlined into every form.
#if defined(__GNUC__)
#define DEBLOCK_BODY inline __attribute__((always_inline))
#else
#define DEBLOCK_BODY inline
#endif

namespace deblock {

namespace {

enum Elementary : std::int32_t {
    kNothing = 0,
    kThirdStep = 1,
    kThirdOrMeet = 2,
    kMediumStep = 3,
    kMediumOrMeet = 4,
    kStrongRamp = 5,
};

// Limits 0 make every test "F < limit" fail (F is never negative), so the third operation runs.
constexpr PackedDecision packed(std::uint32_t a, std::uint32_t b, Elementary first,
                                Elementary second, Elementary third) {
    return a | b << 8 | static_cast<std::uint32_t>(first) << 16 |
           static_cast<std::uint32_t>(second) << 20 | static_cast<std::uint32_t>(third) << 24;
}

inline std::int32_t magnitude(std::int32_t x) {
    return x < 0 ? -x : x;
}

// A condition as a mask: all bits set when it holds, else 0.
inline std::int32_t mask(bool c) {
    return -static_cast<std::int32_t>(c);
}

// x where `m` is set, else y.
inline std::int32_t pick(std::int32_t m, std::int32_t x, std::int32_t y) {
    return (x & m) | (y & ~m);
}

} // namespace

PackedDecision pack_decision(const Decision& decision) {
    const auto a = static_cast<std::uint32_t>(decision.a);
    const auto b = static_cast<std::uint32_t>(decision.b);
    switch (decision.op) {
    case Operation::nothing:
        break;
    case Operation::third_step:
        return packed(0, 0, kNothing, kNothing, kThirdStep);
    case Operation::third_or_meet:
        return packed(0, 0, kNothing, kNothing, kThirdOrMeet);
    case Operation::medium_step:
        return packed(0, 0, kNothing, kNothing, kMediumStep);
    case Operation::medium_or_meet:
        return packed(0, 0, kNothing, kNothing, kMediumOrMeet);
    case Operation::strong_ramp:
        return packed(0, 0, kNothing, kNothing, kStrongRamp);
    case Operation::ramp_if_flat:
        return packed(a, 0, kStrongRamp, kNothing, kMediumOrMeet);
    case Operation::medium_if_flat:
        return packed(a, 0, kMediumOrMeet, kNothing, kThirdOrMeet);
    case Operation::third_if_flat:
        return packed(a, 0, kThirdStep, kNothing, kNothing);
    case Operation::medium_or_third:
        return packed(a, b, kMediumStep, kThirdStep, kNothing);
    }
    return packed(0, 0, kNothing, kNothing, kNothing);
}

PackedDecisions pack_decisions(const std::array<Decision, 256>& table) {
    PackedDecisions packed{};
    int runs = 0;
    for (std::size_t s = 0; s < table.size(); ++s) {
        packed.table[s] = pack_decision(table[s]);
        if (s > 0 && packed.table[s] == packed.table[s - 1]) continue;
        if (runs < kDecisionRuns) {
            packed.first[static_cast<std::size_t>(runs)] = static_cast<std::int32_t>(s);
            packed.code[static_cast<std::size_t>(runs)] = packed.table[s];
        }
        ++runs;
    }
    packed.in_runs = runs <= kDecisionRuns;
    for (int k = runs; k < kDecisionRuns; ++k) { // past every strength: never taken
        packed.first[static_cast<std::size_t>(k)] = 256;
        packed.code[static_cast<std::size_t>(k)] = packed.code[static_cast<std::size_t>(runs - 1)];
    }
    packed.field_tables = {};
    for (std::size_t k = 0; k < kDecisionRuns; ++k) {
        packed.lanes_first[k].fill(static_cast<std::int16_t>(packed.first[k]));
        const PackedDecision c = packed.code[k];
        const std::uint32_t fields[] = {c & 0xFF, c >> 8 & 0xFF, c >> 16 & 7, c >> 20 & 7,
                                        c >> 24 & 7};
        for (std::size_t f = 0; f < packed.field_tables.size(); ++f) {
            packed.field_tables[f][k] = static_cast<std::uint8_t>(fields[f]);
            packed.field_tables[f][16 + k] = static_cast<std::uint8_t>(fields[f]);
        }
    }
    return packed;
}

namespace {

DEBLOCK_BODY void measure_body(const std::int32_t* __restrict r_1,
                               const std::int32_t* __restrict r0, const std::int32_t* __restrict r1,
                               const std::int32_t* __restrict r2, int n, std::int32_t* __restrict d,
                               double* __restrict weight) {
    for (int i = 0; i < n; ++i) {
        const std::int32_t a = r_1[i] - r0[i];
        const std::int32_t m = r0[i] - r1[i];
        const std::int32_t b = r1[i] - r2[i];
        d[i] = m - ((a + b) >> 1);
        // edge_weight, 1.5 / (1 + g * g * 0.0078125): the double product of g with itself is the
        // rounded integer product. Numerator and denominator times 128 give the same double
        // with one multiply less: scaling by a power of two is exact and does not change how
        // the sum or the quotient rounds.
        const double g = static_cast<double>(magnitude(a) + magnitude(b));
        weight[i] = 192.0 / (128.0 + g * g);
    }
}

DEBLOCK_BODY void strengths_body(const std::int32_t* __restrict d0,
                                 const std::int32_t* __restrict d1,
                                 const std::int32_t* __restrict d2, const double* __restrict w0,
                                 const double* __restrict w1, const double* __restrict w2, int n,
                                 std::int32_t* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const double s =
            static_cast<double>(magnitude(d0[i] + d1[i] + d2[i])) * (w0[i] + w2[i]) * w1[i];
        out[i] = static_cast<std::int32_t>(s < 255.0 ? s : 255.0);
    }
}

#if DEBLOCK_X86_LEVELS
#define DEBLOCK_AVX2_BODY inline __attribute__((target("avx2"), always_inline))

// Four strengths from four sums d (as in strengths_body) and the weights from w0 + i on: limited to
// 255 as a double, one minpd (minpd(s, 255) is s < 255 ? s : 255, as in strengths_body), then
// truncated. Left to itself the compiler truncates first and picks 255 by the compare's mask,
// which it must narrow from 64-bit lanes: eight instructions more per eight positions.
DEBLOCK_AVX2_BODY __m128i four_strengths(__m128i d, const double* w0, const double* w1,
                                         const double* w2, int i) {
    const __m256d w = _mm256_add_pd(_mm256_loadu_pd(w0 + i), _mm256_loadu_pd(w2 + i));
    const __m256d s =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(d), w), _mm256_loadu_pd(w1 + i));
    return _mm256_cvttpd_epi32(_mm256_min_pd(s, _mm256_set1_pd(255.0)));
}

DEBLOCK_AVX2_BODY __m256i load8(const std::int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// strengths_body at AVX2: the same double operations in the same order, eight positions at a
// time; the tail goes through strengths_body.
DEBLOCK_AVX2_BODY void strengths_avx2_body(const std::int32_t* d0, const std::int32_t* d1,
                                           const std::int32_t* d2, const double* w0,
                                           const double* w1, const double* w2, int n,
                                           std::int32_t* out) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_abs_epi32(
            _mm256_add_epi32(_mm256_add_epi32(load8(d0 + i), load8(d1 + i)), load8(d2 + i)));
        const __m128i lo = four_strengths(_mm256_castsi256_si128(d), w0, w1, w2, i);
        const __m128i hi = four_strengths(_mm256_extracti128_si256(d, 1), w0, w1, w2, i + 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_set_m128i(hi, lo));
    }
    strengths_body(d0 + i, d1 + i, d2 + i, w0 + i, w1 + i, w2 + i, n - i, out + i);
}
#endif

DEBLOCK_BODY void sum_body(const std::int32_t* __restrict strength, int n, std::int64_t* sum,
                           std::int32_t* count) {
    std::int32_t s = 0, c = 0; // at most 255 per position: a row of 2^23 positions fits
    for (int i = 0; i < n; ++i) {
        s += strength[i];
        c += strength[i] > 0 ? 1 : 0;
    }
    *sum += s;
    *count += c;
}

// The decision of strength s: from the table, or (Runs) from the runs in `d`.
template <bool Runs> struct Pick;
template <> struct Pick<false> {
    const PackedDecision* codes;
    explicit Pick(const PackedDecisions& d) : codes(d.table.data()) {}
    PackedDecision operator()(std::int32_t s) const { return codes[s]; }
};
template <> struct Pick<true> {
    std::int32_t f1, f2, f3, f4;
    PackedDecision c0, c1, c2, c3, c4;
    explicit Pick(const PackedDecisions& d)
        : f1(d.first[1]), f2(d.first[2]), f3(d.first[3]), f4(d.first[4]), c0(d.code[0]),
          c1(d.code[1]), c2(d.code[2]), c3(d.code[3]), c4(d.code[4]) {}
    PackedDecision operator()(std::int32_t s) const {
        PackedDecision code = s < f1 ? c0 : c1;
        code = s < f2 ? code : c2;
        code = s < f3 ? code : c3;
        return s < f4 ? code : c4;
    }
};
static_assert(kDecisionRuns == 5, "Pick<true> holds five runs");

// apply_edges with every array as a parameter of its own, so the compiler knows none overlaps.
template <class Decide>
DEBLOCK_BODY void apply_body(std::int32_t* __restrict pm2, std::int32_t* __restrict pm1,
                             std::int32_t* __restrict p0, std::int32_t* __restrict p1,
                             std::int32_t* __restrict p2, std::int32_t* __restrict p3,
                             const std::int32_t* __restrict strength, int n, const Decide decide) {
    for (int i = 0; i < n; ++i) {
        const PackedDecision code = decide(strength[i]);
        const std::int32_t vm1 = pm1[i], v0 = p0[i], v1 = p1[i], v2 = p2[i];
        const std::int32_t d = v0 - v1;
        const std::int32_t jump = magnitude(d); // |P1 - P0|
        const std::int32_t flat = magnitude(vm1 - v0) + magnitude(v1 - v2);
        const auto a = static_cast<std::int32_t>(code & 0xFF);
        const auto b = static_cast<std::int32_t>(code >> 8 & 0xFF);
        // Conditions are masks (all bits set when they hold) so the loop has no branches.
        const std::int32_t flat_a = mask(flat < a);
        const std::int32_t op = pick(flat_a | (mask(flat < b) & mask(jump < 40)),
                                     pick(flat_a, static_cast<std::int32_t>(code >> 16 & 7),
                                          static_cast<std::int32_t>(code >> 20 & 7)),
                                     static_cast<std::int32_t>(code >> 24 & 7));
        // third_step, medium_step and their "or meet" forms.
        const std::int32_t t = d / 3, half = d >> 1, eighth = d >> 3, quarter = d >> 2;
        const std::int32_t meet = (mask(op == kThirdOrMeet) & mask(t == 0)) |
                                  (mask(op == kMediumOrMeet) & mask(eighth == 0));
        const std::int32_t medium = mask(op == kMediumStep) | mask(op == kMediumOrMeet);
        const std::int32_t step = ~(mask(op == kNothing) | mask(op == kStrongRamp));
        // strong_ramp: E = max(|P1 - P0| - (F >> 1), 0), negated when P1 < P0.
        const std::int32_t ramp = mask(op == kStrongRamp);
        const std::int32_t e = jump - (flat >> 1);
        const std::int32_t positive = pick(mask(e > 0), e, 0);
        const std::int32_t big = pick(mask(v1 < v0), -positive, positive);
        const std::int32_t wide = ~mask((big >> 3) == 0);
        const std::int32_t third_of_small = (big * 11) >> 5; // big / 3 for 0 ... 7
        const std::int32_t cm2 = ramp & pick(wide, big >> 3, big >> 2);
        const std::int32_t cm1 = pick(ramp, pick(wide, big >> 2, third_of_small),
                                      medium & pick(meet, -quarter, -eighth));
        const std::int32_t c0 = pick(ramp, big >> 1, step & pick(meet, -half, -t));
        const std::int32_t c1 = pick(ramp, -(big >> 1), step & pick(meet, d - half, t));
        const std::int32_t c2 = -cm1;
        pm2[i] += cm2;
        pm1[i] = vm1 + cm1;
        p0[i] = v0 + c0;
        p1[i] = v1 + c1;
        p2[i] = v2 + c2;
        p3[i] -= cm2;
    }
}

// apply_body for a table in runs. Narrow: whole blocks in 16-bit lanes
// (deblock_edge_rows_narrow.h); a block they leave, and the tail, in 32-bit ones.
template <bool Narrow>
DEBLOCK_BODY void apply_runs(const EdgeLines& l, const std::int32_t* strength, int n,
                             const PackedDecisions& d) {
    int i = 0;
#if DEBLOCK_X86_LEVELS
    if constexpr (Narrow) {
        i = apply_edges_narrow_avx2(l, strength, 0, n, d);
        if (i == n) return; // the usual row: every position in 16-bit lanes, nothing else to set up
    }
#endif
    const Pick<true> decide(d);
#if DEBLOCK_X86_LEVELS
    if constexpr (Narrow) {
        while (n - i >= kNarrowBlock) { // a block the 16-bit lanes left, then on with them
            apply_body(l.pm2 + i, l.pm1 + i, l.p0 + i, l.p1 + i, l.p2 + i, l.p3 + i, strength + i,
                       kNarrowBlock, decide);
            i = apply_edges_narrow_avx2(l, strength, i + kNarrowBlock, n, d);
        }
    }
#endif
    apply_body(l.pm2 + i, l.pm1 + i, l.p0 + i, l.p1 + i, l.p2 + i, l.p3 + i, strength + i, n - i,
               decide);
}

// The four loops compiled for one vector level.
struct RowForm {
    void (*measure)(const std::int32_t*, const std::int32_t*, const std::int32_t*,
                    const std::int32_t*, int, std::int32_t*, double*);
    void (*strengths)(const std::int32_t*, const std::int32_t*, const std::int32_t*, const double*,
                      const double*, const double*, int, std::int32_t*);
    void (*sum)(const std::int32_t*, int, std::int64_t*, std::int32_t*);
    void (*apply)(const EdgeLines&, const std::int32_t*, int, const PackedDecisions&);
};

// Defines the loops of one level and their RowForm `form`; `target` is the level's target
// attribute (none for the base level), `narrow` whether it has the 16-bit edge operations.
#define DEBLOCK_ROW_FORM(form, target, narrow, strengths_loop)                                     \
    target void form##_measure(const std::int32_t* r_1, const std::int32_t* r0,                    \
                               const std::int32_t* r1, const std::int32_t* r2, int n,              \
                               std::int32_t* d, double* weight) {                                  \
        measure_body(r_1, r0, r1, r2, n, d, weight);                                               \
    }                                                                                              \
    target void form##_strengths(const std::int32_t* d0, const std::int32_t* d1,                   \
                                 const std::int32_t* d2, const double* w0, const double* w1,       \
                                 const double* w2, int n, std::int32_t* out) {                     \
        strengths_loop(d0, d1, d2, w0, w1, w2, n, out);                                            \
    }                                                                                              \
    target void form##_sum(const std::int32_t* strength, int n, std::int64_t* sum,                 \
                           std::int32_t* count) {                                                  \
        sum_body(strength, n, sum, count);                                                         \
    }                                                                                              \
    target void form##_apply(const EdgeLines& l, const std::int32_t* strength, int n,              \
                             const PackedDecisions& d) {                                           \
        if (d.in_runs)                                                                             \
            apply_runs<narrow>(l, strength, n, d);                                                 \
        else                                                                                       \
            apply_body(l.pm2, l.pm1, l.p0, l.p1, l.p2, l.p3, strength, n, Pick<false>(d));         \
    }                                                                                              \
    constexpr RowForm form = {form##_measure, form##_strengths, form##_sum, form##_apply};

DEBLOCK_ROW_FORM(base_form, , false, strengths_body)
#if DEBLOCK_X86_LEVELS
DEBLOCK_ROW_FORM(avx2_form, __attribute__((target("avx2"))), true, strengths_avx2_body)
DEBLOCK_ROW_FORM(avx512_form, __attribute__((target("avx512f"))), true, strengths_body)
#endif

const RowForm& row_form() {
#if DEBLOCK_X86_LEVELS
    switch (vector_level()) {
    case VectorLevel::avx512:
        return avx512_form;
    case VectorLevel::avx2:
        return avx2_form;
    case VectorLevel::base:
        break;
    }
#endif
    return base_form;
}

} // namespace

void measure_lines(const std::int32_t* r_1, const std::int32_t* r0, const std::int32_t* r1,
                   const std::int32_t* r2, int n, std::int32_t* d, double* weight) {
    row_form().measure(r_1, r0, r1, r2, n, d, weight);
}

void strengths(const std::int32_t* d0, const std::int32_t* d1, const std::int32_t* d2,
               const double* w0, const double* w1, const double* w2, int n, std::int32_t* out) {
    row_form().strengths(d0, d1, d2, w0, w1, w2, n, out);
}

void sum_strengths(const std::int32_t* strength, int n, std::int64_t* sum, std::int32_t* count) {
    row_form().sum(strength, n, sum, count);
}

void apply_edges(const EdgeLines& lines, const std::int32_t* strength, int n,
                 const PackedDecisions& decisions) {
    row_form().apply(lines, strength, n, decisions);
}

} // namespace deblock
