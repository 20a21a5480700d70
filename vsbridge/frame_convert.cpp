#include "frame_convert.h"

namespace vsb {

void planes_to_host(const RgbPlanes& in, int w, int h, std::uint8_t* base, std::ptrdiff_t pitch) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* r = in.plane[0] + y * in.stride[0];
        const std::uint8_t* g = in.plane[1] + y * in.stride[1];
        const std::uint8_t* b = in.plane[2] + y * in.stride[2];
        std::uint8_t* out = base + (h - 1 - y) * pitch;
        for (int x = 0; x < w; ++x) {
            out[4 * x] = b[x];
            out[4 * x + 1] = g[x];
            out[4 * x + 2] = r[x];
            out[4 * x + 3] = kInputFourthByte;
        }
    }
}

void host_to_planes(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h,
                    const RgbPlanes& out) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = base + (h - 1 - y) * pitch;
        std::uint8_t* r = out.plane[0] + y * out.stride[0];
        std::uint8_t* g = out.plane[1] + y * out.stride[1];
        std::uint8_t* b = out.plane[2] + y * out.stride[2];
        for (int x = 0; x < w; ++x) {
            b[x] = in[4 * x];
            g[x] = in[4 * x + 1];
            r[x] = in[4 * x + 2];
        }
    }
}

} // namespace vsb
