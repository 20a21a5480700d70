// Frames between the core's planar RGB24 and the host's 32-bit layout: blue, green, red and a
// fourth byte per pixel, bottom row first, `pitch` bytes from row to row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsb {

// The three planes of a frame in the core's order: red, green, blue.
struct RgbPlanes {
    std::uint8_t* plane[3];
    std::ptrdiff_t stride[3];
};

// The byte every input pixel carries in its fourth place: what the host program's own 32-bit
// frames hold there.
constexpr std::uint8_t kInputFourthByte = 0;

// The ways a row is converted: `plain` is the per-pixel rule, the others give the same bytes
// with wider steps (SSE2 16 pixels, AVX2 32). The widest the processor has is chosen once.
enum class ConvertPath { plain, sse2, avx2 };
ConvertPath fastest_convert_path();
bool convert_path_available(ConvertPath path);

// Writes a w × h frame into the host buffer `base` (the bottom row at `base`).
void planes_to_host(const RgbPlanes& in, int w, int h, std::uint8_t* base, std::ptrdiff_t pitch,
                    ConvertPath path = fastest_convert_path());
// Reads a w × h host frame back into planes; the fourth bytes are dropped.
void host_to_planes(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h,
                    const RgbPlanes& out, ConvertPath path = fastest_convert_path());

} // namespace vsb
