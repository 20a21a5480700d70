// The AVX2 rows of the frame conversions, 32 pixels a step; built for AVX2 and called only when
// the processor has it. Each returns how many pixels of the row it did, a multiple of 32.
#pragma once

#include <cstdint>

namespace vsb::avx2 {

int planes_to_host_row(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                       std::uint8_t* out, int w, std::uint8_t fourth);
int host_to_planes_row(const std::uint8_t* in, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                       int w);

} // namespace vsb::avx2
