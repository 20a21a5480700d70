// Frames that look like block-compressed video: each 8x8 block has a colour of its own and the
// pixels a little noise, so the edges carry every strength from weak to strong.
#pragma once

#include "deblock_frame.h"
#include "test_files.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace deblock_test {

// w x h BGRA pixels with `pad` further bytes after each row (their bytes are random too).
inline std::vector<std::uint8_t> blocky_frame(int w, int h, int pad, std::uint32_t seed) {
    const std::size_t pitch = static_cast<std::size_t>(4 * w + pad);
    std::vector<std::uint8_t> frame = testing_support::random_bytes(pitch * h, seed);
    const std::vector<std::uint8_t> colours = testing_support::random_bytes(
        static_cast<std::size_t>(((w + 7) / 8) * ((h + 7) / 8) * 3), seed + 1000);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t block = static_cast<std::size_t>((y / 8) * ((w + 7) / 8) + x / 8);
            std::uint8_t* px = &frame[static_cast<std::size_t>(y) * pitch + 4u * x];
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<std::uint8_t>(colours[block * 3 + c] / 2 + 64 + (px[c] & 7));
        }
    }
    return frame;
}

// A plane of w x h samples from 0 to 255: blocky when `blocky`, else plain noise.
inline std::vector<std::int32_t> random_plane(int w, int h, std::uint32_t seed, bool blocky) {
    const std::vector<std::uint8_t> bytes =
        testing_support::random_bytes(static_cast<std::size_t>(w) * h * 2, seed);
    std::vector<std::int32_t> plane(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(w));
        const int y = static_cast<int>(i / static_cast<std::size_t>(w));
        const std::size_t block = static_cast<std::size_t>((y / 8) * 64 + x / 8) % plane.size();
        plane[i] = blocky ? (bytes[2 * block + 1] & 0xF0) + (bytes[2 * i] & 7) : bytes[2 * i];
    }
    return plane;
}

// The six planes of a run, w x h samples each.
struct PlaneSet {
    explicit PlaneSet(int w, int h)
        : w(w), h(h), data(6, std::vector<std::int32_t>(std::size_t(w) * h)) {}
    deblock::Planes planes() {
        return {data[0].data(),
                data[1].data(),
                data[2].data(),
                data[3].data(),
                data[4].data(),
                data[5].data(),
                w,
                h};
    }
    int w, h;
    std::vector<std::vector<std::int32_t>> data;
};

} // namespace deblock_test
