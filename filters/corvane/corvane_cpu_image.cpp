#include "corvane_cpu_image.h"

#include "allocate.h"

#include <cstdlib>

namespace corvane {

CpuImage::~CpuImage() {
    for (float* plane : planes_)
        vdf::release_run(plane);
}

bool CpuImage::create(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    w_ = w;
    h_ = h;
    stride_ = w + 2 * kImagePad;
    const size_t count = static_cast<size_t>(stride_) * static_cast<size_t>(h + 2 * kImagePad);
    for (float*& plane : planes_) {
        // Not cleared: a launch sets the rows it uses and clamps their border first.
        plane = static_cast<float*>(vdf::allocate_run(count * sizeof(float)));
        if (!plane) return false;
    }
    return true;
}

// Pixels are read byte by byte (blue, green, red, unused): host rows may start at any byte when
// the host pads its rows, so they are never read as whole 32-bit words.
void CpuImage::set_row(int y, const std::uint8_t* pixels, int count) {
    const std::ptrdiff_t base = (y + kImagePad) * stride_ + kImagePad;
    float* b = planes_[0] + base;
    float* g = planes_[1] + base;
    float* r = planes_[2] + base;
    for (int x = 0; x < count; ++x) {
        const std::uint8_t* p = pixels + 4 * static_cast<std::ptrdiff_t>(x);
        b[x] = unorm8(p[0]);
        g[x] = unorm8(p[1]);
        r[x] = unorm8(p[2]);
    }
}

void CpuImage::clamp_borders(int w, int rows) {
    for (float* plane : planes_) {
        float* origin = plane + kImagePad * stride_ + kImagePad;
        for (int v = 0; v < rows; ++v) {
            float* row = origin + v * stride_;
            for (int u = -kImagePad; u < 0; ++u)
                row[u] = row[0];
            for (int u = w; u < w + kImagePad; ++u)
                row[u] = row[w - 1];
        }
        for (int v = -kImagePad; v < 0; ++v) {
            float* row = origin + v * stride_;
            for (int u = -kImagePad; u < w + kImagePad; ++u)
                row[u] = origin[u];
        }
        const float* last = origin + (rows - 1) * stride_;
        for (int v = rows; v < rows + kImagePad; ++v) {
            float* row = origin + v * stride_;
            for (int u = -kImagePad; u < w + kImagePad; ++u)
                row[u] = last[u];
        }
    }
}

CpuTexture CpuImage::texture() const {
    const std::ptrdiff_t origin = kImagePad * stride_ + kImagePad;
    return CpuTexture{planes_[0] + origin, planes_[1] + origin, planes_[2] + origin, stride_};
}

} // namespace corvane
