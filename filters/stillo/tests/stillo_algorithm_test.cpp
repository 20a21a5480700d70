#include "stillo_algorithm.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ByteCase {
    int threshold;
    std::uint8_t reference, input, expected;
};

TEST(StilloStep, Bands) {
    const ByteCase cases[] = {
        {16, 100, 110, 106}, // d = 10 lies between 9 and 15: (100 + 220) / 3
        {16, 100, 116, 116}, // d = 16 is taken at once
        {16, 100, 108, 100}, // d = 8 is held
        {16, 100, 109, 106}, // d = 9 is blended: 318 / 3
        {16, 0, 5, 0},       // first frame against black
        {16, 0, 12, 8},      {16, 0, 20, 20},
        {2, 50, 51, 50},                      // threshold 2: a change of exactly 1 is held
        {2, 50, 52, 52},     {1, 50, 51, 51}, // threshold 1: every change is taken
        {31, 255, 226, 235},                  // (255 + 452) / 3 = 235
        {31, 0, 30, 20},
    };
    for (const ByteCase& c : cases) {
        for (auto filter : {stillo::filter_bytes_plain, stillo::filter_bytes}) {
            std::uint8_t reference = c.reference, input = c.input, output = 0;
            filter(&output, &reference, &input, 1, c.threshold);
            EXPECT_EQ(output, c.expected)
                << "T=" << c.threshold << " r=" << int(c.reference) << " s=" << int(c.input);
            EXPECT_EQ(reference, c.expected);
        }
    }
}

// Every (reference, input) pair, for every threshold the dialog can set and the byte extremes:
// the sixteen-at-a-time path must give exactly the plain bytes.
TEST(StilloStep, FastPathMatchesPlainOnEveryPair) {
    std::vector<std::uint8_t> reference(65536), input(65536);
    for (int i = 0; i < 65536; ++i) {
        reference[i] = static_cast<std::uint8_t>(i >> 8);
        input[i] = static_cast<std::uint8_t>(i);
    }
    for (int threshold : {-3, 0, 1, 2, 3, 7, 16, 17, 30, 31, 128, 255, 256, 1000}) {
        auto ref_plain = reference, ref_fast = reference;
        std::vector<std::uint8_t> out_plain(65536), out_fast(65536);
        stillo::filter_bytes_plain(out_plain.data(), ref_plain.data(), input.data(), 65536,
                                   threshold);
        stillo::filter_bytes(out_fast.data(), ref_fast.data(), input.data(), 65536, threshold);
        ASSERT_EQ(out_plain, out_fast) << "threshold " << threshold;
        ASSERT_EQ(ref_plain, ref_fast) << "threshold " << threshold;
        if (threshold < 1 || threshold > 255) continue;
        // The 16-byte kernel on its own, which machines without AVX2 use for whole frames.
        auto ref_sse2 = reference;
        std::vector<std::uint8_t> out_sse2(65536);
        std::size_t done = stillo::filter_bytes_sse2(out_sse2.data(), ref_sse2.data(), input.data(),
                                                     65536, threshold);
#if defined(__SSE2__)
        ASSERT_EQ(done, 65536u);
#endif
        stillo::filter_bytes_plain(out_sse2.data() + done, ref_sse2.data() + done,
                                   input.data() + done, 65536 - done, threshold);
        ASSERT_EQ(out_plain, out_sse2) << "threshold " << threshold;
        ASSERT_EQ(ref_plain, ref_sse2) << "threshold " << threshold;
    }
}

// What a processor without AVX2 runs: the 16-byte kernel, then the plain step for the rest.
void filter_bytes_without_avx2(std::uint8_t* dst, std::uint8_t* reference, const std::uint8_t* src,
                               std::size_t count, int threshold) {
    const std::size_t done = stillo::filter_bytes_sse2(dst, reference, src, count, threshold);
    stillo::filter_bytes_plain(dst + done, reference + done, src + done, count - done, threshold);
}

// Runs of odd lengths at odd offsets, in place, over several frames: the widest path this
// processor takes and the one without AVX2.
TEST(StilloStep, FastPathMatchesPlainInPlaceOverFrames) {
    for (auto filter : {stillo::filter_bytes, filter_bytes_without_avx2}) {
        for (std::size_t length : {1u, 15u, 16u, 17u, 63u, 1001u}) {
            for (int threshold : {1, 5, 16, 31}) {
                auto ref_plain = testing_support::random_bytes(length + 1, 1);
                auto ref_fast = ref_plain;
                for (std::uint32_t frame = 0; frame < 4; ++frame) {
                    auto plain = testing_support::random_bytes(length + 3, 100 + frame);
                    auto fast = plain;
                    stillo::filter_bytes_plain(plain.data() + 3, ref_plain.data() + 1,
                                               plain.data() + 3, length, threshold);
                    filter(fast.data() + 3, ref_fast.data() + 1, fast.data() + 3, length,
                           threshold);
                    ASSERT_EQ(plain, fast) << "length " << length << " threshold " << threshold;
                    ASSERT_EQ(ref_plain, ref_fast);
                }
            }
        }
    }
}

// The first frame of a run against a reference that still holds anything: exactly the plain
// step against black, the reference written in full, across the stretches of the black source,
// in place and into a separate destination, for thresholds the vector lanes take and those
// they leave to the plain loop.
TEST(StilloStep, FromBlackIgnoresWhatTheReferenceHeld) {
    for (std::size_t length : {0u, 1u, 31u, 4095u, 4096u, 4097u, 10005u}) {
        for (int threshold : {0, 1, 7, 16, 31, 255, 300}) {
            for (bool in_place : {true, false}) {
                const auto input = testing_support::random_bytes(length + 2, 7 + length);
                std::vector<std::uint8_t> ref_plain(length + 2, 0);
                auto ref_fast = testing_support::random_bytes(length + 2, 99);
                ref_fast[0] = ref_plain[0] = 0xEE,
                ref_fast[length + 1] = ref_plain[length + 1] = 0xEF;
                auto plain = input, fast = input;
                std::vector<std::uint8_t> fast_out(length + 2, 0xAB), plain_out(length + 2, 0xAB);
                std::uint8_t* plain_dst = in_place ? plain.data() + 1 : plain_out.data() + 1;
                std::uint8_t* fast_dst = in_place ? fast.data() + 1 : fast_out.data() + 1;
                stillo::filter_bytes_plain(plain_dst, ref_plain.data() + 1, plain.data() + 1,
                                           length, threshold);
                stillo::filter_bytes_from_black(fast_dst, ref_fast.data() + 1, fast.data() + 1,
                                                length, threshold);
                ASSERT_EQ(plain, fast) << length << " " << threshold << " " << in_place;
                ASSERT_EQ(plain_out, fast_out) << length << " " << threshold;
                ASSERT_EQ(ref_plain, ref_fast) << length << " " << threshold;
            }
        }
    }
}

} // namespace
