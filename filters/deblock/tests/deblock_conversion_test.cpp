// The colour conversions and one whole frame through the filter.
#include "deblock_color.h"
#include "deblock_frame.h"
#include "deblock_levels.h"
#include "deblock_test_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace deblock;

TEST(DeblockConversion, PixelsToPlanesAndBack) {
    struct Case {
        std::uint8_t b, g, r;
        Yuv yuv;
        std::uint32_t back; // B + 256 G + 65536 R
    };
    const Case cases[] = {
        {0, 0, 0, {0, 128, 128}, 0x000000},
        {255, 255, 255, {255, 128, 128}, 0xFFFFFF},
        {0, 0, 255, {76, 91, 255}, 0xDD1101}, // V limited to 255
        {255, 0, 0, {29, 239, 103}, 0x0100FF},
        {0, 255, 0, {150, 54, 0}, 0x04FE00}, // V truncated to -2, limited to 0
        {10, 200, 30, {128, 70, 42}, 0x1EC90A},
        // 0.587 G + 0.299 R + 0.114 B + 0.5 is 78 exactly in decimals, just below in doubles.
        {35, 4, 238, {77, 107, 255}, 0xDE0C22},
    };
    for (const Case& c : cases) {
        const Yuv s = pixel_to_yuv(c.b, c.g, c.r);
        EXPECT_EQ(s.y, c.yuv.y) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(s.u, c.yuv.u) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(s.v, c.yuv.v) << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(yuv_to_pixel(s.y, s.u, s.v), c.back) << int(c.b) << "," << int(c.g);
    }
    // Samples the filter pushed out of range are limited when written back.
    EXPECT_EQ(yuv_to_pixel(0, 0, 0), 0x007D00u);
    EXPECT_EQ(yuv_to_pixel(300, 128, 128), 0xFFFFFFu);
    EXPECT_EQ(yuv_to_pixel(-20, 128, 128), 0u);
    EXPECT_EQ(yuv_to_pixel(100, 300, -50), 0x0087FFu);
}

// Whole frames, every option set, sizes from 1x1 up and padded rows: the fast frame gives the
// plain frame's bytes and sample at every vector level.
TEST(DeblockConversion, FastFrameGivesThePlainFrame) {
    const int sizes[][2] = {{1, 1},   {2, 3},   {5, 1},   {8, 8},   {9, 10},   {17, 17},
                            {24, 19}, {33, 41}, {50, 34}, {97, 61}, {161, 133}};
    std::uint32_t seed = 11;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int options = 0; options < 8; ++options) {
            const Options o = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
            const int pad = options % 3 * 4;
            const std::ptrdiff_t pitch = 4 * w + pad;
            const auto src = deblock_test::blocky_frame(w, h, pad, seed++);
            deblock_test::PlaneSet plain_planes(w, h);
            std::vector<std::uint8_t> plain(src.size(), 1);
            Sample plain_sample;
            const int level = 20 + 23 * options % 80;
            filter_frame_plain(plain_planes.planes(), o, level, &plain_sample,
                               {src.data(), pitch, plain.data(), pitch});
            deblock_test::at_every_vector_level([&](VectorLevel) {
                deblock_test::PlaneSet fast_planes(w, h);
                std::vector<std::uint8_t> fast = src; // the fast frame runs in place
                Sample fast_sample;
                filter_frame(fast_planes.planes(), o, level, &fast_sample,
                             {fast.data(), pitch, fast.data(), pitch});
                for (int y = 0; y < h; ++y)
                    ASSERT_EQ(0, std::memcmp(&plain[y * pitch], &fast[y * pitch], 4u * w))
                        << w << "x" << h << " options " << options << " row " << y;
                ASSERT_EQ(plain_sample.sum, fast_sample.sum);
                ASSERT_EQ(plain_sample.count, fast_sample.count);
            });
        }
    }
}

} // namespace
