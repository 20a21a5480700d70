#include "deblock_color.h"

#include "deblock_color_avx2.h"

#include <cstring>

#if defined(__SSE2__)
#include "deblock_color_exact.h"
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

// AVX-512 processors take the AVX2 rows: a wider copy would be code that none of our build
// machines can run, so no test could hold it to the plain rows.
void frame_row_to_planes(const std::uint8_t* pixels, int count, std::int32_t* y, std::int32_t* u,
                         std::int32_t* v) {
#if DEBLOCK_X86_LEVELS
    if (vector_level() != VectorLevel::base) {
        frame_row_to_planes_avx2(pixels, count, y, u, v);
        return;
    }
#endif
    frame_row_to_planes_exact<U32x4>(pixels, count, y, u, v);
}

void planes_row_to_frame(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                         int count, std::uint8_t* pixels) {
#if DEBLOCK_X86_LEVELS
    if (vector_level() != VectorLevel::base) {
        planes_row_to_frame_avx2(y, u, v, count, pixels);
        return;
    }
#endif
    planes_row_to_frame_exact<U32x4, U16x8>(y, u, v, count, pixels);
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
