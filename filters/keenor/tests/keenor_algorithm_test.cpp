// The sharpening arithmetic on small planes and frames, step by step.
#include "keenor_algorithm.h"
#include "keenor_presets.h"
#include "keenor_rows.h"
#include "keenor_test_planes.h"
#include "keenor_wide.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

using keenor::Geometry;
using keenor_test::at_every_level;
using keenor_test::Planes;

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Geometry geometry(int w, int h, int step = 4, int radius = 2) {
    Geometry g;
    EXPECT_TRUE(keenor::make_geometry(w, h, step, radius, g)) << w << "x" << h;
    return g;
}

// One frame of a single colour (bytes blue, green, red, 0).
std::vector<std::uint8_t> flat_frame(int w, int h, int red, int green, int blue) {
    std::vector<std::uint8_t> f(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < f.size(); p += 4) {
        f[p] = static_cast<std::uint8_t>(blue);
        f[p + 1] = static_cast<std::uint8_t>(green);
        f[p + 2] = static_cast<std::uint8_t>(red);
    }
    return f;
}

std::vector<std::uint8_t> run(Planes& p, const keenor::Settings& s,
                              const std::vector<std::uint8_t>& in,
                              keenor::Kernels k = keenor::Kernels::fast) {
    std::vector<std::uint8_t> out(in.size(), 0xee);
    keenor::run_frame(s, p.g, p.b, in.data(), 4 * p.g.w, out.data(), 4 * p.g.w, k);
    return out;
}

TEST(KeenorGeometry, NodesReachTheLastPixel) {
    struct Case {
        int w, h, step, radius, nx, ny, padded_w, padded_h;
    };
    const Case cases[] = {
        {720, 576, 4, 2, 181, 145, 725, 581}, // last node one column beyond the frame
        {721, 577, 4, 2, 181, 145, 725, 581}, // step divides w - 1: last node on the last pixel
        {1920, 1080, 4, 2, 481, 271, 1925, 1085},
        {1, 1, 4, 2, 1, 1, 5, 5},
        {2, 3, 8, 1, 2, 2, 11, 11},
        {9, 5, 4, 3, 3, 2, 15, 11},
        {7, 7, 1, 4, 7, 7, 15, 15},
    };
    for (const Case& c : cases) {
        Geometry g = geometry(c.w, c.h, c.step, c.radius);
        EXPECT_EQ(g.nx, c.nx) << c.w;
        EXPECT_EQ(g.ny, c.ny) << c.h;
        EXPECT_EQ(g.padded_w, c.padded_w) << c.w;
        EXPECT_EQ(g.padded_h, c.padded_h) << c.h;
    }
    Geometry g;
    EXPECT_FALSE(keenor::make_geometry(16, 16, 0, 2, g));
    EXPECT_FALSE(keenor::make_geometry(16, 16, 4, 0, g));
    EXPECT_FALSE(keenor::make_geometry(16, 16, -4, 2, g));
    EXPECT_FALSE(keenor::make_geometry(65536, 65536, 1, 2000000000, g));
    // The largest frame the host hands over (65536 x 8191): its planes of doubles, margins
    // included, hold just over 2^32 bytes, which a 32-bit build cannot address and refuses
    // instead of wrapping; a frame a little lower still fits.
    EXPECT_EQ(keenor::make_geometry(65536, 8191, 1, 1, g), sizeof(std::size_t) == 8);
    EXPECT_TRUE(keenor::make_geometry(65536, 8000, 1, 1, g));
}

// Margins copy frame lines 1..radius before the frame and the lines up to the one before the
// last after it, in order; a frame too narrow for that takes the nearest frame line.
TEST(KeenorBorders, CopiesLinesInOrderWithoutMirroring) {
    Geometry g = geometry(720, 3);
    Planes p(g);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            p.b.luma[g.at(x, y)] = x + 1000.0 * y;
    keenor::extend_borders(g, p.b.luma);
    EXPECT_EQ(p.b.luma[g.at(-2, 0)], 1.0); // outer margin column gets frame column 1
    EXPECT_EQ(p.b.luma[g.at(-1, 0)], 2.0);
    EXPECT_EQ(p.b.luma[g.at(720, 1)], 1716.0);
    EXPECT_EQ(p.b.luma[g.at(721, 1)], 1717.0);
    EXPECT_EQ(p.b.luma[g.at(722, 1)], 1718.0);
    // Rows: h = 3 with step 4 gives ny = 2 and H' = 9, so 4 rows follow the frame; whole padded
    // rows are copied, margins included. Rows 1..2 before, then rows -2..1 clamped to 0..1.
    EXPECT_EQ(p.b.luma[g.at(-2, -2)], 1001.0);
    EXPECT_EQ(p.b.luma[g.at(5, -1)], 2005.0);
    EXPECT_EQ(p.b.luma[g.at(5, 3)], 5.0);
    EXPECT_EQ(p.b.luma[g.at(5, 4)], 5.0);
    EXPECT_EQ(p.b.luma[g.at(722, 5)], 718.0);
    EXPECT_EQ(p.b.luma[g.at(5, 6)], 1005.0);

    Geometry one = geometry(1, 1);
    Planes q(one);
    q.b.luma[one.at(0, 0)] = 42.0;
    keenor::extend_borders(one, q.b.luma);
    for (double v : q.planes[1])
        EXPECT_EQ(v, 42.0);
}

TEST(KeenorNodes, StatisticsFromTheHistogram) {
    struct Case {
        double window[9];
        int mean, low, high;
    };
    const Case cases[] = {
        // mean 20, spread (8 * 100 + 6400) / 9 = 800, s = 28, band 20 -+ 93.3
        {{10, 10, 10, 10, 10, 10, 10, 10, 100}, 20, 0, 113},
        // mean 49 / 9 = 5.44: deviations truncate to 0 and 1, s = 0
        {{5, 5, 5, 5, 5, 5, 5, 7, 7.9}, 5, 5, 5},
        // bins are the low 8 bits of the truncated value, and a flat window has s = 0
        {{200.9, 200.2, 200, 200, 200, 200, 200, 200, 200}, 200, 200, 200},
        // bins 0, 255 and 127: mean 127.4, deviations -127, 127 and 0, s = 119, band beyond 0..255
        {{0, 255, 0, 255, 0, 255, 0, 255, 127.5}, 127, 0, 255},
    };
    for (auto kernels : {keenor::Kernels::plain, keenor::Kernels::fast}) {
        for (const Case& c : cases) {
            Geometry g = geometry(1, 1, 4, 1); // one node, a 3 x 3 window
            Planes p(g);
            std::memcpy(p.b.luma, c.window, sizeof(c.window));
            keenor::node_statistics(g, p.b, kernels);
            EXPECT_EQ(p.b.node_mean[0], c.mean) << c.window[0];
            EXPECT_EQ(p.b.node_low[0], c.low) << c.window[0];
            EXPECT_EQ(p.b.node_high[0], c.high) << c.window[0];
        }
    }
}

TEST(KeenorNodes, GainAndCutBack) {
    struct Case {
        int mean, low, high;
        double correction;
        int offset;
        double gain, low_end, high_end;
    };
    const double g100 = 1 + 15.0 / 115; // correction 2, d = 100
    const Case cases[] = {
        {150, 100, 200, 2.0, 0, g100, 93, 206},                // no cut-back
        {150, 50, 165, 5.0, 0, 1.0, 50, 165},                  // d >= 115: gain exactly 1
        {128, 128, 128, 1.5, 0, 1.5, 128, 128},                // flat: the correction
        {200, 150, 250, 2.0, 0, 55.0 / 50, 143, 256},          // B > 255: band cut to reach 255
        {40, 0, 80, 2.0, 0, 1.0, -12, 92},                     // A < 0: cut to reach 0
        {120, 20, 240, 2.0, 0, 1.0, 20, 240},                  // A and B tests, neither fires
        {200, 170, 230, 10.0, 0, 1 + 9 * 55.0 / 115, 40, 359}, // band wider than 224: kept
        {100, 100, 100, 2.0, 200, 2.0, 300, 300},              // edge on the mean: no division
        {100, 100, 100, 2.0, -150, 2.0, -50, -50},
        {100, 90, 110, 2.0, 200, -45.0 / 10, 281, 318}, // the cut-back can turn the gain over
    };
    for (const Case& c : cases) {
        keenor::NodeGain n = keenor::node_gain(c.mean, c.low, c.high, c.correction, c.offset);
        EXPECT_DOUBLE_EQ(n.gain, c.gain) << c.mean << " " << c.low << " " << c.high;
        EXPECT_EQ(n.low_end, c.low_end) << c.mean << " " << c.low << " " << c.high;
        EXPECT_EQ(n.high_end, c.high_end) << c.mean << " " << c.low << " " << c.high;
    }
}

// The fast node gains (at every vector level the processor runs) give node_gain's bits for
// every node: every mean with band edges on it, next to it, further off and at the ends of
// the range, then random node bytes in any order; corrections and offsets that make every
// cut-back fire; node rows that start and end anywhere in a vector.
TEST(KeenorNodes, FastGainsMatchNodeGain) {
    Planes p(geometry(385, 401)); // 97 x 101 nodes
    const std::size_t count = p.g.node_count();
    const auto noise = testing_support::random_bytes(3 * count, 77);
    std::size_t n = 0;
    for (int m = 0; m < 256; ++m)
        for (int low : {m, m - 1, m - 5, m - 30, 0, int{noise[n]}})
            for (int high : {m, m + 1, m + 7, m + 57, 255, int{noise[n + 1]}}) {
                p.mean[n] = static_cast<std::uint8_t>(m);
                p.low[n] = static_cast<std::uint8_t>(std::max(low, 0));
                p.high[n] = static_cast<std::uint8_t>(std::min(high, 255));
                ++n;
            }
    for (; n < count; ++n)
        p.mean[n] = noise[3 * n], p.low[n] = noise[3 * n + 1], p.high[n] = noise[3 * n + 2];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double corrections[] = {0.0, 1.0, 1.5, 2.0, 5.0, -3.0, 1e300, nan};
    const keenor::Rows parts[] = {keenor::node_rows(p.g), {1, 1}, {2, 7}, {100, 1}};
    for (double correction : corrections)
        for (int offset : {0, 120, -200, 255, -255}) {
            at_every_level([&] {
                for (const keenor::Rows& rows : parts) {
                    std::fill(p.nodes[5].begin(), p.nodes[5].end(), -1.0);
                    std::fill(p.nodes[6].begin(), p.nodes[6].end(), -1.0);
                    keenor::node_gains(p.g, p.b, correction, offset, keenor::Kernels::fast, rows);
                    for (n = 0; n < count; ++n) {
                        const int i = static_cast<int>(n) / p.g.nx;
                        if (i < rows.first || i >= rows.end()) { // not to be written
                            ASSERT_EQ(p.b.gain_field[n], -1.0) << "node " << n;
                            ASSERT_EQ(p.b.mean_field[n], -1.0) << "node " << n;
                            continue;
                        }
                        const double g =
                            keenor::node_gain(p.mean[n], p.low[n], p.high[n], correction, offset)
                                .gain;
                        ASSERT_TRUE(same_bits(p.b.gain_field[n], g))
                            << "node " << n << " correction " << correction << " offset " << offset
                            << ": " << p.b.gain_field[n] << " != " << g;
                        ASSERT_EQ(p.b.mean_field[n], p.mean[n]) << "node " << n;
                    }
                }
            });
        }
}

TEST(KeenorNodes, SmoothingAndSlopes) {
    Geometry g = geometry(13, 9); // 4 x 3 nodes
    ASSERT_EQ(g.nx, 4);
    ASSERT_EQ(g.ny, 3);
    Planes p(g);
    const double gains[12] = {1, 1, 1, 1, //
                              1, 3, 1, 9, //
                              1, 1, 1, 1};
    std::memcpy(p.b.gain_field, gains, sizeof(gains));
    keenor::smooth_gains(g, p.b);
    // (1, 1): neighbours sum to 8, mean 1 < 3; (1, 2): neighbours 1*5 + 3 + 9 + 1 = 18 -> 2.25,
    // own 1 is smaller. Row ends copy their neighbours, rows 0 and 2 copy row 1.
    const double smooth_row[4] = {1, 1, 1, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(p.b.smooth_gain[i * 4 + j], smooth_row[j]);

    const double means[12] = {0, 10, 20, 30, //
                              5, 15, 40, 35, //
                              9, 20, 45, 40};
    std::memcpy(p.b.mean_field, means, sizeof(means));
    const double graded[12] = {0, 0, 0, 0, 1, 2, 5, 3, 0, 0, 0, 0};
    std::memcpy(p.b.smooth_gain, graded, sizeof(graded));
    keenor::node_slopes(g, p.b);
    EXPECT_DOUBLE_EQ(p.b.d_mean_x[5], (40 - 5) / 9.0); // rising: (right - left) / (2 step + 1)
    EXPECT_EQ(p.b.d_mean_x[6], 0.0);                   // 40 is a peak between 15 and 35
    EXPECT_DOUBLE_EQ(p.b.d_mean_y[5], (20 - 10) / 9.0);
    EXPECT_DOUBLE_EQ(p.b.d_mean_y[6], (45 - 20) / 9.0);
    EXPECT_DOUBLE_EQ(p.b.d_gain_x[5], (5 - 1) / 9.0);
    EXPECT_EQ(p.b.d_gain_x[6], 0.0);
    EXPECT_EQ(p.b.d_gain_y[5], 0.0); // 2 above and below 0: a peak along the column
    for (int n : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) {
        EXPECT_EQ(p.b.d_mean_x[n], 0.0) << n; // the outer ring is never written
        EXPECT_EQ(p.b.d_gain_y[n], 0.0) << n;
    }

    // Fewer than three nodes down: nothing to smooth, the gains are taken as they are.
    Geometry flat = geometry(13, 3);
    Planes q(flat);
    for (size_t n = 0; n < flat.node_count(); ++n)
        q.b.gain_field[n] = 1.0 + n;
    keenor::smooth_gains(flat, q.b);
    EXPECT_EQ(q.nodes[2], q.nodes[6]);
}

// The patches pass through the node values: every pixel on a node gets exactly its node's gain
// and mean; a plane from equal nodes is that value everywhere; the last line on a node line
// (step divides w - 1) gets the curve between that line's nodes. The planes are the plain
// kernels' (the fast ones keep only the sharpened luma, held to the plain bytes elsewhere).
TEST(KeenorInterpolation, PatchesMeetTheNodes) {
    {
        const keenor::Kernels kernels = keenor::Kernels::plain;
        Geometry g = geometry(17, 11); // nx = 5 (divides), ny = 4 (does not)
        Planes p(g);
        auto noise = testing_support::random_bytes(g.node_count() * 2, 3);
        for (size_t n = 0; n < g.node_count(); ++n) {
            p.b.smooth_gain[n] = 0.5 + noise[n] / 64.0;
            p.b.mean_field[n] = noise[g.node_count() + n];
        }
        keenor::node_slopes(g, p.b);
        keenor::interpolate_and_apply(g, p.b, 0, kernels);
        for (int i = 0; i < g.ny; ++i) {
            for (int j = 0; j < g.nx; ++j) {
                const int x = j * g.step, y = i * g.step;
                if (x >= g.w || y >= g.h) continue;
                const size_t n = static_cast<size_t>(i) * g.nx + j;
                if (x == g.w - 1) { // the far node line of the last cell: within rounding
                    EXPECT_NEAR(p.b.gain_plane[g.at(x, y)], p.b.smooth_gain[n], 1e-12);
                    EXPECT_NEAR(p.b.mean_plane[g.at(x, y)], p.b.mean_field[n], 1e-10);
                } else {
                    EXPECT_EQ(p.b.gain_plane[g.at(x, y)], p.b.smooth_gain[n]) << i << "," << j;
                    EXPECT_EQ(p.b.mean_plane[g.at(x, y)], p.b.mean_field[n]) << i << "," << j;
                }
            }
        }
    }
    // Equal nodes and zero slopes: exactly that gain on every pixel.
    Geometry g = geometry(10, 7);
    Planes p(g);
    for (size_t n = 0; n < g.node_count(); ++n)
        p.b.smooth_gain[n] = 1.0;
    keenor::interpolate_and_apply(g, p.b, 0, keenor::Kernels::plain);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            ASSERT_EQ(p.b.gain_plane[g.at(x, y)], 1.0);
}

TEST(KeenorColour, OriginalViewComesBackThroughBothConversions) {
    struct Case {
        int red, green, blue, out_red, out_green, out_blue;
    };
    const Case cases[] = {{0, 255, 0, 0, 254, 0}, {10, 20, 30, 10, 19, 30}};
    keenor::Settings s;
    s.view_original = true;
    for (const Case& c : cases) {
        Planes p(geometry(3, 2));
        auto out = run(p, s, flat_frame(3, 2, c.red, c.green, c.blue));
        EXPECT_EQ(out, flat_frame(3, 2, c.out_red, c.out_green, c.out_blue)) << c.red;
    }
    for (int v = 0; v < 256; ++v) {
        Planes p(geometry(2, 1));
        auto in = flat_frame(2, 1, v, v, v);
        for (auto k : {keenor::Kernels::plain, keenor::Kernels::fast})
            EXPECT_EQ(run(p, s, in, k), in) << v;
    }
}

// The output formed from the source (colour differences worked out again) at every vector level
// the processor runs, against the plain conversions that store the colour differences first:
// widths around the four- and two-pixel steps, luma far outside 0..255 and beyond 32 bits,
// infinite and not a number, and the source as the destination. Rows 3 on hold luma the single
// precision form settles alone (random values in 0..255), the source's own luma, whose channels
// come back within rounding of the source bytes, right at a truncation edge, which it must
// hand to the double form, and that luma moved by a few parts in a million.
TEST(KeenorColour, OutputFromTheSourceAtEveryLevel) {
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          -1e300,
                          0.0,
                          255.0,
                          254.99999999,
                          1e-300,
                          1e300,
                          3e9,
                          -0.99,
                          -3e9,
                          256.0,
                          40000.5};
    std::uint32_t seed = 300;
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 37, 67}) {
        const int h = 6;
        const std::ptrdiff_t pitch = 4 * w + 8;
        Planes p(geometry(w, h));
        const auto src = testing_support::random_bytes(static_cast<size_t>(pitch) * h, seed++);
        const auto luma = testing_support::random_bytes(static_cast<size_t>(w) * h, seed++);
        keenor::convert_colours(p.g, src.data(), pitch, p.b, keenor::Kernels::plain, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int n = y * w + x;
                const double own = p.b.luma[p.g.at(x, y)], random = luma[static_cast<size_t>(n)];
                const double values[] = {random + 0.37, own, own + (random - 127.5) * 3e-8};
                p.b.sharp_luma[p.g.at(x, y)] = y >= 3       ? values[y - 3]
                                               : n % 5 == 4 ? odd[n / 5 % std::size(odd)]
                                                            : random * 1.3 - 20.0 + 0.37;
            }
        std::vector<std::uint8_t> expected(src.size(), 0x55);
        keenor::output_conversion(p.g, p.b, expected.data(), pitch, keenor::Kernels::plain);
        for (bool avx2 : {false, true}) {
            if (keenor::wide::use_avx2(avx2) != avx2) continue; // not on this processor
            std::vector<std::uint8_t> out(src.size(), 0x55);
            const double* sharp = p.b.sharp_luma + p.g.at(0, 0);
            keenor::output_from_source(p.g, sharp, p.g.padded_w, src.data(), pitch, out.data(),
                                       pitch, keenor::frame_rows(p.g));
            EXPECT_EQ(out, expected) << "width " << w << (avx2 ? ", AVX2" : ", SSE2");
            std::vector<std::uint8_t> in_place(src);
            keenor::output_from_source(p.g, sharp, p.g.padded_w, in_place.data(), pitch,
                                       in_place.data(), pitch, keenor::frame_rows(p.g));
            for (int y = 0; y < h; ++y)
                for (int k = 0; k < 4 * w; ++k)
                    ASSERT_EQ(in_place[y * pitch + k], expected[y * pitch + k])
                        << "in place, width " << w << (avx2 ? ", AVX2" : ", SSE2");
        }
        keenor::wide::use_avx2(true);
    }
}

// On a flat frame every node has s = 0 and the gain `correction`, so luma Y becomes
// trunc(Y) + (Y - trunc(Y)) * correction.
TEST(KeenorBaseStage, FlatFramesKeepTheirLumaApartFromTheFraction) {
    keenor::Settings s = keenor_test::settings_of(keenor::kPresets[0]);
    Planes p(geometry(9, 6));
    auto in = flat_frame(9, 6, 10, 20, 30);
    EXPECT_EQ(run(p, s, in), in);
    EXPECT_DOUBLE_EQ(p.b.sharp_luma[p.g.at(4, 3)], 18.225);
    EXPECT_EQ(run(p, s, in, keenor::Kernels::plain), in);
    EXPECT_EQ(p.b.gain_plane[p.g.at(5, 2)], 1.5);
    for (int v : {0, 77, 255}) {
        auto gray = flat_frame(9, 6, v, v, v);
        EXPECT_EQ(run(p, s, gray), gray) << v;
    }
    // Correction 1: every node gain 1, every gain slope 0, gain_plane 1 everywhere.
    s.correction = 1.0;
    run(p, s, testing_support::random_bytes(9 * 6 * 4, 11), keenor::Kernels::plain);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(p.b.gain_plane[p.g.at(x, y)], 1.0);
    for (double d : p.nodes[0])
        EXPECT_EQ(d, 0.0);
    for (double d : p.nodes[1])
        EXPECT_EQ(d, 0.0);
}

TEST(KeenorAreas, BlockValues) {
    struct Case {
        std::int64_t energy;
        int strength, threshold;
        double value;
    };
    const Case cases[] = {
        {0, 10, 50000, 15.0},      {25000, 10, 50000, 12.5},  {50000, 10, 50000, 10.0},
        {100000, 10, 50000, 15.0}, {150000, 10, 50000, 15.0}, {75000, 10, 50000, 12.5},
        {0, 6, 100000, 15.0},      {100000, 6, 100000, 6.0},  {0, 10, 0, 15.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(keenor::block_map_value(c.energy, c.strength, c.threshold), c.value)
            << c.energy;
}

// One 4 x 4 window (radius 1, a 1 x 1 frame gives a 3 x 3 plane: use a 3 x 3 frame, 5 x 5
// plane, one block at (0, 0)).
TEST(KeenorAreas, WindowEnergyAndTheBlockCentre) {
    struct Case {
        double window[16];
        int threshold;
        double value;
    };
    const Case cases[] = {
        // mean 50, E = 16 * 2500 = 40000: (10000 / 50000) * 5 + 10
        {{0, 100, 0, 100, 100, 0, 100, 0, 0, 100, 0, 100, 100, 0, 100, 0}, 50000, 11.0},
        // sum -15: the shift gives mu = -1 (not 0), so E = 1 and the value is St
        {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0.5}, 1, 10.0},
        // a deviation of 938, beyond the table, squared directly: E = 15 * 62^2 + 938^2
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}, 500000, 14.37504},
        {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7.75}, 50000, 15.0}, // flat
    };
    for (const Case& c : cases) {
        Geometry g = geometry(3, 3, 4, 1);
        ASSERT_EQ(g.padded_w, 7);
        Planes p(g);
        for (int k = 0; k < 16; ++k)
            p.b.luma[(k / 4) * g.padded_w + k % 4] = c.window[k];
        for (auto kernels : {keenor::Kernels::plain, keenor::Kernels::fast}) {
            keenor::measure_areas(g, p.b, p.b.luma, 10, c.threshold, kernels);
            for (int at : {1, 2}) {
                EXPECT_DOUBLE_EQ(p.b.area_map[1 * g.padded_w + at], c.value) << c.window[0];
                EXPECT_DOUBLE_EQ(p.b.area_map[2 * g.padded_w + at], c.value) << c.window[0];
            }
        }
    }
}

TEST(KeenorAreas, PixelSharpening) {
    struct Case {
        double e, centre, around, expected;
    };
    const Case cases[] = {
        {5, 100, 90, 140}, {14, 100, 90, 104},   {5, 200, 50, 255}, // 1000 - 200 = 800 -> 255
        {5, 10, 20, 0},    {14.5, 100, 90, 100},                    // 14.5 and up: untouched
        {0, 100, 90, 100},                                          // never mapped: untouched
    };
    for (const Case& c : cases) {
        Geometry g = geometry(2, 2, 4, 1);
        Planes p(g);
        for (double& v : p.planes[3])
            v = c.around;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                p.b.sharp_luma[g.at(x, y)] = (x == 0 && y == 0) ? c.centre : c.around;
        p.b.area_map[g.at(0, 0)] = c.e;
        keenor::sharpen_pixels(g, p.b);
        EXPECT_DOUBLE_EQ(p.b.sharp_luma[g.at(0, 0)], c.expected) << c.e << " " << c.centre;
        EXPECT_EQ(p.b.luma_copy[g.at(0, 0)], c.centre); // the copy keeps the values read
    }
}

// Sharpened luma over the whole range the fast measurement takes, with the extremes that give
// the largest block energies, fractions, and rows that leave the range: both kernels must give
// the same map and the same sharpened plane after it (the fast kernels keep the unsharpened
// rows in a ring of their own instead of luma_copy). First over 0..300, the luma of gentle
// corrections, then over -2048..2047, the overshoot of strong ones, with thresholds that leave
// most blocks of each between 4 and 14.5 (their pixels are sharpened). At every vector level.
TEST(KeenorAreas, FastMeasurementAndSharpeningMatchPlainOverTheWholeRange) {
    struct Range {
        double low, high;
        int threshold; // the last threshold measured, and the one the sharpening uses
    };
    const Range ranges[] = {{0.0, 300.0, 400000}, {-2048.0, 2047.0, 100000000}};
    const int sizes[][3] = {{37, 23, 2}, {33, 17, 1}, {8, 8, 2},  {1, 1, 1},
                            {2, 3, 1},   {29, 19, 3}, {30, 20, 4}};
    at_every_level([&] {
        for (const Range& range : ranges) {
            for (const auto& size : sizes) {
                Geometry g = geometry(size[0], size[1], 4, size[2]);
                Planes plain(g), fast(g);
                auto noise = testing_support::random_bytes(g.plane_size() * 2, 29 + size[0]);
                for (std::size_t n = 0; n < g.plane_size(); ++n) {
                    const int pick = noise[2 * n] % 8;
                    double v = pick == 0   ? range.low
                               : pick == 1 ? range.high
                                           : range.low + noise[2 * n + 1] *
                                                             (range.high - range.low) / 255.0;
                    // Every seventh plane row leaves the range somewhere, by a fraction or far
                    // enough that keeping it within the range would change the energies (the plain
                    // rule then measures).
                    if (n % (7 * static_cast<std::size_t>(g.padded_w)) == 3) {
                        const double outside[] = {range.low - 0.5, range.low - 777.5,
                                                  range.high + 0.25, range.high + 999.25};
                        v = outside[pick / 2];
                    }
                    plain.b.sharp_luma[n] = fast.b.sharp_luma[n] = v;
                }
                for (int threshold : {0, 50000, range.threshold}) {
                    keenor::measure_areas(g, plain.b, plain.b.sharp_luma, 6, threshold,
                                          keenor::Kernels::plain);
                    keenor::measure_areas(g, fast.b, fast.b.sharp_luma, 6, threshold,
                                          keenor::Kernels::fast);
                    ASSERT_EQ(0, std::memcmp(plain.b.area_map, fast.b.area_map, g.plane_size() * 8))
                        << size[0] << "x" << size[1] << " threshold " << threshold;
                }
                // The fast kernels measure (on the plane they sharpen) and sharpen in one pass.
                keenor::sharpen_pixels(g, plain.b);
                keenor::measure_and_sharpen(g, fast.b, fast.b.sharp_luma, 6, range.threshold);
                EXPECT_EQ(0, std::memcmp(plain.b.sharp_luma, fast.b.sharp_luma, g.plane_size() * 8))
                    << size[0] << "x" << size[1];
                if (size[0] >= 8) { // the tiny planes may have no block to sharpen
                    EXPECT_NE(
                        0, std::memcmp(plain.b.sharp_luma, plain.b.luma_copy, g.plane_size() * 8))
                        << size[0] << "x" << size[1] << ": no pixel was sharpened";
                }
            }
        }
    });
}

TEST(KeenorAreas, MapView) {
    struct Case {
        double e;
        int gray;
    };
    const Case cases[] = {{10, 80}, {5, 160}, {14.5, 0}, {15, 0}, {12.5, 40}, {0, 0}};
    for (const Case& c : cases) {
        Geometry g = geometry(1, 1);
        Planes p(g);
        p.b.area_map[g.at(0, 0)] = c.e;
        std::uint8_t out[4] = {1, 2, 3, 4};
        keenor::show_area_map(g, p.b, out, 4);
        EXPECT_EQ(out[0], c.gray) << c.e;
        EXPECT_EQ(out[1], c.gray);
        EXPECT_EQ(out[2], c.gray);
        EXPECT_EQ(out[3], 0);
    }
}

} // namespace
