// The border step pixel by pixel, exactly as the rules read: the reference the faster row-wise
// step is held to.
#include "fringel_algorithm.h"

#include <cstring>

namespace fringel {
namespace {

// All arithmetic in 64 bits: script values may be anywhere in the 32-bit range, and sums such
// as smear + stretch must not wrap.
using i64 = std::int64_t;

i64 clamp_distance(i64 d, i64 h) {
    return d < 1 ? 1 : (d > h ? h : d);
}

const std::uint8_t* pixel(const Frame& f, i64 row, int x) {
    return f.data + row * f.pitch + 4 * static_cast<std::ptrdiff_t>(x);
}

void fade(std::uint8_t* c, i64 num, i64 den) {
    for (int k = 0; k < 3; ++k)
        c[k] = static_cast<std::uint8_t>(c[k] * num / den);
    c[3] = 0;
}

} // namespace

void border_step_plain(const Frame& src, const Frame& dst, const Settings& s) {
    const i64 h = src.h;
    const i64 ts = s.top_smear, bs = s.bottom_smear, tb = s.top_black, bb = s.bottom_black;
    const i64 tf = s.top_fade, bf = s.bottom_fade, g = s.stretch;
    for (i64 m = 0; m < h; ++m) {
        const i64 t = h - m; // 1 for the top row
        const i64 b = m + 1; // 1 for the bottom row
        for (int x = 0; x < src.w; ++x) {
            std::uint8_t c[4];
            std::memcpy(c, pixel(src, m, x), 4);
            if (t <= tb) std::memset(c, 0, 4);
            if (tb < t && t < ts + g) {
                const i64 d = ts + (g + 1) * (t - tb) / (ts + g - tb);
                std::memcpy(c, pixel(src, h - clamp_distance(d, h), x), 4);
            }
            if (tb < t && t < tf) fade(c, t - tb, tf - tb);
            if (b <= bb) std::memset(c, 0, 4);
            if (bb < b && b < bs + g) {
                const i64 d = bs + (g + 1) * b / (bs + g);
                std::memcpy(c, pixel(src, clamp_distance(d, h) - 1, x), 4);
            }
            if (bb < b && b < bf) fade(c, b - bb, bf - bb);
            std::memcpy(dst.data + m * dst.pitch + 4 * static_cast<std::ptrdiff_t>(x), c, 4);
        }
    }
}

} // namespace fringel
