// AVX2 forms of the colour conversion rows, where the build has them (see
// deblock_vector_level.h); AVX-512 processors run them too.
#pragma once

#include "deblock_color.h"
#include "deblock_vector_level.h"

#if DEBLOCK_X86_LEVELS
namespace deblock {

void frame_row_to_planes_avx2(const std::uint8_t* pixels, int count, std::int32_t* y,
                              std::int32_t* u, std::int32_t* v);
void planes_row_to_frame_avx2(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                              int count, std::uint8_t* pixels);

} // namespace deblock
#endif
