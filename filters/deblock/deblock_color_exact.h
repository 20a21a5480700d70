// The colour conversion rows in integer arithmetic, for four pixels per SSE2 register or eight
// per AVX2 register. Included by deblock_color.cpp (SSE2) and deblock_color_avx2.cpp (built for
// AVX2); everything here has internal linkage, so each of them compiles its own copy for its own
// instruction set.
//
// Every channel of the documented conversions is trunc(limit(x)) with x an integer N over
// D = 1000 in decimals (a factor 10 makes red, whose D is 100, a thousandths value too):
//   Y = (587 G + 299 R + 114 B + 500) / 1000,   U = (436 B - 289 G - 147 R + 128500) / 1000,
//   V = (615 R - 515 G - 100 B + 128500) / 1000,
//   R = (1000 Y + 1140 cv + 500) / 1000,   G = (1000 Y - 395 cu - 581 cv + 500) / 1000,
//   B = (1000 Y + 2032 cu + 500) / 1000,   cu = u - 128, cv = v - 128.
// The double arithmetic of the plain code lands within 1e-11 of N / 1000 (every term is below
// 2e4 in magnitude for the samples taken here), and where N is no multiple of 1000 the nearest
// integer is at least 0.001 away: there the plain result is the integer one, 0 for N <= 0 and
// 255 for N >= 255000 where the channel is limited, else N / 1000 rounded down. Where N is a
// multiple of 1000 the double may fall on either side of the integer, so those pixels, and
// plane samples outside -4096 ... 4095 going back, are redone by the plain code.
#pragma once

#include "deblock_color.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace deblock {

namespace {

typedef std::uint32_t U32x4 __attribute__((vector_size(16)));
typedef std::int32_t I32x4 __attribute__((vector_size(16)));

// Two signed 16-bit factors in one 32-bit lane, for madd: lo * lane.low + hi * lane.high.
constexpr std::uint32_t pair(int lo, int hi) {
    return (static_cast<std::uint32_t>(lo) & 0xFFFFu) | static_cast<std::uint32_t>(hi) << 16;
}

// N / 1000 rounded down for 0 <= N < 256000 is ((N >> 3) * kMagic) >> 22 (N / 8 / 125): the
// 16-bit unsigned multiply-high by kMagic, then 6 bits more.
constexpr std::uint32_t kMagic = 33555; // 2^22 / 125 rounded up
constexpr bool magic_divides_exactly() {
    for (std::uint32_t x = 0; x <= 255999 >> 3; ++x)
        if ((x * kMagic) >> 22 != x / 125) return false;
    return true;
}
static_assert(magic_divides_exactly(), "the multiply-high must divide every N by 1000 exactly");

// The per-width operations. Lane results of madd and mulhi_u16 are those of the 16-bit
// instructions; `marked` gives the movemask bits of the byte lanes (four per 32-bit lane).
inline U32x4 madd(U32x4 a, U32x4 b) {
    return (U32x4)_mm_madd_epi16((__m128i)a, (__m128i)b);
}
inline U32x4 mulhi_u16(U32x4 a, U32x4 b) {
    return (U32x4)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
}
inline unsigned marked(U32x4 m) {
    return static_cast<unsigned>(_mm_movemask_epi8((__m128i)m));
}
// n as a signed sample, limited to lo ... hi (SSE2 has no 32-bit min and max).
inline U32x4 limited(U32x4 n, std::int32_t lo, std::int32_t hi) {
    const I32x4 s = (I32x4)n, l = I32x4{} + lo, h = I32x4{} + hi;
    const I32x4 below = s<l, above = s> h;
    return (U32x4)((s & ~(below | above)) | (l & below) | (h & above));
}

#if defined(__AVX2__)
typedef std::uint32_t U32x8 __attribute__((vector_size(32)));

inline U32x8 madd(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_madd_epi16((__m256i)a, (__m256i)b);
}
inline U32x8 mulhi_u16(U32x8 a, U32x8 b) {
    return (U32x8)_mm256_mulhi_epu16((__m256i)a, (__m256i)b);
}
inline unsigned marked(U32x8 m) {
    return static_cast<unsigned>(_mm256_movemask_epi8((__m256i)m));
}
inline U32x8 limited(U32x8 n, std::int32_t lo, std::int32_t hi) {
    return (U32x8)_mm256_max_epi32(_mm256_min_epi32((__m256i)n, _mm256_set1_epi32(hi)),
                                   _mm256_set1_epi32(lo));
}
#endif

template <class V> inline V splat(std::uint32_t x) {
    return V{} + x;
}

// One channel: the lanes' results, with all bits of `inexact` set in the lanes where N is a
// multiple of 1000. N is limited to 1 ... 255999 first, which gives 0 and 255 beyond the limits
// and changes nothing in between (the unlimited channels never leave that range).
template <class V> inline V channel(V n, V& inexact) {
    const V limit = limited(n, 1, 255999);
    const V q = mulhi_u16(limit >> 3, splat<V>(kMagic)) >> 6;
    inexact |= (V)(madd(q, splat<V>(1000)) == limit); // q < 256: q * 1000 from its low half
    return q;
}

template <class V> inline V load(const void* from) {
    V x;
    std::memcpy(&x, from, sizeof x);
    return x;
}
template <class V> inline void store(void* to, V x) {
    std::memcpy(to, &x, sizeof x);
}

template <class V>
void frame_row_to_planes_exact(const std::uint8_t* pixels, int count, std::int32_t* y,
                               std::int32_t* u, std::int32_t* v) {
    constexpr int n = sizeof(V) / 4;
    int i = 0;
    for (; i + n <= count; i += n) {
        const V px = load<V>(pixels + 4 * i);
        const V bg = (px & 0xFFu) | ((px << 8) & 0xFF0000u);      // B, G as 16-bit halves
        const V rk = ((px >> 16) & 0xFFu) | splat<V>(100u << 16); // R, 100
        V redo{};
        store(y + i,
              channel(madd(bg, splat<V>(pair(114, 587))) + madd(rk, splat<V>(pair(299, 5))), redo));
        store(u + i,
              channel(madd(bg, splat<V>(pair(436, -289))) + madd(rk, splat<V>(pair(-147, 1285))),
                      redo));
        store(v + i,
              channel(madd(bg, splat<V>(pair(-100, -515))) + madd(rk, splat<V>(pair(615, 1285))),
                      redo));
        const unsigned bits = marked(redo);
        for (int k = i; bits != 0 && k < i + n; ++k) {
            if ((bits >> 4 * (k - i) & 1) == 0) continue;
            const std::uint8_t* p = pixels + 4 * k;
            const Yuv s = pixel_to_yuv(p[0], p[1], p[2]);
            y[k] = s.y;
            u[k] = s.u;
            v[k] = s.v;
        }
    }
    frame_row_to_planes_plain(pixels + 4 * i, count - i, y + i, u + i, v + i);
}

template <class V>
void planes_row_to_frame_exact(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                               int count, std::uint8_t* pixels) {
    constexpr int n = sizeof(V) / 4;
    int i = 0;
    for (; i + n <= count; i += n) {
        const V ys = load<V>(y + i), us = load<V>(u + i), vs = load<V>(v + i);
        // Samples in -4096 ... 4095 (unsigned sums 0 ... 8191), where the sums stay exact.
        V redo = (V)((((ys + 4096u) | (us + 4096u) | (vs + 4096u)) & ~8191u) != 0u);
        const V ycu = (ys & 0xFFFFu) | (us - 128u) << 16;           // Y, cu as 16-bit halves
        const V cvk = ((vs - 128u) & 0xFFFFu) | splat<V>(1u << 16); // cv, 1
        const V r = channel(
            madd(ycu, splat<V>(pair(1000, 0))) + madd(cvk, splat<V>(pair(1140, 500))), redo);
        const V g = channel(
            madd(ycu, splat<V>(pair(1000, -395))) + madd(cvk, splat<V>(pair(-581, 500))), redo);
        const V b = channel(
            madd(ycu, splat<V>(pair(1000, 2032))) + madd(cvk, splat<V>(pair(0, 500))), redo);
        store(pixels + 4 * i, b | g << 8 | r << 16);
        const unsigned bits = marked(redo);
        for (int k = i; bits != 0 && k < i + n; ++k) {
            if ((bits >> 4 * (k - i) & 1) == 0) continue;
            const std::uint32_t p = yuv_to_pixel(y[k], u[k], v[k]);
            std::memcpy(pixels + 4 * k, &p, 4);
        }
    }
    planes_row_to_frame_plain(y + i, u + i, v + i, count - i, pixels + 4 * i);
}

} // namespace

} // namespace deblock
