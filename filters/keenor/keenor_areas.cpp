// The additional stage: the area map that rates every 2 × 2 block by the luma energy around it,
// and the per-pixel sharpening it steers.
#include "keenor_algorithm.h"

#include <cstring>

namespace keenor {

double block_map_value(std::int64_t energy, int strength, int pixel_threshold) {
    const std::int64_t t = pixel_threshold;
    // With a threshold of 0 or less every energy reaches 2T: no division by it happens.
    if (energy >= 2 * t) return 15.0;
    const std::int64_t distance = t > energy ? t - energy : energy - t;
    return static_cast<double>(distance) / static_cast<double>(t) * (15.0 - strength) + strength;
}

void measure_areas(const Geometry& g, const Buffers& b, const double* measured, int strength,
                   int pixel_threshold) {
    const int blocks_x = (g.padded_w - 2) / 2, blocks_y = (g.padded_h - 2) / 2;
    const std::ptrdiff_t pw = g.padded_w;
    for (int a = 0; a < blocks_y; ++a) {
        for (int c = 0; c < blocks_x; ++c) {
            const double* window = measured + 2 * a * pw + 2 * c;
            std::int64_t v[16];
            std::int64_t sum = 0;
            for (int k = 0; k < 16; ++k) {
                // Measured values are luma or sharpened luma: far inside 64 bits.
                v[k] = static_cast<std::int64_t>(window[(k >> 2) * pw + (k & 3)]);
                sum += v[k];
            }
            const std::int64_t mu = sum >> 4; // arithmetic: rounds towards minus infinity
            std::int64_t energy = 0;
            for (std::int64_t value : v) {
                const std::int64_t d = value - mu;
                // Deviations beyond the table arise only on far out-of-range sharpened luma;
                // their plain square is used.
                energy += (d >= -kSquareReach && d <= kSquareReach) ? b.squares[d] : d * d;
            }
            const double e = block_map_value(energy, strength, pixel_threshold);
            double* centre = b.area_map + (2 * a + 1) * pw + 2 * c + 1;
            centre[0] = centre[1] = centre[pw] = centre[pw + 1] = e;
        }
    }
}

// Map entries that no block reaches (the last frame column or row with radius 1 and an odd
// frame size) keep their initial 0. Any map value of 4 or less is taken as "no additional
// sharpening" rather than dividing by e - 4 <= 0. A block pixel whose four neighbours would
// leave the plane (possible only past the frame's edge with radius 1) is left alone too.
void sharpen_pixels(const Geometry& g, const Buffers& b) {
    std::memcpy(b.luma_copy, b.sharp_luma, g.plane_size() * sizeof(double));
    const std::ptrdiff_t pw = g.padded_w;
    const int last_x = g.padded_w - 2 - g.radius, last_y = g.padded_h - 2 - g.radius;
    const double* copy = b.luma_copy;
    for (int y = 0; y < g.h; y += 2) {
        for (int x = 0; x < g.w; x += 2) {
            const double e = b.area_map[g.at(x, y)];
            if (!(e < 14.5 && e > 4.0)) continue;
            for (int dy = 0; dy < 2; ++dy) {
                if (y + dy > last_y) break;
                for (int dx = 0; dx < 2; ++dx) {
                    if (x + dx > last_x) break;
                    const std::ptrdiff_t p = g.at(x + dx, y + dy);
                    const double around = copy[p + 1] + copy[p - 1] + copy[p + pw] + copy[p - pw];
                    const double value = (e * copy[p] - around) / (e - 4.0);
                    b.sharp_luma[p] = value > 255.0 ? 255.0 : (value <= 0.0 ? 0.0 : value);
                }
            }
        }
    }
}

} // namespace keenor
