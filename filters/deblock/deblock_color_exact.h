// The colour conversion rows in integer arithmetic on SSE2 or AVX2 registers. Included by
// deblock_color.cpp (SSE2) and deblock_color_avx2.cpp (built for AVX2); everything here has
// internal linkage, so each of them compiles its own copy for its own instruction set.
//
// Every channel of the documented conversions is trunc(limit(x)) where x is, in decimals, a
// whole number N of thousandths (a factor 10 makes red, which has hundredths, thousandths too):
//   Y = (587 G + 299 R + 114 B + 500) / 1000,   U = (436 B - 289 G - 147 R + 128500) / 1000,
//   V = (615 R - 515 G - 100 B + 128500) / 1000,
//   R = (1000 Y + 1140 cv + 500) / 1000,   G = (1000 Y - 395 cu - 581 cv + 500) / 1000,
//   B = (1000 Y + 2032 cu + 500) / 1000,   cu = u - 128, cv = v - 128.
// For the samples taken here (planes: Y in -2048 ... 2047, U and V bytes) the plain double
// arithmetic lands within 1e-11 of N / 1000, and where N is no multiple of 1000 the nearest
// integer is at least 0.001 away: there the plain result is N / 1000 rounded down, limited to
// 0 ... 255. Where N is a multiple of 1000 the double may fall on either side of the integer, so
// those pixels (and plane samples outside those ranges) are redone by the plain code, except
// where the side is known (red, below).
#pragma once

#include "deblock_color.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace deblock {

namespace {

typedef std::uint32_t U32x4 __attribute__((vector_size(16)));
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));

// Two signed 16-bit factors in one 32-bit lane, for madd: lo * lane.low + hi * lane.high.
constexpr std::uint32_t pair(int lo, int hi) {
    return (static_cast<std::uint32_t>(lo) & 0xFFFFu) | static_cast<std::uint32_t>(hi) << 16;
}

// N / 1000 rounded down for 0 <= N < 320000 is ((N >> 3) * kMagic) >> 22 (N / 8 / 125): the
// 16-bit unsigned multiply-high by kMagic, then 6 bits more.
constexpr std::uint32_t kMagic = 33555; // 2^22 / 125 rounded up
constexpr bool magic_divides_exactly() {
    for (std::uint32_t x = 0; x < 320000 >> 3; ++x)
        if ((x * kMagic) >> 22 != x / 125) return false;
    return true;
}
static_assert(magic_divides_exactly(), "the multiply-high must divide every N by 1000 exactly");
// For 0 <= N < 59999 the multiply-high of N itself does, with 9 bits more: N * kMagic / 2^25
// is N / 1000 plus less than 0.00061.
constexpr bool magic_divides_small_exactly() {
    for (std::uint32_t x = 0; x < 59999; ++x)
        if ((x * kMagic) >> 25 != x / 1000) return false;
    return true;
}
static_assert(magic_divides_small_exactly(), "the multiply-high must divide small N exactly");

// The operations of each width, on 32-bit lanes (U32) or 16-bit ones (U16): the instructions
// of the same names. min_i16 takes the lanes as signed, and on lanes holding an int16 value
// sign-extended to 32 bits it acts as a 32-bit one; subs_u16 subtracts with unsigned saturation,
// per 16-bit lane. packs narrows with signed saturation; in AVX2 registers it does so in each
// 128-bit half, so a and b end up interleaved in four-lane runs, and unpack_lo and unpack_hi
// undo exactly that. `marked` gives one bit per 32-bit lane, the top one.
inline U32x4 madd(U32x4 a, U32x4 b) {
    return (U32x4)_mm_madd_epi16((__m128i)a, (__m128i)b);
}
template <class W> inline W mulhi_u16(W a, W b) {
    return (W)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
}
template <class W> inline W adds_u16(W a, W b) {
    return (W)_mm_adds_epu16((__m128i)a, (__m128i)b);
}
template <class W> inline W subs_u16(W a, W b) {
    return (W)_mm_subs_epu16((__m128i)a, (__m128i)b);
}
template <class W> inline W min_i16(W a, W b) {
    return (W)_mm_min_epi16((__m128i)a, (__m128i)b);
}
inline U16x8 packs(U32x4 a, U32x4 b) {
    return (U16x8)_mm_packs_epi32((__m128i)a, (__m128i)b);
}
inline U32x4 unpack_lo(U16x8 a, U16x8 b) {
    return (U32x4)_mm_unpacklo_epi16((__m128i)a, (__m128i)b);
}
inline U32x4 unpack_hi(U16x8 a, U16x8 b) {
    return (U32x4)_mm_unpackhi_epi16((__m128i)a, (__m128i)b);
}
// Bytes: packus narrows each signed 16-bit lane to 0 ... 255 (a's lanes, then b's, in each
// 128-bit half); bytes_lo and bytes_hi interleave the bytes of the low or high halves of a and b.
inline U16x8 packus(U16x8 a, U16x8 b) {
    return (U16x8)_mm_packus_epi16((__m128i)a, (__m128i)b);
}
inline U16x8 bytes_lo(U16x8 a, U16x8 b) {
    return (U16x8)_mm_unpacklo_epi8((__m128i)a, (__m128i)b);
}
inline U16x8 bytes_hi(U16x8 a, U16x8 b) {
    return (U16x8)_mm_unpackhi_epi8((__m128i)a, (__m128i)b);
}
inline unsigned marked(U32x4 m) {
    return static_cast<unsigned>(_mm_movemask_ps((__m128)m));
}

#if defined(__AVX2__)
typedef std::uint32_t U32x8 __attribute__((vector_size(32)));
typedef std::uint16_t U16x16 __attribute__((vector_size(32)));

inline U32x8 madd(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_madd_epi16((__m256i)a, (__m256i)b);
}
inline U32x8 mulhi_u16(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_mulhi_epu16((__m256i)a, (__m256i)b);
}
inline U16x16 mulhi_u16(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_mulhi_epu16((__m256i)a, (__m256i)b);
}
inline U16x16 adds_u16(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_adds_epu16((__m256i)a, (__m256i)b);
}
inline U32x8 subs_u16(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_subs_epu16((__m256i)a, (__m256i)b);
}
inline U32x8 min_i16(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_min_epi16((__m256i)a, (__m256i)b);
}
inline U16x16 min_i16(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_min_epi16((__m256i)a, (__m256i)b);
}
inline U16x16 packs(U32x8 a, U32x8 b) {
    return (U16x16)_mm256_packs_epi32((__m256i)a, (__m256i)b);
}
inline U32x8 unpack_lo(U16x16 a, U16x16 b) {
    return (U32x8)_mm256_unpacklo_epi16((__m256i)a, (__m256i)b);
}
inline U32x8 unpack_hi(U16x16 a, U16x16 b) {
    return (U32x8)_mm256_unpackhi_epi16((__m256i)a, (__m256i)b);
}
inline U16x16 packus(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_packus_epi16((__m256i)a, (__m256i)b);
}
inline U16x16 bytes_lo(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_unpacklo_epi8((__m256i)a, (__m256i)b);
}
inline U16x16 bytes_hi(U16x16 a, U16x16 b) {
    return (U16x16)_mm256_unpackhi_epi8((__m256i)a, (__m256i)b);
}
inline unsigned marked(U32x8 m) {
    return static_cast<unsigned>(_mm256_movemask_ps((__m256)m));
}
#endif

// Each pixel's B and G as the 16-bit halves of its lane, and its R beside 100 (the partner
// through which frame_row_to_planes_exact adds its constants).
inline U32x4 blue_green(U32x4 px) {
    return (px & 0xFFu) | ((px << 8) & 0xFF0000u);
}
inline U32x4 red_100(U32x4 px) {
    return ((px >> 16) & 0xFFu) | (U32x4{} + (100u << 16));
}
#if defined(__AVX2__)
// One byte shuffle each, in each 128-bit half (zero where the index has its top bit set): the
// indices of the first pixel's lane, the next pixels' four bytes on.
constexpr int kBG = static_cast<int>(0x80018000u), kR = static_cast<int>(0x80808002u);
inline U32x8 blue_green(U32x8 px) {
    const __m256i order = _mm256_setr_epi32(kBG, kBG + 0x40004, kBG + 0x80008, kBG + 0xC000C, kBG,
                                            kBG + 0x40004, kBG + 0x80008, kBG + 0xC000C);
    return (U32x8)_mm256_shuffle_epi8((__m256i)px, order);
}
inline U32x8 red_100(U32x8 px) {
    const __m256i order =
        _mm256_setr_epi32(kR, kR + 4, kR + 8, kR + 12, kR, kR + 4, kR + 8, kR + 12);
    return (U32x8)_mm256_shuffle_epi8((__m256i)px, order) | (U32x8{} + (100u << 16));
}
#endif

// N / 1000 rounded down, for 0 <= N < 320000.
template <class V> inline V thousandths(V n) {
    return mulhi_u16(n >> 3, V{} + kMagic) >> 6;
}
// The same in 16-bit lanes for 0 <= N < 59999.
template <class W> inline W small_thousandths(W n) {
    return mulhi_u16(n, W{} + kMagic) >> 9;
}
// All bits set in the lanes where n is q thousand (q < 32768: q * 1000 from its low half).
template <class V> inline V whole(V q, V n) {
    return (V)(madd(q, V{} + 1000) == n);
}
// q - 29 limited to 0 ... 255, for 0 <= q < 32768: the unsigned saturating subtract stops at 0
// (the high half of each lane stays 0 - 0).
template <class V> inline V less_29_in_byte_range(V q) {
    return min_i16(subs_u16(q, V{} + 29), V{} + 255);
}

// All bits set in the 16-bit lanes where a > x as signed values: one compare with x, a
// constant, straight from memory (a < x would first load x into a register).
template <class W> inline W greater(W a, W x) {
    typedef std::int16_t S __attribute__((vector_size(sizeof(W))));
    return (W)((S)a > (S)x);
}

// x, which the compiler may no longer take for a constant.
template <class W> inline W kept(W x) {
    asm("" : "+x"(x));
    return x;
}

template <class V> inline V load(const void* from) {
    V x;
    std::memcpy(&x, from, sizeof x);
    return x;
}
template <class V> inline void store(void* to, V x) {
    std::memcpy(to, &x, sizeof x);
}

// Runs `group(i)` for the whole groups of `n` pixels of a row, i = 0, n, 2n, ...; it returns the
// bits of the pixels to redo (bit k for pixel i + k), and `redo(k)` then runs for each such pixel
// k. The marks are kept aside and the pixels redone after every 64 groups, so the group loop
// calls nothing. Returns the first pixel after the whole groups.
template <int n, class Group, class Redo>
inline int whole_groups(int count, Group group, Redo redo) {
    constexpr int kGroups = 64;
    int where[kGroups];
    unsigned what[kGroups];
    int i = 0;
    while (i + n <= count) {
        const int end = i + n * std::min(kGroups, (count - i) / n); // one test per group
        int marks = 0;
        for (; i < end; i += n) {
            const unsigned bits = group(i);
            where[marks] = i;
            what[marks] = bits;
            marks += bits != 0;
        }
        for (int m = 0; m < marks; ++m) // the marked pixels only: mostly one in a group
            for (unsigned bits = what[m]; bits != 0; bits &= bits - 1)
                redo(where[m] + __builtin_ctz(bits));
    }
    return i;
}

// Y and U stay within 500 ... 255500 and 17320 ... 239680 thousandths, so they need no limits.
// V lies within -28325 ... 285325; 29000 more makes it a valid N, and 29 less after the division
// gives V rounded down, limited to 0 ... 255 then. The constants go in with R through its partner
// in the pair, 100. A group is four registers of pixels, which spreads the bookkeeping of the
// marks over that many.
template <class V>
void frame_row_to_planes_exact(const std::uint8_t* pixels, int count, std::int32_t* y,
                               std::int32_t* u, std::int32_t* v) {
    constexpr int h = sizeof(V) / 4; // pixels per register
    const auto convert = [&](int i) {
        const V px = load<V>(pixels + 4 * i);
        const V bg = blue_green(px), rk = red_100(px);
        const V ny = madd(bg, V{} + pair(114, 587)) + madd(rk, V{} + pair(299, 5));
        const V nu = madd(bg, V{} + pair(436, -289)) + madd(rk, V{} + pair(-147, 1285));
        const V nv = madd(bg, V{} + pair(-100, -515)) + madd(rk, V{} + pair(615, 1575));
        const V qy = thousandths(ny), qu = thousandths(nu), qv = thousandths(nv);
        store(y + i, qy);
        store(u + i, qu);
        store(v + i, less_29_in_byte_range(qv));
        return marked(whole(qy, ny) | whole(qu, nu) | whole(qv, nv));
    };
    const auto redo = [&](int k) {
        const std::uint8_t* p = pixels + 4 * k;
        const Yuv s = pixel_to_yuv(p[0], p[1], p[2]);
        y[k] = s.y;
        u[k] = s.u;
        v[k] = s.v;
    };
    int end = whole_groups<4 * h>(
        count,
        [&](int i) {
            return convert(i) | convert(i + h) << h | convert(i + 2 * h) << 2 * h |
                   convert(i + 3 * h) << 3 * h;
        },
        redo);
    for (; end + h <= count; end += h) // up to three registers of pixels left
        for (unsigned bits = convert(end); bits != 0; bits &= bits - 1)
            redo(end + __builtin_ctz(bits));
    frame_row_to_planes_plain(pixels + 4 * end, count - end, y + end, u + end, v + end);
}

// Y comes out of each N whole: R = Y + cv + (140 cv + 500) / 1000, G = Y + (500 - 395 cu -
// 581 cv) / 1000, B = Y + 2 cu + (32 cu + 500) / 1000, the fractions rounded down. Their
// numerators, plus 18000, 124000 and 4000, are valid N for bytes U and V; red's and blue's stay
// below 36300 and 8600, so those channels run on sixteen-bit lanes (small_thousandths), two
// registers of samples at a time, and a group of the marks is two such steps.
//
// Blue's numerator is never a multiple of 1000 (32 cu + 500 is no multiple of 8). Red's is
// where cv = 25 + 50 j; the plain sums are then k - 0.5 + d and k + d', with d the rounding
// error of the double 1.14 * cv, so the plain result depends on cv and k alone. For bytes V it
// is k, except where 1.14 * 25 and 1.14 * 75 round below 28.5 and 85.5 and the sums keep that
// while k is small: v = 153 and Y <= 3 (k <= 32), v = 203 and Y <= 42 (k <= 128) give k - 1.
// A test goes through every Y of the range with every byte V.
template <class V, class W>
void planes_row_to_frame_exact(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                               int count, std::uint8_t* pixels) {
    constexpr int h = sizeof(V) / 4; // pixels per register of 32-bit samples
    // The 16-bit constants of the group, held in registers (or one load each) rather than built
    // again in every group.
    const W k153 = kept(W{} + 153), k203 = kept(W{} + 203), k3 = kept(W{} + 3),
            k42 = kept(W{} + 42), k18 = kept(W{} + 18), k124 = kept(W{} + 124);
    const W k140 = kept(W{} + 140); // one multiply, not the five shifts and adds of 140 cv
    const W k7fff = kept(W{} + 0x7FFF);
    const auto convert = [&](int i) {
        const W ys = packs(load<V>(y + i), load<V>(y + i + h));
        const W us = packs(load<V>(u + i), load<V>(u + i + h));
        const W vs = packs(load<V>(v + i), load<V>(v + i + h));
        // Y within -2048 ... 2047 and bytes U and V (a saturated sample is outside too):
        // top bit set where a sample is outside.
        const W outside = adds_u16(((ys + 2048) & ~4095) | ((us | vs) & ~255), k7fff);
        const W cu = us - 128, cv = vs - 128;
        // Y <= 3 and Y <= 42 as not above, so the and takes the compare's complement.
        const W below = (W)(vs == k153) & ~greater(ys, k3);
        const W r = ys + cv + small_thousandths(cv * k140 + 18500) - k18 +
                    (below | ((W)(vs == k203) & ~greater(ys, k42)));
        const W b = ys + cu + cu + small_thousandths((cu << 5) + 4500) - 4;
        const V ng_lo = madd(unpack_lo(cu, cv), V{} + pair(-395, -581)) + 124500;
        const V ng_hi = madd(unpack_hi(cu, cv), V{} + pair(-395, -581)) + 124500;
        const V qg_lo = thousandths(ng_lo), qg_hi = thousandths(ng_hi);
        const W g = ys + packs(qg_lo, qg_hi) - k124;
        // Limited to bytes two registers at a time, then B, G, R and 0 interleaved per pixel.
        const W br = packus(b, r), g0 = packus(g, W{});
        const W bg = bytes_lo(br, g0), r0 = bytes_hi(br, g0);
        store(pixels + 4 * i, unpack_lo(bg, r0));
        store(pixels + 4 * (i + h), unpack_hi(bg, r0));
        const unsigned lo = marked(unpack_lo(outside, outside) | whole(qg_lo, ng_lo));
        const unsigned hi = marked(unpack_hi(outside, outside) | whole(qg_hi, ng_hi));
        return lo | hi << h;
    };
    const auto redo = [&](int k) {
        const std::uint32_t p = yuv_to_pixel(y[k], u[k], v[k]);
        std::memcpy(pixels + 4 * k, &p, 4);
    };
    int end = whole_groups<4 * h>(
        count, [&](int i) { return convert(i) | convert(i + 2 * h) << 2 * h; }, redo);
    if (end + 2 * h <= count) { // one pair of registers of pixels left
        for (unsigned bits = convert(end); bits != 0; bits &= bits - 1)
            redo(end + __builtin_ctz(bits));
        end += 2 * h;
    }
    planes_row_to_frame_plain(y + end, u + end, v + end, count - end, pixels + 4 * end);
}

} // namespace

} // namespace deblock
