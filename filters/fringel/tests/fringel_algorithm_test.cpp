// The border step on small frames: the documented cases row by row, settings that reach outside
// the frame, and the row-wise in-place step held to the pixel-by-pixel reference.
#include "fringel_algorithm.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using fringel::Frame;
using fringel::Settings;

// Settings in the order of the script call.
Settings config(int ts, int tb, int tf, int bs, int bb, int bf, int g) {
    return Settings{ts, bs, tb, bb, tf, bf, g};
}

// A frame in its own buffer, bottom row first, with `pad` bytes after each row.
struct Buffer {
    int w, h, pad;
    std::vector<std::uint8_t> bytes;
    Buffer(int w_, int h_, int pad_, std::uint32_t seed)
        : w(w_), h(h_), pad(pad_),
          bytes(testing_support::random_bytes(static_cast<size_t>((4 * w_ + pad_) * h_), seed)) {}
    Frame frame() { return Frame{bytes.data(), w, h, 4 * w + pad}; }
    // Pixel bytes of the row at top distance t (1 = top row).
    std::vector<std::uint8_t> top_row(int t) const {
        auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(h - t) * (4 * w + pad);
        return {begin, begin + 4 * w};
    }
};

// What a row must hold afterwards, in terms of the rows before the step.
struct RowExpect {
    int t;                                  // top distance of the row checked
    int from;                               // top distance of the row it shows; 0 = black
    std::vector<std::pair<int, int>> fades; // applied in order to the colour bytes
};

struct Case {
    const char* name;
    int h;
    Settings settings;
    std::vector<RowExpect> rows;
    bool others_unchanged; // every row not listed keeps its pixels
};

std::vector<std::uint8_t> expected_row(const Buffer& before, const RowExpect& e) {
    std::vector<std::uint8_t> row(static_cast<size_t>(4 * before.w), 0);
    if (e.from == 0) return row;
    row = before.top_row(e.from);
    if (e.fades.empty()) return row;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i % 4 == 3) {
            row[i] = 0;
            continue;
        }
        int v = row[i];
        for (auto [num, den] : e.fades)
            v = v * num / den;
        row[i] = static_cast<std::uint8_t>(v);
    }
    return row;
}

std::vector<RowExpect> copies(std::initializer_list<std::pair<int, int>> t_from) {
    std::vector<RowExpect> rows;
    for (auto [t, from] : t_from)
        rows.push_back({t, from, {}});
    return rows;
}

// clang-format off
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"new instance", 9, config(0, 0, 0, 0, 0, 0, 0), {}, true},
        {"top black 5", 12, config(0, 5, 0, 0, 0, 0, 0),
         copies({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}), true},
        {"bottom black 1", 6, config(0, 0, 0, 0, 1, 0, 0), copies({{6, 0}}), true},
        {"top smear 10", 16, config(10, 0, 0, 0, 0, 0, 0),
         copies({{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}}),
         true},
        // Row t from 10 + 6t / 15.
        {"top smear 10 stretch 5", 20, config(10, 0, 0, 0, 0, 0, 5),
         copies({{1, 10}, {2, 10}, {3, 11}, {4, 11}, {5, 12}, {6, 12}, {7, 12}, {8, 13}, {9, 13},
                 {10, 14}, {11, 14}, {12, 14}, {13, 15}, {14, 15}}),
         true},
        {"top black 2 fade 8", 10, config(0, 2, 8, 0, 0, 0, 0),
         {{1, 0, {}}, {2, 0, {}}, {3, 3, {{1, 6}}}, {4, 4, {{2, 6}}}, {5, 5, {{3, 6}}},
          {6, 6, {{4, 6}}}, {7, 7, {{5, 6}}}},
         true},
        // Top distance 5 from 10 + 6 * 1 / 11 = 10; bottom distance 5 (t = 36) from bottom
        // distance 10 + 6 * 5 / 15 = 12 (t = 29); the last smeared rows from 15.
        {"black 4 smear 10 stretch 5 at both edges", 40, config(10, 4, 0, 10, 4, 0, 5),
         copies({{1, 0}, {4, 0}, {5, 10}, {14, 15}, {15, 15}, {16, 16}, {37, 0}, {40, 0},
                 {36, 29}, {27, 26}, {26, 26}, {25, 25}}),
         false},
        // Where the edges meet the bottom wins; the smear still copies the row as it was.
        {"low frame: bottom black over top smear", 5, config(5, 0, 0, 0, 2, 0, 0),
         copies({{1, 5}, {2, 5}, {3, 5}, {4, 0}, {5, 0}}), true},
        {"smeared rows are faded", 6, config(4, 0, 4, 0, 0, 0, 0),
         {{1, 4, {{1, 4}}}, {2, 4, {{2, 4}}}, {3, 4, {{3, 4}}}}, true},
        {"top fade then bottom fade, each rounding down", 3, config(0, 0, 3, 0, 0, 3, 0),
         {{1, 1, {{1, 3}}}, {2, 2, {{2, 3}, {2, 3}}}, {3, 3, {{1, 3}}}}, true},
        {"bottom smear drops the top fade", 8, config(0, 0, 8, 3, 0, 0, 0),
         {{1, 1, {{1, 8}}}, {2, 2, {{2, 8}}}, {3, 3, {{3, 8}}}, {4, 4, {{4, 8}}}, {5, 5, {{5, 8}}},
          {6, 6, {{6, 8}}}, {7, 6, {}}, {8, 6, {}}},
         true},
        {"bottom smear with black and fade", 12, config(0, 0, 0, 5, 2, 4, 1),
         // b = 3..5 from 5 + 2b / 6: 6, 6, 6; then bottom fade (b - 2) / 2 for b = 3.
         {{12, 0, {}}, {11, 0, {}}, {10, 7, {{1, 2}}}, {9, 7, {}}, {8, 7, {}}}, true},
        // Negative stretch: the quotient rounds towards zero.
        {"negative stretch", 12, config(10, 0, 0, 0, 0, 0, -3),
         copies({{1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 9}}), true},
        {"negative black reaches into the fade", 5, config(0, -4, 2, 0, 0, 0, 0),
         {{1, 1, {{5, 6}}}}, true},
        // Sources outside the frame take the nearest row of the frame.
        {"top smear beyond the frame", 6, config(20, 0, 0, 0, 0, 0, 0),
         copies({{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}}), true},
        {"bottom smear beyond the frame", 4, config(0, 0, 0, 9, 0, 0, 3),
         copies({{2, 1}, {3, 1}, {4, 1}}), true},
        {"smear source before the edge", 10, config(-100, 0, 0, -200, 0, 0, 105),
         copies({{1, 1}, {2, 1}, {3, 1}, {4, 1}}), true},
        {"largest smear", 4, config(INT_MAX, 0, 0, 0, 0, 0, 0), copies({{1, 4}, {2, 4}, {3, 4}}),
         true},
        {"largest black", 3, config(0, INT_MAX, 0, 0, 0, 0, 0), copies({{1, 0}, {2, 0}, {3, 0}}),
         true},
        {"smallest values change nothing", 4,
         config(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN), {}, true},
    };
    return table;
}
// clang-format on

void check_case(const Case& c, const Buffer& before, const Buffer& after, const std::string& how) {
    std::vector<bool> listed(static_cast<size_t>(c.h) + 1, false);
    for (const RowExpect& e : c.rows) {
        listed[static_cast<size_t>(e.t)] = true;
        EXPECT_EQ(after.top_row(e.t), expected_row(before, e))
            << c.name << ", " << how << ", t " << e.t;
    }
    if (!c.others_unchanged) return;
    for (int t = 1; t <= c.h; ++t) {
        if (listed[static_cast<size_t>(t)]) continue;
        EXPECT_EQ(after.top_row(t), before.top_row(t)) << c.name << ", " << how << ", t " << t;
    }
}

TEST(FringelStep, DocumentedCasesRowByRow) {
    for (const Case& c : cases()) {
        const Buffer before(5, c.h, 3, static_cast<std::uint32_t>(c.h) * 7 + 1);

        Buffer plain = before;
        plain.bytes.assign(before.bytes.size(), 0xA5);
        fringel::border_step_plain(Buffer(before).frame(), plain.frame(), c.settings);
        check_case(c, before, plain, "plain");

        Buffer in_place = before;
        ASSERT_TRUE(fringel::border_step_in_place(in_place.frame(), c.settings, std::malloc));
        check_case(c, before, in_place, "in place");

        Buffer separate = before;
        fringel::border_step_separate(Buffer(before).frame(), separate.frame(), c.settings);
        check_case(c, before, separate, "separate");
    }
}

// The fades follow each other, each rounding down: 7 * 2 / 3 = 4, 4 * 2 / 3 = 2, where one
// combined factor of 4/9 would give 3.
TEST(FringelStep, FadesRoundDownOneAfterTheOther) {
    std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 7, 200, 255, 99, 5, 6, 7, 8};
    std::vector<std::uint8_t> expected = {0, 0, 1, 0, 2, 88, 113, 0, 1, 2, 2, 0};
    ASSERT_TRUE(fringel::border_step_in_place(Frame{bytes.data(), 1, 3, 4},
                                              config(0, 0, 3, 0, 0, 3, 0), std::malloc));
    EXPECT_EQ(bytes, expected);
}

// Settings drawn from small values around the frame's size and from the ends of the range.
Settings random_settings(std::mt19937& rng, int h) {
    static const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> near(-3, h + 4);
    std::uniform_int_distribution<int> extreme(0, 6);
    auto value = [&] { return pick(rng) == 0 ? extremes[extreme(rng)] : near(rng); };
    Settings s{value(), value(), value(), value(), value(), value(), value()};
    if (pick(rng) < 3) s.stretch = std::uniform_int_distribution<int>(-4, 6)(rng);
    return s;
}

std::string describe(const Settings& s, int w, int h, int pad) {
    return std::to_string(w) + "x" + std::to_string(h) + " pad " + std::to_string(pad) +
           " Config(" + std::to_string(s.top_smear) + ", " + std::to_string(s.top_black) + ", " +
           std::to_string(s.top_fade) + ", " + std::to_string(s.bottom_smear) + ", " +
           std::to_string(s.bottom_black) + ", " + std::to_string(s.bottom_fade) + ", " +
           std::to_string(s.stretch) + ")";
}

// In place and from separate buffers, the row-wise step gives the reference's bytes for tiny,
// odd, one-row and one-column frames, and never touches the bytes between rows.
TEST(FringelStep, RowWiseStepMatchesReferenceOnRandomFrames) {
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h)
            sizes.push_back({w, h});
    for (int n : {17, 40, 61}) {
        sizes.push_back({1, n});
        sizes.push_back({n, 1});
    }
    sizes.push_back({23, 57});
    std::mt19937 rng(20261216);
    std::uint32_t seed = 1;
    for (auto [w, h] : sizes) {
        for (int round = 0; round < 12; ++round, ++seed) {
            const int pad = static_cast<int>(seed % 3) * 4 + static_cast<int>(seed % 2);
            const Settings s = random_settings(rng, h);
            const Buffer before(w, h, pad, seed);

            Buffer expected = before;
            fringel::border_step_plain(Buffer(before).frame(), expected.frame(), s);

            Buffer in_place = before;
            ASSERT_TRUE(fringel::border_step_in_place(in_place.frame(), s, std::malloc));
            ASSERT_EQ(in_place.bytes, expected.bytes) << "in place, " << describe(s, w, h, pad);

            Buffer separate = before;
            fringel::border_step_separate(Buffer(before).frame(), separate.frame(), s);
            ASSERT_EQ(separate.bytes, expected.bytes) << "separate, " << describe(s, w, h, pad);
        }
    }
}

// Memory the in-place step asked for, and whether it hands out more.
struct AllocationLog {
    static inline std::vector<size_t> sizes;
    static inline int refuse_from = INT_MAX;
    static void* allocate(size_t size) {
        if (static_cast<int>(sizes.size()) >= refuse_from) return nullptr;
        sizes.push_back(size);
        return std::malloc(size);
    }
    static void reset(int refuse) {
        sizes.clear();
        refuse_from = refuse;
    }
};

// Only the rows that are read by the smear and rewritten as well are kept: with smear 16,
// stretch 2 and fade 20 the sources 16 to 18 from each edge, six rows in all.
TEST(FringelStep, KeepsOnlyTheSmearSourcesItRewrites) {
    const int w = 11, h = 300;
    const Settings s = config(16, 4, 20, 16, 4, 20, 2);
    AllocationLog::reset(INT_MAX);
    Buffer frame(w, h, 0, 3);
    ASSERT_TRUE(fringel::border_step_in_place(frame.frame(), s, AllocationLog::allocate));
    size_t largest = 0;
    for (size_t size : AllocationLog::sizes)
        largest = std::max(largest, size);
    EXPECT_EQ(largest, static_cast<size_t>(6 * 4 * w));

    // A plain black border reads no rows: only the small row index is asked for.
    AllocationLog::reset(INT_MAX);
    ASSERT_TRUE(fringel::border_step_in_place(frame.frame(), config(0, 8, 0, 0, 8, 0, 0),
                                              AllocationLog::allocate));
    EXPECT_EQ(AllocationLog::sizes.size(), 1u);
}

TEST(FringelStep, RefusedMemoryLeavesTheFrameAsItWas) {
    for (int refuse : {0, 1}) {
        AllocationLog::reset(refuse);
        const Buffer before(7, 30, 2, 9);
        Buffer frame = before;
        EXPECT_FALSE(fringel::border_step_in_place(frame.frame(), config(10, 2, 12, 10, 2, 12, 3),
                                                   AllocationLog::allocate));
        EXPECT_EQ(frame.bytes, before.bytes) << "refused from allocation " << refuse;
    }
    AllocationLog::reset(INT_MAX);
}

} // namespace
