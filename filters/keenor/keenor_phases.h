// The last part of splitting a band row of step 4 into its phases, shared by the two-lane and
// the AVX2 statistics. In an unnamed namespace: each file gets its own copy, so a copy built
// for AVX2 never stands in for one of a file built for the base instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace keenor {
namespace {

// Eight whole cells of step 4 as four vectors of 16-bit bins (v[k]: cells 2 k and 2 k + 1,
// phases 0 to 3 of each) into 8 entries of each phase, `length` entries apart.
inline void store_phases(const __m128i v[4], std::int16_t* out, std::size_t length) {
    const __m128i t0 = _mm_unpacklo_epi16(v[0], v[1]), t1 = _mm_unpackhi_epi16(v[0], v[1]);
    const __m128i t2 = _mm_unpacklo_epi16(v[2], v[3]), t3 = _mm_unpackhi_epi16(v[2], v[3]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i phase[4] = {_mm_unpacklo_epi64(u0, u2), _mm_unpackhi_epi64(u0, u2),
                              _mm_unpacklo_epi64(u1, u3), _mm_unpackhi_epi64(u1, u3)};
    for (std::size_t r = 0; r < 4; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + r * length), phase[r]);
}

} // namespace
} // namespace keenor
