// The CPU device's fast path: the same kernels, several pixels of a block row at a time with
// the processor's vector registers. Every lane does exactly the scalar arithmetic of
// corvane_kernels.h in the same order, so the bytes are the plain path's.
#pragma once

#include "corvane_cpu_image.h"

namespace corvane {

// Block rows by_begin … by_end − 1 of a KNN or NLM2 launch over the picture w × rows. The
// texture's border must hold the clamped edge texels (CpuImage::clamp_borders).
using FastDenoise = void (*)(int method, const CpuTexture& texture, unsigned* dst, int w,
                             int rows, float k, float blend, int by_begin, int by_end);

namespace fast4 {
void denoise_block_rows(int method, const CpuTexture& texture, unsigned* dst, int w, int rows,
                        float k, float blend, int by_begin, int by_end);
}
namespace fast8 {
void denoise_block_rows(int method, const CpuTexture& texture, unsigned* dst, int w, int rows,
                        float k, float blend, int by_begin, int by_end);
}

// The widest version this processor runs.
FastDenoise fast_denoise();

} // namespace corvane
