#include "deblock_color.h"

#include "deblock_color_avx2.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace deblock {

namespace {

// trunc, then limited to lo ... hi. Limiting the double first gives the same integer for every
// value (anything below lo truncates to lo or less, anything above hi to hi or more) and keeps
// the conversion defined for any plane sample.
std::int32_t trunc_limited(double x, double lo, double hi) {
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    return static_cast<std::int32_t>(x);
}

constexpr double kNoLowerLimit = -2147483648.0;

} // namespace

Yuv pixel_to_yuv(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    const double B = b, G = g, R = r;
    return {trunc_limited(0.587 * G + 0.299 * R + 0.114 * B + 0.5, kNoLowerLimit, 255.0),
            trunc_limited(0.436 * B - (0.289 * G + 0.147 * R) + 128.5, 0.0, 255.0),
            trunc_limited(0.615 * R - 0.515 * G - 0.1 * B + 128.5, 0.0, 255.0)};
}

std::uint32_t yuv_to_pixel(std::int32_t y, std::int32_t u, std::int32_t v) {
    const double Y = y;
    const double cu = static_cast<double>(u) - 128.0; // exact: u - 128 as an integer
    const double cv = static_cast<double>(v) - 128.0;
    const auto r = static_cast<std::uint32_t>(trunc_limited(Y + 1.14 * cv + 0.5, 0.0, 255.0));
    const auto g =
        static_cast<std::uint32_t>(trunc_limited(Y - 0.395 * cu - 0.581 * cv + 0.5, 0.0, 255.0));
    const auto b = static_cast<std::uint32_t>(trunc_limited(Y + 2.032 * cu + 0.5, 0.0, 255.0));
    return b + 256u * g + 65536u * r;
}

void frame_row_to_planes_plain(const std::uint8_t* pixels, int count, std::int32_t* y,
                               std::int32_t* u, std::int32_t* v) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* px = pixels + 4 * i;
        const Yuv s = pixel_to_yuv(px[0], px[1], px[2]);
        y[i] = s.y;
        u[i] = s.u;
        v[i] = s.v;
    }
}

void planes_row_to_frame_plain(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                               int count, std::uint8_t* pixels) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = yuv_to_pixel(y[i], u[i], v[i]);
        std::memcpy(pixels + 4 * i, &p, 4); // little-endian: B, G, R, 0 in memory
    }
}

#if defined(__SSE2__)

namespace {

// The same operations in the same order as pixel_to_yuv, on two pixels per register: every
// SSE2 double operation is the IEEE operation the plain code does.
struct Pair {
    __m128d y, u, v;
};

inline __m128d mul(double c, __m128d x) {
    return _mm_mul_pd(_mm_set1_pd(c), x);
}

inline Pair yuv_of(__m128d B, __m128d G, __m128d R) {
    const __m128d top = _mm_set1_pd(255.0), bottom = _mm_setzero_pd();
    __m128d y = _mm_add_pd(_mm_add_pd(_mm_add_pd(mul(0.587, G), mul(0.299, R)), mul(0.114, B)),
                           _mm_set1_pd(0.5));
    __m128d u = _mm_add_pd(_mm_sub_pd(mul(0.436, B), _mm_add_pd(mul(0.289, G), mul(0.147, R))),
                           _mm_set1_pd(128.5));
    __m128d v = _mm_add_pd(_mm_sub_pd(_mm_sub_pd(mul(0.615, R), mul(0.515, G)), mul(0.1, B)),
                           _mm_set1_pd(128.5));
    return {_mm_min_pd(y, top), _mm_max_pd(_mm_min_pd(u, top), bottom),
            _mm_max_pd(_mm_min_pd(v, top), bottom)};
}

inline __m128i join(__m128d low, __m128d high) {
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

inline __m128d high_half(__m128i x) {
    return _mm_cvtepi32_pd(_mm_shuffle_epi32(x, 0xEE));
}

inline __m128d to_byte_range(__m128d x) {
    return _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(255.0)), _mm_setzero_pd());
}

} // namespace

void frame_row_to_planes(const std::uint8_t* pixels, int count, std::int32_t* y, std::int32_t* u,
                         std::int32_t* v) {
#if DEBLOCK_X86_LEVELS
    switch (vector_level()) {
    case VectorLevel::avx512:
        frame_row_to_planes_avx512(pixels, count, y, u, v);
        return;
    case VectorLevel::avx2:
        frame_row_to_planes_avx2(pixels, count, y, u, v);
        return;
    case VectorLevel::base:
        break;
    }
#endif
    const __m128i byte = _mm_set1_epi32(0xFF);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * i));
        const __m128i b = _mm_and_si128(px, byte);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(px, 8), byte);
        const __m128i r = _mm_and_si128(_mm_srli_epi32(px, 16), byte);
        const Pair lo = yuv_of(_mm_cvtepi32_pd(b), _mm_cvtepi32_pd(g), _mm_cvtepi32_pd(r));
        const Pair hi = yuv_of(high_half(b), high_half(g), high_half(r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), join(lo.y, hi.y));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), join(lo.u, hi.u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), join(lo.v, hi.v));
    }
    frame_row_to_planes_plain(pixels + 4 * i, count - i, y + i, u + i, v + i);
}

void planes_row_to_frame(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                         int count, std::uint8_t* pixels) {
#if DEBLOCK_X86_LEVELS
    switch (vector_level()) {
    case VectorLevel::avx512:
        planes_row_to_frame_avx512(y, u, v, count, pixels);
        return;
    case VectorLevel::avx2:
        planes_row_to_frame_avx2(y, u, v, count, pixels);
        return;
    case VectorLevel::base:
        break;
    }
#endif
    const __m128d centre = _mm_set1_pd(128.0);
    const __m128d half = _mm_set1_pd(0.5);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i yi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        const __m128i ui = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i vi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        __m128i channel[3]; // r, g, b for the four pixels
        __m128d lo[3], hi[3];
        for (int half_index = 0; half_index < 2; ++half_index) {
            const __m128d Y = half_index ? high_half(yi) : _mm_cvtepi32_pd(yi);
            const __m128d U = _mm_sub_pd(half_index ? high_half(ui) : _mm_cvtepi32_pd(ui), centre);
            const __m128d V = _mm_sub_pd(half_index ? high_half(vi) : _mm_cvtepi32_pd(vi), centre);
            __m128d* out = half_index ? hi : lo;
            out[0] = to_byte_range(_mm_add_pd(_mm_add_pd(Y, mul(1.14, V)), half));
            out[1] = to_byte_range(
                _mm_add_pd(_mm_sub_pd(_mm_sub_pd(Y, mul(0.395, U)), mul(0.581, V)), half));
            out[2] = to_byte_range(_mm_add_pd(_mm_add_pd(Y, mul(2.032, U)), half));
        }
        for (int c = 0; c < 3; ++c)
            channel[c] = join(lo[c], hi[c]);
        const __m128i packed = _mm_or_si128(_mm_or_si128(channel[2], _mm_slli_epi32(channel[1], 8)),
                                            _mm_slli_epi32(channel[0], 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * i), packed);
    }
    planes_row_to_frame_plain(y + i, u + i, v + i, count - i, pixels + 4 * i);
}

#else

void frame_row_to_planes(const std::uint8_t* pixels, int count, std::int32_t* y, std::int32_t* u,
                         std::int32_t* v) {
    frame_row_to_planes_plain(pixels, count, y, u, v);
}

void planes_row_to_frame(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                         int count, std::uint8_t* pixels) {
    planes_row_to_frame_plain(y, u, v, count, pixels);
}

#endif

} // namespace deblock
