// The device code of the GPU back end: thin kernels around the shared functions of
// corvane_kernels.h. The picture is read through the texture object held in `texImage`
// (point sampling, clamp addressing, the four 8-bit channels read as they are and normalised by
// the shared code, exactly as the CPU device does it).
#include "corvane_kernels.h"

using namespace corvane;

extern "C" {
__constant__ unsigned long long texImage;
}

namespace {

struct ImageTexture {
    __device__ Rgb at(int u, int v) const {
        const uchar4 p = tex2D<uchar4>(static_cast<cudaTextureObject_t>(texImage), u + 0.5f, v + 0.5f);
        return Rgb{unorm8(p.x), unorm8(p.y), unorm8(p.z)};
    }
};

} // namespace

extern "C" __global__ void KNN(unsigned int* dst, int W, int H, float k, float blend) {
    const int x = 8 * blockIdx.x + threadIdx.x, y = 8 * blockIdx.y + threadIdx.y;
    if (x >= W || y >= H) return;
    dst[y * W + x] = knn_pixel(ImageTexture{}, x, y, W, H, k, blend);
}

// Every thread of a block stores its weight, also those beyond the picture, so that the table
// is complete before the barrier.
__device__ void store_block_weight(float* table, int W, int H, float k) {
    const int tx = threadIdx.x, ty = threadIdx.y;
    const int cx = 8 * blockIdx.x + 3, cy = 8 * blockIdx.y + 3;
    table[ty * 8 + tx] =
        nlm2_weight(ImageTexture{}, 8 * blockIdx.x + tx, 8 * blockIdx.y + ty, cx, cy, tx, ty, W, H, k);
    __syncthreads();
}

extern "C" __global__ void NLM2(unsigned int* dst, int W, int H, float k, float blend) {
    __shared__ float table[64];
    store_block_weight(table, W, H, k);
    const int x = 8 * blockIdx.x + threadIdx.x, y = 8 * blockIdx.y + threadIdx.y;
    if (x >= W || y >= H) return;
    dst[y * W + x] = nlm2_pixel(ImageTexture{}, table, x, y, W, H, blend);
}

extern "C" __global__ void NLM2diag(unsigned int* dst, int W, int H, float k, float) {
    __shared__ float table[64];
    store_block_weight(table, W, H, k);
    const int x = 8 * blockIdx.x + threadIdx.x, y = 8 * blockIdx.y + threadIdx.y;
    if (x >= W || y >= H) return;
    dst[y * W + x] = nlm2diag_pixel(table, threadIdx.x, threadIdx.y);
}

extern "C" __global__ void _FieldsSplit(int* frame, int* fieldA, int* fieldB, int W, int H) {
    fields_split_thread(reinterpret_cast<const unsigned*>(frame), reinterpret_cast<unsigned*>(fieldA),
                        reinterpret_cast<unsigned*>(fieldB), W, H, blockIdx.x * 256 + threadIdx.x);
}

extern "C" __global__ void _FieldsMux(int* frame, int* first, int* second, int W, int H) {
    fields_mux_thread(reinterpret_cast<unsigned*>(frame), reinterpret_cast<const unsigned*>(first),
                      reinterpret_cast<const unsigned*>(second), W, H, blockIdx.x * 256 + threadIdx.x);
}
