// The colour conversions between the host's 32-bit pixels (bytes blue, green, red and a fourth)
// and three full-resolution planes Y, U, V of signed 32-bit samples: the results of the
// documented double-precision arithmetic. Frame row r is plane row r; rows lie `pitch` bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace deblock {

// One pixel, frame to planes and back, exactly as documented.
struct Yuv {
    std::int32_t y, u, v;
};
Yuv pixel_to_yuv(std::uint8_t b, std::uint8_t g, std::uint8_t r);
// The pixel as the 32-bit value B + 256 G + 65536 R (fourth byte 0).
std::uint32_t yuv_to_pixel(std::int32_t y, std::int32_t u, std::int32_t v);

// Row `count` pixels; `planes` receive row samples. The plain forms go pixel by pixel; the
// others give the same samples and bytes in integer arithmetic, four or eight pixels at a time
// where the processor has SSE2 or AVX2 (see deblock_color_exact.h).
void frame_row_to_planes_plain(const std::uint8_t* pixels, int count, std::int32_t* y,
                               std::int32_t* u, std::int32_t* v);
void planes_row_to_frame_plain(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                               int count, std::uint8_t* pixels);
void frame_row_to_planes(const std::uint8_t* pixels, int count, std::int32_t* y, std::int32_t* u,
                         std::int32_t* v);
void planes_row_to_frame(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                         int count, std::uint8_t* pixels);

} // namespace deblock
