// A frame in bands of rows: any cut, run in any order or on a pool of threads, gives the bytes
// and the sample of the plain algorithm.
#include "deblock_bands.h"
#include "deblock_levels.h"
#include "deblock_test_frames.h"
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace deblock;

// The plain algorithm's result in place of the frame's rows; padding stays as it was.
std::vector<std::uint8_t> plain_result(const std::vector<std::uint8_t>& src, int w, int h,
                                       std::ptrdiff_t pitch, const Options& o, int level,
                                       Sample* sample) {
    deblock_test::PlaneSet planes(w, h);
    std::vector<std::uint8_t> out = src;
    filter_frame_plain(planes.planes(), o, level, sample, {src.data(), pitch, out.data(), pitch});
    return out;
}

Options options_of(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Heights on either side of the 8-row grid, tall enough for many bands; every option and a
// level in each row of the luma table. Each cut from one band to the most, its bands run top
// to bottom and bottom to top in place: a band that read a row its neighbour had already
// written would differ in one order or the other.
TEST(DeblockBands, AnyCutInAnyOrderGivesThePlainFrame) {
    const int sizes[][2] = {{1, 1},   {7, 9},    {5, 40},    {33, 41},  {50, 64},
                            {97, 75}, {24, 100}, {161, 133}, {19, 203}, {40, 95}};
    const int levels[] = {0, 15, 35, 60, 90, 25, 45, 85};
    std::uint32_t seed = 300;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int bits = 0; bits < 8; ++bits) {
            const Options o = options_of(bits);
            const int level = levels[bits];
            const int pad = (w + bits) % 3 * 4;
            const std::ptrdiff_t pitch = 4 * w + pad;
            const auto src = deblock_test::blocky_frame(w, h, pad, seed++);
            Sample plain_sample;
            const auto plain = plain_result(src, w, h, pitch, o, level, &plain_sample);
            deblock_test::at_every_vector_level([&](VectorLevel) {
                for (int bands = 1; bands <= max_bands(h); ++bands) {
                    for (bool upwards : {false, true}) {
                        deblock_test::PlaneSet planes(w, h);
                        std::vector<std::uint8_t> frame = src;
                        FrameBands cut(planes.planes(), o, level, true,
                                       {frame.data(), pitch, frame.data(), pitch}, bands);
                        ASSERT_TRUE(cut.ok());
                        ASSERT_EQ(cut.count(), bands);
                        for (int b = 0; b < bands; ++b)
                            cut.run(upwards ? bands - 1 - b : b);
                        ASSERT_EQ(frame, plain) << w << "x" << h << " options " << bits << ", "
                                                << bands << " bands, upwards " << upwards;
                        EXPECT_EQ(cut.sample().sum, plain_sample.sum);
                        EXPECT_EQ(cut.sample().count, plain_sample.count);
                    }
                }
            });
        }
    }
}

// Several frames through a pool of 2, 3 and 5 threads, in place and into a separate
// destination: the plain bytes and sample each time.
TEST(DeblockBands, ThreadsGiveThePlainFrames) {
    const int sizes[][2] = {{1, 1}, {7, 9}, {61, 37}, {130, 75}, {203, 150}, {64, 301}};
    std::uint32_t seed = 900;
    for (int threads : {2, 3, 5}) {
        vdf::WorkerPool pool(threads);
        ASSERT_TRUE(pool.ok());
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            deblock_test::PlaneSet planes(w, h); // kept from frame to frame, as in a run
            for (int frame = 0; frame < 4; ++frame) {
                const Options o = options_of(frame == 0 ? 7 : frame * 3 % 8);
                const int level = 20 + 19 * frame;
                const int pad = frame % 2 * 12;
                const std::ptrdiff_t pitch = 4 * w + pad;
                const auto src = deblock_test::blocky_frame(w, h, pad, seed++);
                Sample plain_sample;
                const auto plain = plain_result(src, w, h, pitch, o, level, &plain_sample);
                const bool in_place = frame != 2;
                std::vector<std::uint8_t> dst = src;
                std::vector<std::uint8_t> separate_src = src;
                Sample sample;
                filter_frame_threaded(
                    planes.planes(), o, level, &sample,
                    {in_place ? dst.data() : separate_src.data(), pitch, dst.data(), pitch}, &pool);
                ASSERT_EQ(dst, plain)
                    << w << "x" << h << " frame " << frame << ", " << threads << " threads";
                EXPECT_EQ(separate_src, src) << "the source is only read";
                EXPECT_EQ(sample.sum, plain_sample.sum);
                EXPECT_EQ(sample.count, plain_sample.count);
            }
        }
    }
}

} // namespace
