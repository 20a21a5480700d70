// Edge strength, the decision tables, the edge operations and the edge passes.
#include "deblock_edge_rows.h"
#include "deblock_edge_rows_narrow.h"
#include "deblock_edges.h"
#include "deblock_fast_edges.h"
#include "deblock_levels.h"
#include "deblock_passes.h"
#include "deblock_test_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace deblock;
using enum Operation;
using Line = std::array<std::int32_t, 6>; // P-2 ... P3

struct OperationCase {
    const char* name;
    Decision decision;
    Line before;
    Line after;
};

// Each case runs along a row (step 1) and down a column (step 6) of a 6 x 6 plane.
// clang-format off
const OperationCase kOperations[] = {
    {"third_step d=3 moves each by 1", {third_step}, {0, 0, 10, 7, 0, 0}, {0, 0, 9, 8, 0, 0}},
    {"third_step truncates towards zero", {third_step}, {0, 0, 0, 7, 0, 0}, {0, 0, 2, 5, 0, 0}},
    {"third_or_meet d=2 meets at P0-1", {third_or_meet}, {0, 0, 10, 8, 0, 0}, {0, 0, 9, 9, 0, 0}},
    {"third_or_meet d=-1 shifts arithmetically", {third_or_meet}, {0, 0, 5, 6, 0, 0},
     {0, 0, 6, 6, 0, 0}},
    {"third_or_meet d=6 steps", {third_or_meet}, {0, 0, 16, 10, 0, 0}, {0, 0, 14, 12, 0, 0}},
    {"medium_step", {medium_step}, {0, 100, 100, 60, 60, 0}, {0, 95, 87, 73, 65, 0}},
    {"medium_or_meet small d meets", {medium_or_meet}, {0, 50, 50, 43, 43, 0},
     {0, 49, 47, 47, 44, 0}},
    {"medium_or_meet d=-3 steps", {medium_or_meet}, {0, 20, 20, 23, 23, 0},
     {0, 21, 21, 22, 22, 0}},
    {"strong_ramp large E", {strong_ramp}, {10, 10, 10, 50, 50, 50}, {15, 20, 30, 30, 40, 45}},
    {"strong_ramp small E", {strong_ramp}, {10, 10, 10, 16, 16, 16}, {11, 12, 13, 13, 14, 15}},
    {"strong_ramp negative E takes the first form", {strong_ramp}, {50, 50, 50, 48, 48, 48},
     {49, 49, 49, 49, 49, 49}},
    {"strong_ramp textured keeps all", {strong_ramp}, {0, 0, 60, 40, 0, 0}, {0, 0, 60, 40, 0, 0}},
    {"ramp_if_flat below the limit ramps", {ramp_if_flat, 2}, {10, 10, 11, 50, 50, 50},
     {14, 19, 30, 31, 41, 46}},
    {"ramp_if_flat at the limit steps", {ramp_if_flat, 2}, {10, 10, 12, 50, 50, 50},
     {10, 15, 24, 38, 45, 50}},
    {"medium_if_flat below the limit meets", {medium_if_flat, 5}, {0, 3, 5, 0, 0, 0},
     {0, 2, 3, 3, 1, 0}},
    {"medium_if_flat at the limit thirds", {medium_if_flat, 5}, {0, 0, 5, 0, 0, 0},
     {0, 0, 4, 1, 0, 0}},
    {"third_if_flat below the limit", {third_if_flat, 20}, {0, 10, 10, 40, 21, 0},
     {0, 10, 20, 30, 21, 0}},
    {"third_if_flat at the limit", {third_if_flat, 20}, {0, 10, 10, 40, 20, 0},
     {0, 10, 10, 40, 20, 0}},
    {"medium_or_third flat steps", {medium_or_third, 3, 30}, {0, 10, 10, 30, 31, 0},
     {0, 13, 16, 24, 28, 0}},
    {"medium_or_third middling thirds", {medium_or_third, 3, 30}, {0, 10, 10, 30, 40, 0},
     {0, 10, 16, 24, 40, 0}},
    {"medium_or_third jump of 40 stays", {medium_or_third, 3, 30}, {0, 10, 10, 50, 60, 0},
     {0, 10, 10, 50, 60, 0}},
    {"medium_or_third textured stays", {medium_or_third, 3, 30}, {0, 40, 10, 30, 31, 0},
     {0, 40, 10, 30, 31, 0}},
    {"nothing", {}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
};
// clang-format on

TEST(DeblockEdges, OperationsAlongRowsAndColumns) {
    for (const OperationCase& c : kOperations) {
        std::vector<std::int32_t> plane(36, -99);
        for (int k = 0; k < 6; ++k)
            plane[6 * 1 + k] = c.before[k]; // row 1
        apply(c.decision, &plane[6 * 1 + 2], 1);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(plane[6 * 1 + k], c.after[k]) << c.name << " P" << k - 2;

        std::vector<std::int32_t> column(36, -99);
        for (int k = 0; k < 6; ++k)
            column[6 * k + 4] = c.before[k]; // column 4
        apply(c.decision, &column[6 * 2 + 4], 6);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(column[6 * k + 4], c.after[k]) << c.name << " down";
        // Nothing outside the line moves.
        int untouched = 0;
        for (std::int32_t v : plane)
            untouched += v == -99;
        for (std::int32_t v : column)
            untouched += v == -99;
        EXPECT_EQ(untouched, 60) << c.name;
    }
}

// The branch-free row form of every decision of the luma and chroma tables at every vector
// level, on random lines whose samples lie close together (small steps, flat sides) or far
// apart, also outside 0 ... 255. Those tables are picked from as runs of strengths; a table of
// more runs (a decision of its own for every strength) is looked up per position. Of the
// blocks the 16-bit form takes, some have only samples at and next to the limits of its range
// (the largest steps it must get right) and some one sample beyond them: in P-1 ... P2 it must
// leave the block to the 32-bit form (the first such block is where it stops), in P-2 or P3,
// which it moves in 32-bit lanes, it takes the block.
TEST(DeblockEdges, RowOperationsGiveThePlainOperations) {
    std::mt19937 random(5);
    auto sample = [&](int base) {
        switch (random() % 3) {
        case 0:
            return base + static_cast<int>(random() % 5) - 2;
        case 1:
            return base + static_cast<int>(random() % 41) - 20;
        default:
            return static_cast<int>(random() % 1000) - 300;
        }
    };
    std::vector<DecisionTable> tables = {chroma_table()};
    for (int level : {15, 40, 60, 90})
        tables.push_back(luma_table(level));
    DecisionTable many_runs;
    for (std::size_t s = 0; s < many_runs.size(); ++s)
        many_runs[s] = tables[s % tables.size()][255 - s];
    tables.push_back(many_runs);
    const int n = 20003; // a tail after the last whole vector at every level
    for (const DecisionTable& table : tables) {
        const PackedDecisions packed = pack_decisions(table);
        EXPECT_EQ(packed.in_runs, &table != &tables.back());
        std::vector<std::vector<std::int32_t>> lines(6, std::vector<std::int32_t>(n));
        std::vector<std::int32_t> strength(n);
        std::vector<Line> plain(n);
        const std::array<int, 5> limits = {kNarrowLow, kNarrowLow + 1, 0, kNarrowHigh - 1,
                                           kNarrowHigh};
        const std::array<int, 4> beyond = {40000, kNarrowLow - 1, -40000, kNarrowHigh + 1};
        int first_beyond = -1;
        for (int i = 0; i < n; ++i) {
            const int base = static_cast<int>(random() % 256);
            const int block = i / kNarrowBlock;
            for (int k = 0; k < 6; ++k)
                lines[k][i] = block % 5 == 1 ? limits[random() % limits.size()] : sample(base);
            if (block % 5 == 3 && i % kNarrowBlock == block % kNarrowBlock) {
                lines[block % 6][i] = beyond[static_cast<std::size_t>(block) % beyond.size()];
                const bool inner = block % 6 >= 1 && block % 6 <= 4;
                if (inner && first_beyond < 0) first_beyond = i - i % kNarrowBlock;
            }
            for (int k = 0; k < 6; ++k)
                plain[i][k] = lines[k][i];
            strength[i] = static_cast<std::int32_t>(random() % 256);
            apply(table[static_cast<std::size_t>(strength[i])], &plain[i][2], 1);
        }
        deblock_test::at_every_vector_level([&](VectorLevel) {
            auto work = lines;
            apply_edges({work[0].data(), work[1].data(), work[2].data(), work[3].data(),
                         work[4].data(), work[5].data()},
                        strength.data(), n, packed);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(work[k][i], plain[i][k]) << "position " << i << " P" << k - 2;
        });
#if DEBLOCK_X86_LEVELS
        if (packed.in_runs && best_vector_level() >= VectorLevel::avx2) {
            auto work = lines;
            const int stop =
                apply_edges_narrow_avx2({work[0].data(), work[1].data(), work[2].data(),
                                         work[3].data(), work[4].data(), work[5].data()},
                                        strength.data(), 0, n, packed);
            EXPECT_EQ(stop, first_beyond);
            for (int k = 0; k < 6; ++k)
                EXPECT_TRUE(
                    std::equal(work[k].begin() + stop, work[k].end(), lines[k].begin() + stop));
        }
#endif
    }
}

struct DecisionCase {
    int level;
    int strength;
    Decision expected;
};

TEST(DeblockEdges, LumaTableRowsAndBoundaries) {
    // clang-format off
    const DecisionCase cases[] = {
        {81, 51, {ramp_if_flat, 2}},      {81, 50, {medium_or_meet}},
        {81, 21, {medium_or_meet}},       {81, 20, {medium_if_flat, 5}},
        {81, 1, {medium_if_flat, 5}},     {81, 0, {}},
        {80, 71, {ramp_if_flat, 2}},      {51, 70, {medium_or_meet}},
        {51, 51, {medium_or_meet}},       {51, 50, {medium_if_flat, 20}},
        {50, 71, {ramp_if_flat, 1}},      {31, 70, {medium_if_flat, 10}},
        {31, 36, {medium_if_flat, 10}},   {31, 35, {third_if_flat, 20}},
        {30, 255, {}},                    {11, 150, {}},
        {11, 149, {medium_or_third, 3, 30}}, {11, 41, {medium_or_third, 3, 30}},
        {11, 40, {third_if_flat, 17}},    {11, 1, {third_if_flat, 17}},
        {30, 0, {}},                      {10, 200, {}},
        {0, 100, {}},                     {-5, 100, {}},
    };
    // clang-format on
    for (const DecisionCase& c : cases)
        EXPECT_EQ(luma_decision(c.level, c.strength), c.expected)
            << "level " << c.level << " strength " << c.strength;
}

TEST(DeblockEdges, ChromaTableBoundaries) {
    // clang-format off
    const DecisionCase cases[] = {
        {0, 255, {strong_ramp}},    {0, 151, {strong_ramp}},        {0, 150, {ramp_if_flat, 20}},
        {0, 101, {ramp_if_flat, 20}}, {0, 100, {medium_or_meet}},   {0, 51, {medium_or_meet}},
        {0, 50, {medium_if_flat, 10}}, {0, 21, {medium_if_flat, 10}}, {0, 20, {}},
        {0, 0, {}},
    };
    // clang-format on
    for (const DecisionCase& c : cases)
        EXPECT_EQ(chroma_decision(c.strength), c.expected) << "strength " << c.strength;
}

struct StrengthCase {
    const char* name;
    std::array<std::int32_t, 4> lines[3]; // R-1 ... R2 of the lines before, through and after P0
    int expected;
};

TEST(DeblockEdges, StrengthOfThreeLines) {
    // clang-format off
    const StrengthCase cases[] = {
        {"flat step weighs 4.5", {{10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 20, 20}}, 135},
        {"limited to 255", {{10, 10, 30, 30}, {10, 10, 30, 30}, {10, 10, 30, 30}}, 255},
        {"exact double product", {{10, 10, 20, 20}, {14, 10, 20, 20}, {10, 10, 20, 20}}, 128},
        {"truncated", {{10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 20, 21}}, 129},
        {"arithmetic shift of a + b", {{9, 10, 10, 12}, {9, 10, 10, 12}, {9, 10, 10, 12}}, 23},
        {"texture drives it to 0", {{0, 100, 110, 0}, {0, 100, 110, 0}, {0, 100, 110, 0}}, 0},
        {"opposite steps cancel", {{20, 20, 10, 10}, {10, 10, 20, 20}, {5, 5, 5, 5}}, 0},
    };
    // clang-format on
    for (const StrengthCase& c : cases) {
        // Vertical edge: lines are rows of a 4-wide plane; horizontal: columns of a 3-wide one.
        std::vector<std::int32_t> rows(12), columns(12);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i) {
                rows[4 * k + i] = c.lines[k][i];
                columns[3 * i + k] = c.lines[k][i];
            }
        EXPECT_EQ(edge_strength(&rows[4 + 1], 1, 4), c.expected) << c.name;
        EXPECT_EQ(edge_strength(&columns[3 + 1], 3, 1), c.expected) << c.name << " across";
    }
}

// Plane sizes that leave 1, 2 and 3 samples beyond the last grid line: only the last fits the
// neighbourhood P-2 ... P3, the others skip the line (planes are exactly w x h, so the
// sanitizer build catches any read past them, at every vector level).
TEST(DeblockEdges, GridLinesNearTheBorder) {
    struct Case {
        bool luma;
        bool vertical;
        int beyond;
        bool filtered;
    };
    const Case cases[] = {
        {true, true, 1, false},   {true, true, 2, false},   {true, true, 3, true},
        {true, false, 1, false},  {true, false, 2, false},  {true, false, 3, true},
        {false, true, 1, false},  {false, true, 2, false},  {false, true, 3, true},
        {false, false, 1, false}, {false, false, 2, false}, {false, false, 3, true},
    };
    for (const Case& c : cases) {
        const int line = c.luma ? 7 : 15;
        const int along = 6; // size along the edge
        const int across = line + 1 + c.beyond;
        const int w = c.vertical ? across : along;
        const int h = c.vertical ? along : across;
        std::vector<std::int32_t> plane(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[y * w + x] = ((c.vertical ? x : y) > line) ? 60 : 40;
        const std::vector<std::int32_t> reference = plane;
        auto check = [&](bool fast) {
            std::vector<std::int32_t> work = reference;
            Sample sample;
            if (c.luma && fast) luma_pass(work.data(), w, h, 90, &sample);
            if (c.luma && !fast) luma_pass_plain(work.data(), reference.data(), w, h, 90, &sample);
            if (!c.luma && fast) chroma_pass(work.data(), w, h);
            if (!c.luma && !fast) chroma_pass_plain(work.data(), reference.data(), w, h);
            EXPECT_EQ(work != reference, c.filtered)
                << (c.luma ? "luma " : "chroma ") << w << "x" << h << (fast ? " fast" : "");
            if (c.luma) {
                EXPECT_EQ(sample.count, c.filtered ? along - 2 : 0) << w << "x" << h;
            }
        };
        check(false);
        deblock_test::at_every_vector_level([&](VectorLevel) { check(true); });
    }
}

// The fast passes at every vector level against the full computation, position by position:
// every size up to 17x17, odd sizes around the grids (the widest with eight and more grid
// columns a row), blocky planes and plain noise.
TEST(DeblockEdges, FastPassesGiveThePlainResults) {
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 17; ++w)
        for (int h = 1; h <= 17; ++h)
            sizes.emplace_back(w, h);
    for (auto size : {std::pair{33, 20}, {64, 48}, {97, 35}, {130, 19}, {21, 70}, {203, 37}})
        sizes.push_back(size);
    std::uint32_t seed = 1;
    for (const auto& size : sizes) {
        // Plain copies: the lambdas below capture them, and this system's clang (14) cannot
        // capture structured bindings.
        const int w = size.first, h = size.second;
        for (bool blocky : {true, false}) {
            const auto start = deblock_test::random_plane(w, h, seed++, blocky);
            for (int level : {0, 5, 15, 40, 60, 90}) {
                auto plain = start;
                Sample plain_sample;
                const bool sampling = level != 5; // a frame that is no sample frame, level <= 10
                luma_pass_plain(plain.data(), start.data(), w, h, level,
                                sampling ? &plain_sample : nullptr);
                deblock_test::at_every_vector_level([&](VectorLevel) {
                    auto fast = start;
                    Sample fast_sample;
                    luma_pass(fast.data(), w, h, level, sampling ? &fast_sample : nullptr);
                    ASSERT_EQ(plain, fast) << w << "x" << h << " level " << level;
                    ASSERT_EQ(plain_sample.sum, fast_sample.sum);
                    ASSERT_EQ(plain_sample.count, fast_sample.count);
                });
            }
            auto plain = start;
            chroma_pass_plain(plain.data(), start.data(), w, h);
            deblock_test::at_every_vector_level([&](VectorLevel) {
                auto fast = start;
                chroma_pass(fast.data(), w, h);
                ASSERT_EQ(plain, fast) << w << "x" << h << " chroma";
            });
        }
    }
}

TEST(DeblockEdges, LevelFromSample) {
    EXPECT_EQ(level_from_sample({}), 0);
    EXPECT_EQ(level_from_sample({299, 10}), 29);
    EXPECT_EQ(level_from_sample({255LL * 20000000, 20000000}), 255); // beyond 32 bits
}

} // namespace
