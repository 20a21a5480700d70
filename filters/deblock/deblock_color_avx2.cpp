// The colour conversion rows eight pixels per AVX2 register (every x86 build, chosen at run
// time); see deblock_color_exact.h.
#include "deblock_color_avx2.h"

#if DEBLOCK_X86_LEVELS

#include "deblock_color_exact.h"

namespace deblock {

void frame_row_to_planes_avx2(const std::uint8_t* pixels, int count, std::int32_t* y,
                              std::int32_t* u, std::int32_t* v) {
    frame_row_to_planes_exact<U32x8>(pixels, count, y, u, v);
}

void planes_row_to_frame_avx2(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                              int count, std::uint8_t* pixels) {
    planes_row_to_frame_exact<U32x8, U16x16>(y, u, v, count, pixels);
}

} // namespace deblock

#endif
