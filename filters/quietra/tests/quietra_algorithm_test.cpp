/*
 * Tests the two denoise modes, each as a plain pass and a fast pass, on frames of 4-byte pixels. A
 * table of single-byte cases fixes how each mode compares a byte with the one above it and rounds
 * the blend. A frame of alternating rows shows which rows, columns and lanes each mode may change.
 * Random frames check that each fast pass gives its plain twin's bytes, both in place and into a
 * separate buffer. Every pass takes destination, source, pitch in bytes, width and height in
 * pixels, and thresholds in blue, green, red, fourth order.
 */
#include "quietra_algorithm.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using quietra::LaneThresholds;
using Pass = void (*)(std::uint8_t*, const std::uint8_t*, std::ptrdiff_t, int, int,
                      const LaneThresholds&);

// Pairs a mode's plain pass, which is the reference, with its fast pass, so every expectation is
// checked against both.
struct Mode {
    const char* name;
    Pass plain;
    Pass fast;
};
// touched_by tells the modes apart by address, so these two objects must stay distinct named
// objects and not be copied.
const Mode kMmxMode{"MMX mode", quietra::denoise_mmx_mode_plain, quietra::denoise_mmx_mode};
const Mode kByteMode{"byte mode", quietra::denoise_byte_mode_plain, quietra::denoise_byte_mode};

// blue, green, red, fourth
LaneThresholds thresholds(int blue, int green, int red, int fourth = quietra::kFourthThreshold) {
    return {{static_cast<std::int16_t>(blue), static_cast<std::int16_t>(green),
             static_cast<std::int16_t>(red), static_cast<std::int16_t>(fourth)}};
}

// A 2 x 3 frame (the smallest in which byte mode touches a byte), every byte `other` except
// byte `lane` of the bottom-left pixel (s) and of the pixel above it (n). Returns what that
// byte becomes.
int one_byte(Pass pass, const LaneThresholds& t, int lane, int s, int n) {
    // Eight bytes is exactly two pixels with no padding, so frame[pitch + lane] is the same lane
    // of the pixel in the next row in memory, which the pass treats as the row above.
    const int pitch = 8;
    // All other bytes are equal, so they stay 77 and the tested byte depends only on s, n and its
    // lane's threshold.
    std::vector<std::uint8_t> frame(pitch * 3, 77);
    frame[lane] = static_cast<std::uint8_t>(s);
    frame[pitch + lane] = static_cast<std::uint8_t>(n);
    // Source and destination are the same buffer, which is the in-place call the plug-in makes.
    pass(frame.data(), frame.data(), pitch, 2, 3, t);
    return frame[lane];
}

// A case holds one expected byte per mode, because the modes differ at |d| = T and in the fourth
// lane.
struct ByteCase {
    const char* what;
    LaneThresholds t;
    int lane, s, n;
    int mmx_mode, byte_mode; // the byte afterwards
};

// The blend rounds up: s = 100 under n = 130 gives (230 + 1) / 2 = 115, and 101 with 130 gives 116
// in either order. MMX mode blends only when |d| > T, while byte mode also blends at |d| = T: with
// T = 6, 100 and 106 give 100 in MMX mode and (206 + 1) / 2 = 103 in byte mode. Only MMX mode
// touches the fourth lane.
TEST(QuietraPass, DocumentedComparisonsPerMode) {
    const ByteCase cases[] = {
        {"|d| = 30 > 6 blends", thresholds(8, 4, 6), 2, 100, 130, 115, 115},
        {"the average is rounded up", thresholds(8, 4, 6), 2, 101, 130, 116, 116},
        {"the average is rounded up, upper byte smaller", thresholds(8, 4, 6), 2, 130, 101, 116,
         116},
        {"|d| = T: MMX mode keeps, byte mode blends", thresholds(8, 4, 6), 2, 100, 106, 100, 103},
        {"|d| = T - 1 keeps in both", thresholds(8, 4, 6), 2, 100, 105, 100, 100},
        {"blue has its own threshold", thresholds(8, 4, 6), 0, 100, 108, 100, 104},
        {"green has its own threshold", thresholds(8, 4, 6), 1, 100, 95, 98, 98},
        {"threshold 0 blends a difference of 1", thresholds(0, 0, 0), 2, 100, 101, 101, 101},
        {"threshold 0 keeps equal bytes", thresholds(0, 0, 0), 1, 42, 42, 42, 42},
        {"a negative threshold blends every difference", thresholds(8, -5, 6), 1, 10, 11, 11, 11},
        {"the most negative threshold", thresholds(-32768, 4, 6), 0, 0, 255, 128, 128},
        {"threshold 255: only byte mode blends 0 under 255", thresholds(255, 4, 6), 0, 0, 255, 0,
         128},
        {"threshold 256 blends nothing", thresholds(256, 4, 6), 0, 0, 255, 0, 0},
        {"a large threshold blends nothing", thresholds(8, 4, 32767), 2, 255, 0, 255, 255},
        {"fourth byte: 101 > 100 blends in MMX mode only", thresholds(8, 4, 6), 3, 10, 111, 61, 10},
        {"fourth byte: 100 is kept", thresholds(8, 4, 6), 3, 10, 110, 10, 10},
        {"fourth lane threshold comes from its slot", thresholds(8, 4, 6, 0), 3, 10, 12, 11, 10},
    };
    // Each case runs through the plain and the fast pass of both modes.
    for (const ByteCase& c : cases) {
        for (Pass pass : {kMmxMode.plain, kMmxMode.fast})
            EXPECT_EQ(one_byte(pass, c.t, c.lane, c.s, c.n), c.mmx_mode) << "MMX mode: " << c.what;
        for (Pass pass : {kByteMode.plain, kByteMode.fast})
            EXPECT_EQ(one_byte(pass, c.t, c.lane, c.s, c.n), c.byte_mode)
                << "byte mode: " << c.what;
    }
}

// Rows alternate between 0 and 200 in every byte, so with threshold 0 every byte a pass may
// touch changes; the set of changed bytes shows the rows, columns and lanes each mode covers.
bool touched_by(const Mode& mode, int x, int y, int lane, int w, int h) {
    // MMX mode changes every byte of every row but the last. Byte mode skips the last two rows,
    // the last pixel column and the fourth lane. For w = 3 and h = 4, MMX mode changes rows 0 to
    // 2, all 12 bytes each, and byte mode changes 2 pixels times 3 lanes in rows 0 and 1.
    if (&mode == &kMmxMode) return y < h - 1;
    return y < h - 2 && x < w - 1 && lane < 3;
}

TEST(QuietraPass, RowsColumnsAndLanesEachModeTouches) {
    for (const Mode* mode : {&kMmxMode, &kByteMode}) {
        for (Pass pass : {mode->plain, mode->fast}) {
            for (int w : {1, 2, 3, 5, 9}) {
                for (int h : {1, 2, 3, 4, 7}) {
                    // Three padding bytes make the pitch differ from 4 * w, so the test also
                    // proves the padding is never written.
                    const int pad = 3;
                    const int pitch = 4 * w + pad;
                    std::vector<std::uint8_t> frame(static_cast<size_t>(pitch * h));
                    // The padding is filled as well, so a write into it would show up as a change.
                    for (int y = 0; y < h; ++y)
                        std::memset(frame.data() + y * pitch, y % 2 ? 200 : 0,
                                    static_cast<size_t>(pitch));
                    const auto before = frame;
                    // The fourth threshold is 0 too, so MMX mode changes the fourth lane here.
                    pass(frame.data(), frame.data(), pitch, w, h, thresholds(0, 0, 0, 0));
                    for (int y = 0; y < h; ++y) {
                        for (int k = 0; k < pitch; ++k) {
                            const bool padding = k >= 4 * w;
                            const bool touched =
                                !padding && touched_by(*mode, k / 4, y, k % 4, w, h);
                            const size_t at = static_cast<size_t>(y * pitch + k);
                            ASSERT_EQ(frame[at] != before[at], touched)
                                << mode->name << " " << w << "x" << h << " row " << y << " byte "
                                << k;
                            // The average is (0 + 200 + 1) / 2 = 100 with integer division,
                            // whichever byte is above.
                            if (touched) { // 0 and 200 average to 100 either way
                                ASSERT_EQ(frame[at], 100);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The fast passes against their plain twins on random frames: tiny and odd sizes, 1 x N and
// N x 1, row padding, thresholds of every kind, in place and into a separate buffer.
TEST(QuietraPass, FastPassesGiveThePlainBytesOnRandomFrames) {
    struct Size {
        int w, h;
    };
    std::vector<Size> sizes;
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h)
            sizes.push_back({w, h});
    for (Size s : {Size{1, 40}, Size{40, 1}, Size{33, 5}, Size{257, 3}, Size{1920, 4}})
        sizes.push_back(s);
    const LaneThresholds settings[] = {
        thresholds(8, 4, 6), thresholds(0, 0, 0, 0), thresholds(-1, 255, 254, 1),
        thresholds(63, 1, 32767, -32768), thresholds(30, 60, 90, 100)};
    // The seed grows with each run, so every combination gets its own reproducible frame.
    std::uint32_t seed = 1;
    for (const Mode* mode : {&kMmxMode, &kByteMode}) {
        for (Size size : sizes) {
            for (int pad : {0, 1, 4, 13}) {
                for (const LaneThresholds& t : settings) {
                    const std::ptrdiff_t pitch = 4 * size.w + pad;
                    const size_t bytes = static_cast<size_t>(pitch * size.h);
                    // Neighbouring bytes close to each other now and then, so thresholds matter.
                    auto source = testing_support::random_bytes(bytes, seed++);
                    // XOR with a value of 0 to 7 moves a byte by at most 7 from the byte one row
                    // earlier, which is close to thresholds such as 4, 6 and 8.
                    for (size_t i = pitch; i < bytes; i += 3)
                        source[i] = source[i - pitch] ^ (source[i] & 7);
                    auto plain = source, fast = source;
                    mode->plain(plain.data(), plain.data(), pitch, size.w, size.h, t);
                    mode->fast(fast.data(), fast.data(), pitch, size.w, size.h, t);
                    ASSERT_EQ(plain, fast)
                        << mode->name << " in place " << size.w << "x" << size.h << " pad " << pad;
                    // Both destinations start as 0xA5, so bytes that a pass leaves alone compare
                    // equal only if neither pass writes them.
                    std::vector<std::uint8_t> separate(bytes, 0xA5);
                    auto expected = separate;
                    mode->plain(expected.data(), source.data(), pitch, size.w, size.h, t);
                    mode->fast(separate.data(), source.data(), pitch, size.w, size.h, t);
                    ASSERT_EQ(expected, separate)
                        << mode->name << " separate " << size.w << "x" << size.h << " pad " << pad;
                    // In place and separate give the same picture.
                    for (int y = 0; y < size.h; ++y)
                        ASSERT_EQ(0,
                                  std::memcmp(plain.data() + y * pitch, expected.data() + y * pitch,
                                              4 * static_cast<size_t>(size.w)));
                }
            }
        }
    }
}

} // namespace
