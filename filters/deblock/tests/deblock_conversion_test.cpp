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

// Random rows of many lengths (whole vectors and remainders), plus wide plane samples: the
// vector rows of every level give the plain samples and bytes.
TEST(DeblockConversion, FastRowsGiveThePlainSamplesAndBytes) {
    deblock_test::at_every_vector_level([](VectorLevel) {
        for (int count : {1, 3, 4, 5, 7, 8, 9, 12, 17, 64, 1023}) {
            const auto pixels =
                testing_support::random_bytes(4u * count, static_cast<std::uint32_t>(count));
            std::vector<std::int32_t> y1(count), u1(count), v1(count), y2(count), u2(count),
                v2(count);
            frame_row_to_planes_plain(pixels.data(), count, y1.data(), u1.data(), v1.data());
            frame_row_to_planes(pixels.data(), count, y2.data(), u2.data(), v2.data());
            ASSERT_EQ(y1, y2) << count;
            ASSERT_EQ(u1, u2) << count;
            ASSERT_EQ(v1, v2) << count;

            const auto wide = testing_support::random_bytes(12u * count, 77u + count);
            auto sample = [&](int k) {
                std::int32_t v;
                std::memcpy(&v, &wide[4u * k], 4);
                return v % 1200 - 300; // well outside 0 ... 255 both ways
            };
            for (int i = 0; i < count; ++i) {
                y1[i] = sample(i);
                u1[i] = sample(count + i);
                v1[i] = sample(2 * count + i);
            }
            std::vector<std::uint8_t> plain(4u * count, 7), fast(4u * count, 9);
            planes_row_to_frame_plain(y1.data(), u1.data(), v1.data(), count, plain.data());
            planes_row_to_frame(y1.data(), u1.data(), v1.data(), count, fast.data());
            ASSERT_EQ(plain, fast) << count;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(plain[4u * i + 3], 0);
        }
    });
}

// Every colour of the cube, one red value at a time (the fourth byte set, which the conversion
// ignores): the vector rows of every level, the single-precision one with its checks among
// them, give the plain samples.
TEST(DeblockConversion, EveryColourGivesThePlainSamples) {
    const int n = 1 << 16;
    std::vector<std::uint8_t> pixels(4u * n);
    std::vector<std::int32_t> y1(n), u1(n), v1(n), y2(n), u2(n), v2(n);
    deblock_test::at_every_vector_level([&](VectorLevel) {
        for (int r = 0; r < 256; ++r) {
            for (int c = 0; c < n; ++c) {
                const std::uint8_t px[4] = {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(r),
                                            std::uint8_t(c * 7)};
                std::memcpy(&pixels[4u * c], px, 4);
            }
            frame_row_to_planes_plain(pixels.data(), n, y1.data(), u1.data(), v1.data());
            frame_row_to_planes(pixels.data(), n, y2.data(), u2.data(), v2.data());
            ASSERT_EQ(y1, y2) << "red " << r;
            ASSERT_EQ(u1, u2) << "red " << r;
            ASSERT_EQ(v1, v2) << "red " << r;
        }
    });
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
