// The noise generators on their own: the generator, the tables, the colour coefficients and
// the stain subdivision, with small hand-checked cases.
#include "granulo_pixels.h"
#include "granulo_random.h"
#include "granulo_stains.h"
#include "granulo_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace granulo;

TEST(GranuloRandom, SequenceFromOneAndSkipAhead) {
    Random random;
    const int first[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : first)
        EXPECT_EQ(random.draw(), expected);

    for (std::uint64_t steps : {0ull, 1ull, 2ull, 11ull, 12ull, 13ull, 1000ull, 65537ull}) {
        Random walked{12345u}, jumped{12345u};
        for (std::uint64_t k = 0; k < steps; ++k)
            walked.draw();
        jumped.skip(steps);
        EXPECT_EQ(jumped.state, walked.state) << steps << " steps";
    }
    // The sequence repeats after 2^32 draws.
    Random around{777u};
    around.skip(std::uint64_t{1} << 32);
    EXPECT_EQ(around.state, 777u);
}

struct ColourCase {
    double y, u, v;
    std::int32_t blue, green, red;
};

TEST(GranuloColour, CoefficientsTruncateTowardsZero) {
    const double nan = std::nan("");
    const ColourCase cases[] = {
        {0.5, 0.5, 0.5, 1, 0, 1}, // the constant of a zero variance: 1.016, 0.012, 1.07
        {0, 1, 1, 2, 0, 1},       // green -0.976 truncates up to 0
        {10, -3, 4, 3, 8, 14},    // 3.904, 8.861, 14.56
        {-1, 0, 0, -1, -1, -1},
        {-2.5, 0, -1, -2, -1, -3},               // green -1.919, red -3.64
        {1e12, 0, 0, 1 << 30, 1 << 30, 1 << 30}, // cut at 2^30: a byte saturates either way
        {-1e12, 0, 0, -(1 << 30), -(1 << 30), -(1 << 30)},
        {nan, 0, 0, 0, 0, 0},
    };
    for (const ColourCase& c : cases) {
        Offsets o = colour_offsets(c.y, c.u, c.v);
        EXPECT_EQ(o.blue, c.blue) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(o.green, c.green) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(o.red, c.red) << c.y << " " << c.u << " " << c.v;
    }
}

struct Tables {
    std::vector<double> y = std::vector<double>(kTableSize), u = y, v = y;
};

TEST(GranuloTables, WhiteTakesDrawsInOrderAndCoversTheRange) {
    Tables t;
    Random random;
    build_white_tables(random, {20, 20, 20}, t.y.data(), t.u.data(), t.v.data());
    // Draws 41, 18467, 6334: 41 % 40 - 20, 18467 % 40 - 20, 6334 % 40 - 20.
    EXPECT_EQ(t.y[0], -19);
    EXPECT_EQ(t.u[0], 7);
    EXPECT_EQ(t.v[0], -6);
    Random after;
    after.skip(3 * kTableSize);
    EXPECT_EQ(random.state, after.state);

    Random small;
    build_white_tables(small, {1, 1, 1}, t.y.data(), t.u.data(), t.v.data());
    std::set<double> seen(t.y.begin(), t.y.end());
    seen.insert(t.u.begin(), t.u.end());
    seen.insert(t.v.begin(), t.v.end());
    EXPECT_EQ(seen, (std::set<double>{-1.0, 0.0}));
}

TEST(GranuloTables, WhiteAmountsOfZeroOrBelowGiveZeroAndKeepTheDrawOrder) {
    Tables full, mixed;
    Random a, b;
    build_white_tables(a, {20, 20, 20}, full.y.data(), full.u.data(), full.v.data());
    build_white_tables(b, {0, 20, -5}, mixed.y.data(), mixed.u.data(), mixed.v.data());
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(mixed.u, full.u);
    for (int i = 0; i < kTableSize; ++i) {
        ASSERT_EQ(mixed.y[i], 0);
        ASSERT_EQ(mixed.v[i], 0);
    }
    // The largest amount: 2 A does not overflow, every value stays within -A .. A - 1.
    Random c;
    build_white_tables(c, {INT32_MAX, INT32_MAX, 1}, mixed.y.data(), mixed.u.data(),
                       mixed.v.data());
    for (int i = 0; i < kTableSize; ++i) {
        ASSERT_GE(mixed.y[i], -2147483647.0);
        ASSERT_LE(mixed.y[i], -2147483647.0 + 32767);
    }
}

TEST(GranuloTables, NormalValuesFollowTheFormula) {
    Tables t;
    Random random;
    build_normal_tables(random, {20, 10, 10}, t.y.data(), t.u.data(), t.v.data());
    // The first twenty draws from a fresh generator sum to 288107.
    EXPECT_EQ(t.y[0], -3.682569420444195);
    Random after;
    after.skip(60 * kTableSize);
    EXPECT_EQ(random.state, after.state);
    // Close to normal: mean 0.5, variance the amount.
    double mean = 0, square = 0;
    for (double value : t.y)
        mean += value;
    mean /= kTableSize;
    for (double value : t.y)
        square += (value - mean) * (value - mean);
    EXPECT_NEAR(mean, 0.5, 0.3);
    EXPECT_NEAR(square / kTableSize, 20, 2.5);

    // No variance (0, or a negative amount counted as 0): the constant 0.5, draws still made.
    Random flat;
    build_normal_tables(flat, {0, -7, INT32_MIN}, t.y.data(), t.u.data(), t.v.data());
    EXPECT_EQ(flat.state, after.state);
    for (const std::vector<double>* table : {&t.y, &t.u, &t.v})
        for (double value : *table)
            ASSERT_EQ(value, 0.5);
}

// Runs the documented subdivision on a line given by its node values (spacing S apart).
std::vector<std::int32_t> subdivided(const std::vector<std::int32_t>& nodes, int spacing) {
    std::vector<std::int32_t> line((nodes.size() - 1) * spacing + 1, 0);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        line[k * spacing] = nodes[k];
    subdivide_line(line.data(), 1, static_cast<int>(line.size()), spacing);
    return line;
}

TEST(GranuloSubdivision, WorkedExamples) {
    EXPECT_EQ(subdivided({0, 8, 16, 24}, 2)[3], 12);
    EXPECT_EQ(subdivided({0, -1, -1, 0}, 2)[3], -2); // -10 >> 3 rounds down
    // Spacing 3: an odd gap, the value stands in both entries between the nodes.
    const auto odd = subdivided({0, 30, 60, 90}, 3);
    EXPECT_EQ(odd[4], 45);
    EXPECT_EQ(odd[5], 45);
    EXPECT_EQ(odd[3], 30);
    EXPECT_EQ(odd[6], 60);
    // Gaps not between two inner nodes stay unfilled.
    EXPECT_EQ(odd[1], 0);
    EXPECT_EQ(odd[8], 0);
}

TEST(GranuloSubdivision, EqualNodesStayEqualOverTheUsedPart) {
    for (int spacing : {2, 3, 5, 8, 9, 16, 17}) {
        const auto line = subdivided(std::vector<std::int32_t>(12, -37), spacing);
        const int n = static_cast<int>(line.size());
        for (int p = 2 * spacing; p <= n - 2 * spacing - 1; ++p)
            ASSERT_EQ(line[p], -37) << "spacing " << spacing << " position " << p;
    }
}

// The entries a frame uses (from 2 S to n - 2 S - 1, the last row the horizontal pass reads)
// never depend on what the unfilled entries hold.
TEST(GranuloSubdivision, UsedEntriesIgnoreUnfilledOnes) {
    for (int spacing = 2; spacing <= 40; ++spacing) {
        for (int q : {0, 1, 4}) {
            const int n = (q + 5) * spacing + 1;
            std::vector<std::int32_t> zero(n, 0), junk(n);
            Random values{static_cast<std::uint32_t>(spacing * 7 + q)};
            for (int p = 0; p < n; ++p)
                junk[p] = values.draw() - 16384;
            for (int p = 0; p < n; p += spacing)
                zero[p] = junk[p];
            subdivide_line(zero.data(), 1, n, spacing);
            subdivide_line(junk.data(), 1, n, spacing);
            for (int p = 2 * spacing; p <= n - 2 * spacing - 1; ++p)
                ASSERT_EQ(zero[p], junk[p]) << "spacing " << spacing << " n " << n << " at " << p;
        }
    }
}

// Extreme node values of alternating sign over many levels stay within 32 bits (the sanitizer
// build checks every sum).
TEST(GranuloSubdivision, LargestNodeValuesDoNotOverflow) {
    const std::int32_t big = 1 << 21;
    for (int spacing : {2, 3, 255, 4096}) {
        std::vector<std::int32_t> nodes;
        for (int k = 0; k < 9; ++k)
            nodes.push_back((k / 2) % 2 ? big : -big);
        const auto line = subdivided(nodes, spacing);
        for (std::int32_t value : line)
            ASSERT_LE(std::abs(value), 8 * big);
    }
}

struct SizeCase {
    int w, h, spacing, plane_w, plane_h;
};

TEST(GranuloStains, PlaneSizesAndSpacing) {
    const SizeCase cases[] = {
        {720, 576, 9, 757, 613},     {1, 1, 9, 46, 46}, {9, 10, 9, 46, 55},
        {1920, 1080, 9, 1963, 1117}, {5, 3, 1, 10, 8},  {1, 1, 4096, 20481, 20481},
    };
    for (const SizeCase& c : cases) {
        PlaneSize size = stain_plane_size(c.w, c.h, c.spacing);
        EXPECT_EQ(size.w, c.plane_w) << c.w << "x" << c.h << " S=" << c.spacing;
        EXPECT_EQ(size.h, c.plane_h) << c.w << "x" << c.h << " S=" << c.spacing;
    }
    const int sizes[][2] = {{9, 9},        {2, 2},       {1, 1},       {0, 0},
                            {-5, 0},       {4096, 4096}, {4097, 4096}, {INT32_MAX, 4096},
                            {INT32_MIN, 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(stain_spacing(s[0]), s[1]) << s[0];
}

std::vector<std::uint8_t> gradient_frame(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return pixels;
}

// 720 x 576 with spacing 9: 85 x 69 nodes, three draws each.
TEST(GranuloStains, DrawsThreeValuesPerNode) {
    Tables t;
    Random setup;
    build_normal_tables(setup, {20, 10, 10}, t.y.data(), t.u.data(), t.v.data());
    const KindTables tables{t.y.data(), t.u.data(), t.v.data()};
    auto pixels = gradient_frame(720, 576);
    Random plain{99u}, fast{99u}, expected{99u};
    add_stains_plain({pixels.data(), 720, 576, 720 * 4}, tables, 9, plain);
    add_stains({pixels.data(), 720, 576, 720 * 4}, tables, 9, fast);
    expected.skip(3 * 85 * 69);
    EXPECT_EQ(plain.state, expected.state);
    EXPECT_EQ(fast.state, expected.state);
}

// Stain tables of zero variance: every node is (1, 0, 1), so is every subdivided entry, and
// every pixel gets blue + 1 and red + 1 (clamped), green and the fourth byte unchanged.
TEST(GranuloStains, ConstantNodesGiveAConstantOffset) {
    Tables t;
    Random setup;
    build_normal_tables(setup, {0, 0, 0}, t.y.data(), t.u.data(), t.v.data());
    const KindTables tables{t.y.data(), t.u.data(), t.v.data()};
    for (int spacing : {1, 2, 9, 13}) {
        for (bool fast : {false, true}) {
            const int w = 23, h = 7;
            auto pixels = gradient_frame(w, h);
            const auto before = pixels;
            Random random;
            Frame frame{pixels.data(), w, h, w * 4};
            if (fast)
                ASSERT_TRUE(add_stains(frame, tables, spacing, random));
            else
                add_stains_plain(frame, tables, spacing, random);
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                ASSERT_EQ(pixels[i], before[i] == 255 ? 255 : before[i] + 1);
                ASSERT_EQ(pixels[i + 1], before[i + 1]);
                ASSERT_EQ(pixels[i + 2], before[i + 2] == 255 ? 255 : before[i + 2] + 1);
                ASSERT_EQ(pixels[i + 3], before[i + 3]);
            }
        }
    }
}

// Offsets that push a byte past either end leave 0 or 255; the fourth byte never changes.
TEST(GranuloPixels, SumsAreClampedAndTheFourthByteKept) {
    Tables up, down;
    for (int i = 0; i < kTableSize; ++i) {
        up.y[i] = 300, up.u[i] = 0, up.v[i] = 0;
        down.y[i] = -300, down.u[i] = 0, down.v[i] = 0;
    }
    const KindTables up_tables{up.y.data(), up.u.data(), up.v.data()};
    const KindTables down_tables{down.y.data(), down.u.data(), down.v.data()};
    std::vector<std::uint8_t> pixels = {10, 250, 128, 77, 0, 255, 1, 200};
    Random random;
    add_pixel_noise_plain({pixels.data(), 2, 1, 8}, up_tables, random);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{255, 255, 255, 77, 255, 255, 255, 200}));
    ASSERT_TRUE(add_pixel_noise({pixels.data(), 2, 1, 8}, &down_tables, nullptr, random));
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 0, 77, 0, 0, 0, 200}));
}

} // namespace
