// The CPU device's fast path: the same kernels, several pixels of a block row at a time with
// the processor's vector registers. Every lane does exactly the scalar arithmetic of
// corvane_kernels.h in the same order, so the bytes are the plain path's.
#pragma once

#include "corvane_cpu_image.h"

#include <cstddef>

namespace corvane {

// The fast path works in tiles of the picture, each a whole number of 8 × 8 blocks.
constexpr int kTileColumns = 256;
constexpr int kTileRows = 64;
inline int tile_count(int w, int rows) {
    return ((w + kTileColumns - 1) / kTileColumns) * ((rows + kTileRows - 1) / kTileRows);
}

// Floats of scratch memory one tile needs: a ring of four rows of KNN weights for 24 offsets and
// a row of ones, over the tile's columns and three more on each side, rounded up to whole
// vectors of the widest form.
constexpr int kTileScratchColumns = (kTileColumns + 6 + 7) / 8 * 8;
constexpr std::size_t kTileScratchFloats = (4u * 24 + 1) * kTileScratchColumns;

// Tile `tile` (row by row of tiles) of a KNN or NLM2 launch over the picture w × rows. The
// texture's border must hold the clamped edge texels (CpuImage::clamp_borders). `scratch` holds
// kTileScratchFloats floats that no other thread uses meanwhile (its contents do not matter).
using FastDenoise = void (*)(int method, const CpuTexture& texture, unsigned* dst, int w, int rows,
                             float k, float blend, int tile, float* scratch);

namespace fast4 {
void denoise_tile(int method, const CpuTexture& texture, unsigned* dst, int w, int rows, float k,
                  float blend, int tile, float* scratch);
}
namespace fast8 {
void denoise_tile(int method, const CpuTexture& texture, unsigned* dst, int w, int rows, float k,
                  float blend, int tile, float* scratch);
}

// The widest version this processor runs.
FastDenoise fast_denoise();

} // namespace corvane
