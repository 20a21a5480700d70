// A frame as the noise functions see it: 32-bit pixels (blue, green, red, a fourth byte that is
// never changed), rows in storage order `pitch` bytes apart.
#pragma once

#include "granulo_tables.h"

#include <cstddef>
#include <cstdint>

namespace granulo {

// Which vector forms a noise pass may use: the widest the processor offers, or the SSE2 ones
// every x86 build has (so tests can hold both to the plain path).
enum class Kernel { automatic, sse2 };

struct Frame {
    std::uint8_t* data;
    int w, h;
    std::ptrdiff_t pitch;

    std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * pitch; }
};

inline std::uint8_t clamp_byte(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Adds the offsets to one pixel's colour bytes, each sum clamped to 0..255.
inline void add_offsets(std::uint8_t* pixel, const Offsets& o) {
    pixel[0] = clamp_byte(pixel[0] + o.blue);
    pixel[1] = clamp_byte(pixel[1] + o.green);
    pixel[2] = clamp_byte(pixel[2] + o.red);
}

} // namespace granulo
