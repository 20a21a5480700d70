// The CPU device's image array: the picture as three planes of floats (blue, green, red), each
// channel normalised exactly as a texture's 8-bit read gives it, with a border of kImagePad
// texels on every side that holds the clamped edge texels for the fast path.
#pragma once

#include <cstdint>

#include "corvane_kernels.h"

#include <cstddef>

namespace corvane {

constexpr int kImagePad = 32;

// The image array as the kernels read it: texel (u, v) of the picture at v·stride + u.
struct CpuTexture {
    const float* b;
    const float* g;
    const float* r;
    std::ptrdiff_t stride;
    Rgb at(int u, int v) const {
        const std::ptrdiff_t i = v * stride + u;
        return Rgb{b[i], g[i], r[i]};
    }
};

class CpuImage {
  public:
    CpuImage() = default;
    ~CpuImage();
    CpuImage(const CpuImage&) = delete;
    CpuImage& operator=(const CpuImage&) = delete;

    // An array of w × h texels; false when the memory was refused.
    bool create(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }
    // Row y from `count` 32-bit pixels, four bytes each, at any address (count <= width).
    void set_row(int y, const std::uint8_t* pixels, int count);
    // The same from our own aligned 32-bit pixel arrays.
    void set_row(int y, const unsigned* pixels, int count) {
        set_row(y, reinterpret_cast<const std::uint8_t*>(pixels), count);
    }
    // Copies the edge texels of the picture w × rows (rows <= height) outwards into the border.
    void clamp_borders(int w, int rows);
    CpuTexture texture() const;

  private:
    float* planes_[3] = {};
    std::ptrdiff_t stride_ = 0;
    int w_ = 0, h_ = 0;
};

} // namespace corvane
