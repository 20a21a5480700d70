/*
 * Tests an automatic level step that works on each byte lane of 4-byte pixels on its own. Each
 * lane is counted into a histogram, and about half a percent of the pixels is cut from each end to
 * find a low and a high value. A 256-entry table then stretches low to 0 and high to 255, and can
 * be softened a third of the way back toward the identity. The plain histogram, table and mapping
 * passes are checked against worked numbers. The fast counting, the pair tables and the threaded
 * step must then match them byte for byte, including padding, over awkward frame kinds, odd
 * widths, several thread counts and refused memory.
 */
#include "test_files.h"
#include "tutorial_algorithm.h"
#include "tutorial_fast.h"
#include "tutorial_threaded.h"
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace tutorial;

// The cut is pixels × 0.005 with halves rounded up: 100 gives 0.5 → 1, 299 gives 1.495 → 1, 300
// gives 1.5 → 2, and 2073700 gives 10368.5 → 10369.
TEST(TutorialCuts, CutCountIsHalfAPercentRoundedHalfUp) {
    const struct {
        std::uint64_t pixels;
        std::int64_t cut;
    } cases[] = {{1, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {2073600, 10368}, {2073700, 10369}};
    for (const auto& c : cases)
        EXPECT_EQ(cut_count(c.pixels), c.cut) << c.pixels << " pixels";
}

struct CutCase {
    const char* what;
    std::vector<std::pair<int, std::uint32_t>> counts; // value, count
    int low, high;
};

TEST(TutorialCuts, LowAndHighCutsFromTheHistogram) {
    // In every case, low is one above the first value whose running count from 0 exceeds the cut,
    // and high is one below the first value whose count from 255 exceeds it. With c = 1, value 10
    // holds 2 > 1, so low is 11. With only 1 at 10, the count first passes at 20, so low is 21.
    // All zero gives 1 and -1.
    const CutCase cases[] = {
        {"worked example: 100 pixels, c = 1", {{10, 2}, {20, 96}, {30, 2}}, 11, 29},
        {"one count at each end stays inside the cut", {{10, 1}, {20, 98}, {30, 1}}, 21, 19},
        {"all values equal", {{40, 100}}, 41, 39},
        {"all zero", {{0, 100}}, 1, -1},
        {"all 255", {{255, 100}}, 256, 254},
        {"span of 0", {{99, 2}, {100, 96}, {101, 2}}, 100, 100},
        {"full range", {{0, 2}, {128, 96}, {255, 2}}, 1, 254},
    };
    for (const CutCase& c : cases) {
        std::uint32_t histogram[256] = {};
        std::uint64_t n = 0;
        for (auto [value, count] : c.counts) {
            histogram[value] += count;
            n += count;
        }
        // Every case below sums to 100 pixels, so each one is cut with c = 1.
        const std::int64_t cut = cut_count(n);
        EXPECT_EQ(low_cut(histogram, cut), c.low) << c.what;
        EXPECT_EQ(high_cut(histogram, cut), c.high) << c.what;
    }
}

struct TableCase {
    const char* what;
    int low, high;
    std::vector<std::pair<int, int>> entries; // value, table entry
};

TEST(TutorialTable, EntriesFollowTheDocumentedArithmetic) {
    // D is high minus low, for example 39 - 41 = -2 in the all-equal case. In the worked example,
    // low maps to 0 and high to 255, and 10 and 30, outside the cuts, stay at 0 and 255. With D =
    // 30 and i - L = 23, 23 × 255 / 30 is 195.5, which the table gives as 195.
    const TableCase cases[] = {
        {"an exact half truncates one lower (D = 30, i - L = 23)",
         0,
         30,
         {{23, 195}, {22, 187}, {24, 204}}},
        {"worked example", 11, 29, {{10, 0}, {11, 0}, {20, 128}, {29, 255}, {30, 255}}},
        {"all equal: D = -2 maps the value to 128", 41, 39, {{40, 128}}},
        {"full span is the identity",
         0,
         255,
         {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {254, 254}, {255, 255}}},
        {"span of 0: a step with the cut value in the middle",
         100,
         100,
         {{0, 0}, {99, 0}, {100, 128}, {101, 255}, {255, 255}}},
        {"span of 0 at the bottom", 0, 0, {{0, 128}, {1, 255}}},
        {"span of 0 at the top", 255, 255, {{254, 0}, {255, 128}}},
        {"cuts beyond the byte range", 256, 254, {{0, 255}, {255, 128}}},
    };
    for (const TableCase& c : cases) {
        std::uint8_t table[256];
        build_table(c.low, c.high, table);
        for (auto [value, entry] : c.entries)
            EXPECT_EQ(table[value], entry) << c.what << ": entry " << value;
    }
}

// Softening sets each entry to (2·i + entry) / 3, rounded to nearest. The identity stays the
// identity, 10 gives 6.7 → 7, and 40 gives 69.3 → 69.
TEST(TutorialTable, ThirdMovesEachValueAThirdOfTheWay) {
    std::uint8_t table[256];
    build_table(0, 255, table); // identity stays identity
    soften_table(table);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
    build_table(41, 39, table); // the all-40 lane: 40 -> 128, softened (80 + 128) / 3 = 69.3
    soften_table(table);
    EXPECT_EQ(table[40], 69);
    build_table(11, 29, table);
    soften_table(table);
    EXPECT_EQ(table[10], 7);   // (20 + 0) / 3 = 6.7
    EXPECT_EQ(table[30], 105); // (60 + 255) / 3
    EXPECT_EQ(table[20], 56);  // (40 + 128) / 3
}

// A w x h frame in memory order with row padding, and the step's documented output.
TEST(TutorialStep, EachLaneAloneOfAllEqualValuesBecomes128) {
    // With 15 pixels the cut is 0, so a lane holding only 40 gets cuts 41 and 39. That is the
    // all-equal case, whose table maps 40 to 128. The other lanes stay random, and the padding is
    // not checked.
    for (int lane = 0; lane < 4; ++lane) {
        // A pitch of 24 is 20 bytes of pixels and 4 of padding.
        const int w = 5, h = 3, pitch = 4 * w + 4;
        auto frame = testing_support::random_bytes(static_cast<size_t>(pitch * h), 9 + lane);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame[y * pitch + 4 * x + lane] = 40;
        std::vector<std::uint8_t> out(frame.size(), 0);
        auto_adjust(out.data(), pitch, frame.data(), pitch, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out[y * pitch + 4 * x + lane], 128) << "lane " << lane;
    }
}

TEST(TutorialStep, WorkedExampleOfAHundredPixels) {
    // 10 × 10 pixels with no padding. Every byte starts at 200, so lanes 1 to 3 are flat.
    std::vector<std::uint8_t> frame(400, 200);
    // Lane 0 holds 10 in pixels 0 and 1, 30 in pixels 2 and 3, and 20 elsewhere. That is the
    // worked histogram, with cuts 11 and 29.
    for (int i = 0; i < 100; ++i)
        frame[4 * i] = i < 2 ? 10 : (i < 4 ? 30 : 20);
    for (bool third : {false, true}) {
        std::vector<std::uint8_t> out(400);
        auto_adjust(out.data(), 40, frame.data(), 40, 10, 10, third);
        // Byte 0 is pixel 0's lane 0 (10), byte 8 is pixel 2's (30), byte 16 is pixel 4's (20),
        // and byte 1 is a flat lane of 200.
        EXPECT_EQ(out[0], third ? 7 : 0);
        EXPECT_EQ(out[8], third ? 105 : 255);
        EXPECT_EQ(out[16], third ? 56 : 128);
        EXPECT_EQ(out[1], third ? 176 : 128) << "a flat lane"; // (400 + 128) / 3
    }
}

// The two-pixels-at-a-time mapping against the plain one: odd widths, padding on both sides.
TEST(TutorialStep, FastMappingGivesThePlainBytes) {
    // Reused across every case. Each case refills them with count_histograms and build_tables
    // before mapping.
    Histograms histograms;
    LaneTables tables;
    std::uint32_t seed = 40;
    for (int w : {1, 2, 3, 4, 5, 7, 9, 31, 64, 101}) {
        for (int h : {1, 2, 5}) {
            for (int pad : {0, 4, 12}) {
                // dst_pitch rounds a row's bytes up to a multiple of 8 (w = 5: 20 → 24), so
                // destination rows differ in length from source rows.
                const std::ptrdiff_t src_pitch = 4 * w + pad, dst_pitch = (4 * w + 7) & ~7;
                auto src =
                    testing_support::random_bytes(static_cast<size_t>(src_pitch * h), seed++);
                count_histograms(src.data(), src_pitch, w, h, histograms);
                // seed has already moved on, so the third flag alternates from case to case.
                build_tables(histograms, static_cast<std::uint64_t>(w) * h, seed % 2 == 0, tables);
                // Both destinations start as 0x5A, so any padding byte one mapping writes and the
                // other leaves shows up as a difference.
                std::vector<std::uint8_t> plain(static_cast<size_t>(dst_pitch * h), 0x5A),
                    fast = plain;
                map_frame_plain(plain.data(), dst_pitch, src.data(), src_pitch, w, h, tables);
                map_frame(fast.data(), dst_pitch, src.data(), src_pitch, w, h, tables);
                ASSERT_EQ(plain, fast) << w << "x" << h << " pad " << pad;
            }
        }
    }
}

TEST(TutorialStep, HistogramsCountEveryPixelOnceAndSkipPadding) {
    // A pitch of 20 is 12 bytes of pixels and 8 of padding, all set to 99.
    const int w = 3, h = 2, pitch = 4 * w + 8;
    std::vector<std::uint8_t> frame(pitch * h, 99); // padding 99 must not be counted
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int lane = 0; lane < 4; ++lane)
                frame[y * pitch + 4 * x + lane] = static_cast<std::uint8_t>(lane * 10 + x);
    Histograms histograms;
    count_histograms(frame.data(), pitch, w, h, histograms);
    for (int lane = 0; lane < 4; ++lane) {
        for (int v = 0; v < 256; ++v) {
            const bool present = v >= lane * 10 && v < lane * 10 + w;
            EXPECT_EQ(histograms.lane[lane][v], present ? 2u : 0u)
                << "lane " << lane << " value " << v;
        }
    }
}

// Frames the fast paths must not be fooled by: random bytes; a constant fourth byte (one
// counter per row) with one pixel that breaks it first, in the middle or last; long runs of
// one colour; every byte 255.
std::vector<std::uint8_t> test_frame(int kind, int w, int h, std::ptrdiff_t pitch,
                                     std::uint32_t seed) {
    // Padding bytes stay random in every kind.
    auto frame = testing_support::random_bytes(static_cast<size_t>(pitch * h), seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = frame.data() + pitch * y;
        for (int x = 0; x < w; ++x) {
            // Kinds 1 to 4 set every fourth byte to 255. Kind 5 makes the left half of each row 17
            // and the right half 200 (all 200 when w = 1). Kind 6 sets every pixel byte to 255.
            if (kind >= 1 && kind <= 4) row[4 * x + 3] = 255;
            if (kind == 5) std::memset(row + 4 * x, x < w / 2 ? 17 : 200, 4);
            if (kind == 6) std::memset(row + 4 * x, 255, 4);
        }
        // Indexed by kind. Entry 1 is never read, because kind 1 keeps its constant fourth byte.
        // Kinds 2, 3 and 4 break it on odd rows at the first, middle and last pixel.
        const int breaker[] = {0, -1, 0, w / 2, w - 1};
        if (kind >= 2 && kind <= 4 && y % 2 == 1) row[4 * breaker[kind] + 3] = 254;
    }
    return frame;
}
// Kinds 0 to 6, one for each branch of test_frame.
constexpr int kFrameKinds = 7;

TEST(TutorialFast, CountingGivesThePlainCounts) {
    std::uint32_t seed = 7;
    for (int kind = 0; kind < kFrameKinds; ++kind) {
        for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 33, 100}) {
            for (int h : {1, 3}) {
                for (int pad : {0, 4, 13}) {
                    const std::ptrdiff_t pitch = 4 * w + pad;
                    const auto frame = test_frame(kind, w, h, pitch, seed++);
                    Histograms plain;
                    count_histograms(frame.data(), pitch, w, h, plain);
                    // The pair counts, and the plain loop when they get no memory.
                    for (const char* limit : {static_cast<const char*>(nullptr), "4096"}) {
                        Histograms fast;
                        std::memset(&fast, 0xA5, sizeof fast); // every count is written
                        testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", limit);
                        count_histograms_fast(frame.data(), pitch, w, h, fast);
                        // Cleared before the assertion, so a failing case cannot leave the limit
                        // set for the tests that follow.
                        testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
                        ASSERT_EQ(std::memcmp(&plain, &fast, sizeof plain), 0)
                            << "kind " << kind << ", " << w << "x" << h << " pad " << pad
                            << (limit ? ", no memory" : "");
                    }
                }
            }
        }
    }
}

// The pair tables, and map_frame, against the plain mapping: odd widths, padding on both sides,
// the frame mapped in place too.
TEST(TutorialFast, PairMappingGivesThePlainBytes) {
    // A single PairTables on the heap. build_pair_tables rebuilds it from each case's lane tables
    // before it is used.
    auto pairs = std::make_unique<PairTables>();
    std::uint32_t seed = 90;
    for (int kind = 0; kind < kFrameKinds; ++kind) {
        for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 31, 64, 101}) {
            for (int pad : {0, 4, 12}) {
                const int h = 3;
                const std::ptrdiff_t src_pitch = 4 * w + pad, dst_pitch = (4 * w + 7) & ~7;
                const auto src = test_frame(kind, w, h, src_pitch, seed++);
                Histograms histograms;
                LaneTables tables;
                count_histograms(src.data(), src_pitch, w, h, histograms);
                build_tables(histograms, static_cast<std::uint64_t>(w) * h, seed % 2 == 0, tables);
                std::vector<std::uint8_t> plain(static_cast<size_t>(dst_pitch * h), 0x5A);
                map_frame_plain(plain.data(), dst_pitch, src.data(), src_pitch, w, h, tables);
                build_pair_tables(tables, *pairs);
                std::vector<std::uint8_t> pair_mapped(plain.size(), 0x5A);
                map_frame_pairs(pair_mapped.data(), dst_pitch, src.data(), src_pitch, w, h, *pairs);
                ASSERT_EQ(plain, pair_mapped) << w << "x" << h << " pad " << pad;
                // expected maps src at the source pitch, while in_place maps its own bytes.
                // Padding keeps the source bytes in both unless a path writes it.
                std::vector<std::uint8_t> in_place = src, expected = src;
                map_frame_plain(expected.data(), src_pitch, src.data(), src_pitch, w, h, tables);
                map_frame_pairs(in_place.data(), src_pitch, in_place.data(), src_pitch, w, h,
                                *pairs);
                ASSERT_EQ(expected, in_place) << w << "x" << h << " pad " << pad;
                std::vector<std::uint8_t> fast(plain.size(), 0x5A);
                map_frame(fast.data(), dst_pitch, src.data(), src_pitch, w, h, tables);
                ASSERT_EQ(plain, fast) << w << "x" << h << " pad " << pad;
            }
        }
    }
}

// The whole step on 1, 2, 3 and 5 threads against the plain passes.
TEST(TutorialFast, WholeStepGivesThePlainBytesOnAnyNumberOfThreads) {
    // Pools of 2, 3 and 5 threads, kept across cases. The failure message counts a null pool as
    // one thread.
    vdf::WorkerPool two(2), three(3), five(5);
    std::uint32_t seed = 300;
    for (int kind = 0; kind < kFrameKinds; ++kind) {
        for (const auto& size : {std::pair{1, 1}, std::pair{9, 5}, std::pair{37, 23}}) {
            const int w = size.first, h = size.second;
            // 8 bytes of padding per row, with the same pitch for source and destination.
            const std::ptrdiff_t pitch = 4 * w + 8;
            const auto src = test_frame(kind, w, h, pitch, seed++);
            for (bool third : {false, true}) {
                Histograms histograms;
                LaneTables tables;
                count_histograms(src.data(), pitch, w, h, histograms);
                build_tables(histograms, static_cast<std::uint64_t>(w) * h, third, tables);
                // Both outputs start as 0x11, so any padding byte written by one path and not the
                // other breaks the comparison.
                std::vector<std::uint8_t> plain(src.size(), 0x11);
                map_frame_plain(plain.data(), pitch, src.data(), pitch, w, h, tables);
                // With the scratch memory refused, each pass falls back to its plain loop.
                for (const char* limit : {static_cast<const char*>(nullptr), "4096"}) {
                    for (vdf::WorkerPool* pool :
                         {static_cast<vdf::WorkerPool*>(nullptr), &two, &three, &five}) {
                        std::vector<std::uint8_t> fast(src.size(), 0x11);
                        testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", limit);
                        auto_adjust_threaded(fast.data(), pitch, src.data(), pitch, w, h, third,
                                             pool);
                        testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
                        ASSERT_EQ(plain, fast) << "kind " << kind << ", " << w << "x" << h << ", "
                                               << (pool ? pool->threads() : 1) << " threads"
                                               << (limit ? ", no memory" : "");
                    }
                }
            }
        }
    }
}

} // namespace
