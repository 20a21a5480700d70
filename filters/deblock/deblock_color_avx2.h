// AVX2 and AVX-512 forms of the colour conversion rows, where the build has them (x86-64 outside
// Windows: the Windows x64 compiler cannot keep 32-byte stack alignment, so Windows builds use
// SSE2).
#pragma once

#include "deblock_color.h"

#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define DEBLOCK_HAS_AVX2_ROWS 1
#else
#define DEBLOCK_HAS_AVX2_ROWS 0
#endif

#if DEBLOCK_HAS_AVX2_ROWS
namespace deblock {

bool cpu_has_avx2();
bool cpu_has_avx512(); // AVX-512 Foundation
void frame_row_to_planes_avx2(const std::uint8_t* pixels, int count, std::int32_t* y,
                              std::int32_t* u, std::int32_t* v);
void planes_row_to_frame_avx2(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                              int count, std::uint8_t* pixels);
void frame_row_to_planes_avx512(const std::uint8_t* pixels, int count, std::int32_t* y,
                                std::int32_t* u, std::int32_t* v);
void planes_row_to_frame_avx512(const std::int32_t* y, const std::int32_t* u, const std::int32_t* v,
                                int count, std::uint8_t* pixels);

} // namespace deblock
#endif
