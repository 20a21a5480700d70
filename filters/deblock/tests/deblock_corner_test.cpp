// The corner pass: the choice of diagonal, the guard groups and corners near the border.
#include "deblock_corner.h"
#include "deblock_test_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Sample {
    int r, c, value; // relative to the corner
};

struct CornerCase {
    const char* name;
    std::vector<Sample> set;      // on a plane of 100s
    std::vector<Sample> expected; // every sample that differs from 100 afterwards
};

// The corner sits at (7, 7) of a 16 x 16 plane.
std::vector<std::int32_t> plane_with(const std::vector<Sample>& set, int w = 16, int h = 16) {
    std::vector<std::int32_t> plane(static_cast<std::size_t>(w) * h, 100);
    for (const Sample& s : set)
        plane[(7 + s.r) * w + 7 + s.c] = s.value;
    return plane;
}

// clang-format off
const CornerCase kCorners[] = {
    {"equal sums smooth down-left, each step seeing the steps before",
     {{-2, -1, 112}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 104}},
     {{-2, -1, 107}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 102}, {-3, 0, 103}, {-1, -2, 103}}},
    {"smaller down-right sum smooths down-right",
     {{-2, -1, 112}, {-2, 2, 112}, {1, -1, 108}},
     {{-2, -1, 112}, {0, -2, 102}, {2, 0, 102}, {1, -1, 105}, {-1, 3, 103}, {-3, 1, 103},
      {-2, 2, 107}}},
    {"a failed guard ends its group, the second group still runs",
     {{-2, -1, 112}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 104}, {1, 0, 120}},
     {{-2, -1, 107}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 104}, {1, 0, 120}, {-3, 0, 103},
      {-1, -2, 103}}},
    {"a line sum of 10 leaves the corner",
     {{-2, -1, 105}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 104}},
     {{-2, -1, 105}, {-2, 2, 112}, {1, -1, 108}, {0, 1, 104}}},
};
// clang-format on

TEST(DeblockCorner, DiagonalsAndGuards) {
    for (const CornerCase& c : kCorners) {
        std::vector<std::int32_t> plane = plane_with(c.set);
        deblock::corner_pass(plane.data(), 16, 16);
        const std::vector<std::int32_t> expected = plane_with(c.expected);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(plane[y * 16 + x], expected[y * 16 + x])
                    << c.name << " at P(" << y - 7 << ", " << x - 7 << ")";
    }
}

// A corner reads four columns to its right and three rows below: planes that leave fewer are
// skipped there. Planes are exactly w x h so the sanitizer build sees any stray access.
TEST(DeblockCorner, CornersNearTheBorder) {
    struct Case {
        int w, h;
        bool smoothed;
    };
    const Case cases[] = {{9, 16, false}, {10, 16, false}, {11, 16, false}, {12, 16, true},
                          {16, 9, false}, {16, 10, false}, {16, 11, true},  {12, 11, true},
                          {8, 8, false},  {7, 20, false},  {1, 1, false}};
    const std::vector<Sample> set = {{-2, -1, 112}, {-2, 2, 112}, {1, -1, 108}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> plane(static_cast<std::size_t>(c.w) * c.h, 100);
        for (const Sample& s : set)
            if (7 + s.r < c.h && 7 + s.c < c.w) plane[(7 + s.r) * c.w + 7 + s.c] = s.value;
        const std::vector<std::int32_t> before = plane;
        deblock::corner_pass(plane.data(), c.w, c.h);
        EXPECT_EQ(plane != before, c.smoothed) << c.w << "x" << c.h;
    }
}

// The walk down a frame takes the corners a row at a time, each group as straight code: the
// same samples as the whole pass, on blocky planes (many corners smoothed, guards failing at
// every step) and plain noise, with sizes that leave 0 ... 4 samples beyond the last corner.
TEST(DeblockCorner, RowsGiveTheWholePass) {
    std::uint32_t seed = 1;
    for (int w : {12, 15, 16, 19, 20, 37, 64})
        for (int h : {11, 12, 16, 19, 20, 43}) {
            for (bool blocky : {true, false}) {
                const std::vector<std::int32_t> start =
                    deblock_test::random_plane(w, h, seed++, blocky);
                std::vector<std::int32_t> whole = start;
                deblock::corner_pass(whole.data(), w, h);
                std::vector<std::int32_t> rows = start;
                for (int y = 7; y < h; y += 8)
                    deblock::corner_row({rows.data(), w}, h, y);
                ASSERT_EQ(rows, whole) << w << "x" << h << (blocky ? " blocky" : " noise");
            }
        }
}

} // namespace
