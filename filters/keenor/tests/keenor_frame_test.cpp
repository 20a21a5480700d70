// Whole frames through the arithmetic: the fast kernels (at every vector level the processor
// runs) against the plain ones, and bands of rows on several threads against one thread, over runs
// of frames (buffers carry over), for every preset and stage combination, frame sizes from 1x1.
#include "keenor_algorithm.h"
#include "keenor_bands.h"
#include "keenor_presets.h"
#include "keenor_test_planes.h"
#include "keenor_wide.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace {

using keenor::Settings;
using keenor_test::at_every_level;
using keenor_test::Planes;

struct Variant {
    std::string name;
    Settings settings;
};

std::vector<Variant> variants() {
    std::vector<Variant> v;
    for (const keenor::Preset& p : keenor::kPresets)
        v.push_back({p.name, keenor_test::settings_of(p)});
    auto with = [&](int preset, const std::string& name, auto change) {
        Settings s = keenor_test::settings_of(keenor::kPresets[preset]);
        change(s);
        v.push_back({name, s});
    };
    with(0, "map view of luma (base stage skipped)",
         [](Settings& s) { s.more_sharpen = s.tune_areas = true; });
    with(5, "map view of sharpened luma", [](Settings& s) { s.tune_areas = true; });
    with(3, "map measured, no sharpening",
         [](Settings& s) { s.more_sharpen = false, s.tune_areas = true; });
    with(0, "view original", [](Settings& s) { s.view_original = true; });
    with(4, "offset +120", [](Settings& s) { s.offset = 120; });
    with(5, "offset -200", [](Settings& s) { s.offset = -200; });
    with(5, "step 1", [](Settings& s) { s.step = 1; });
    with(1, "step 8 radius 4", [](Settings& s) { s.step = 8, s.radius = 4; });
    with(5, "radius 1", [](Settings& s) { s.radius = 1; });
    with(1, "radius 3, strength 5", [](Settings& s) { s.radius = 3, s.strength = 5; });
    with(5, "radius 4 on sharpened luma", [](Settings& s) { s.radius = 4; });
    // Corrections no control sets, held in an instance all the same: node gains beyond any
    // bound or not a number, which the interpolation's shortcuts must not meet.
    with(0, "correction 1e300", [](Settings& s) { s.correction = 1e300; });
    with(2, "correction not a number",
         [](Settings& s) { s.correction = std::numeric_limits<double>::quiet_NaN(); });
    return v;
}

// Planes (indices into Planes::planes) that hold values only between two steps of one frame:
// every frame that reads them writes them first, so neither the output nor a later frame can
// see what they hold. The fast kernels keep those values in registers or in a few rows of
// their own instead: area_map (when it only steers the sharpening), luma_copy, gain_plane and
// mean_plane.
constexpr int kScratchPlanes[] = {0, 2, 6, 7};

bool is_scratch(int plane) {
    for (int k : kScratchPlanes)
        if (k == plane) return true;
    return false;
}

bool same_bytes(const void* a, const void* b, size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

// Runs `frames` random frames of w x h (rows padded by 12 bytes) through both kernels and
// requires the same output and the same contents of every buffer after each frame, apart from
// the scratch planes the fast kernels do without (see kScratchPlanes).
void expect_fast_matches_plain(const Variant& v, int w, int h, int frames, std::uint32_t seed) {
    keenor::Geometry g;
    ASSERT_TRUE(keenor::make_geometry(w, h, v.settings.step, v.settings.radius, g));
    Planes plain(g), fast(g);
    const std::ptrdiff_t pitch = 4 * w + 12;
    for (int f = 0; f < frames; ++f) {
        auto src = testing_support::random_bytes(static_cast<size_t>(pitch) * h, seed + 97 * f);
        std::vector<std::uint8_t> out_plain(src.size(), 0x55), out_fast(src.size(), 0x55);
        keenor::run_frame(v.settings, g, plain.b, src.data(), pitch, out_plain.data(), pitch,
                          keenor::Kernels::plain);
        keenor::run_frame(v.settings, g, fast.b, src.data(), pitch, out_fast.data(), pitch,
                          keenor::Kernels::fast);
        std::ostringstream text;
        text << v.name << " " << w << "x" << h << " frame " << f;
        const std::string where = text.str();
        ASSERT_EQ(out_plain, out_fast) << where;
        for (int k = 0; k < 8; ++k)
            ASSERT_TRUE(is_scratch(k) || same_bytes(plain.planes[k].data(), fast.planes[k].data(),
                                                    g.plane_size() * 8))
                << where << " plane " << k;
        for (int k = 0; k < 7; ++k)
            ASSERT_TRUE(same_bytes(plain.nodes[k].data(), fast.nodes[k].data(), g.node_count() * 8))
                << where << " node array " << k;
        ASSERT_EQ(plain.low, fast.low) << where;
        ASSERT_EQ(plain.high, fast.high) << where;
        ASSERT_EQ(plain.mean, fast.mean) << where;
        // Row padding of the destination is never written.
        for (int y = 0; y < h; ++y)
            for (std::ptrdiff_t k = 4 * w; k < pitch; ++k)
                ASSERT_EQ(out_fast[y * pitch + k], 0x55) << where;
    }
}

TEST(KeenorFrames, FastKernelsGiveThePlainBytesOverRuns) {
    // 33 and 17 are sizes where both steps 4 and 8 divide the size less one. With step 4, rows
    // of 37 and 121 pixels have an odd number of cells, 64 and 42 an even number, and 39 and 42
    // end in a cell narrower than the step: the wide kernels take whole cells in pairs, and the
    // two-lane forms the rest. Rows of 64 and 44 pixels end in a whole cell, which joins the
    // pairs too: all of 64's 16 cells, 10 of 44's 11.
    const int sizes[][2] = {{37, 23}, {33, 17}, {64, 48}, {121, 9}, {39, 14}, {42, 11}, {44, 13}};
    at_every_level([&] {
        std::uint32_t seed = 1;
        for (const Variant& v : variants())
            for (const auto& size : sizes)
                expect_fast_matches_plain(v, size[0], size[1], 4, seed++);
    });
}

// Every frame size from 1x1 to 9x9 (grids of one or two nodes, margins wider than the frame)
// and sizes where the step divides the size less one, for every variant: nothing outside the
// buffers is touched (the sanitizer build runs this) and both kernels agree.
TEST(KeenorFrames, TinyFramesStayInsideTheirBuffers) {
    at_every_level([&] {
        std::uint32_t seed = 500;
        for (const Variant& v : variants()) {
            for (int w = 1; w <= 9; ++w)
                for (int h = 1; h <= 9; ++h)
                    expect_fast_matches_plain(v, w, h, 3, seed++);
            for (const auto& size :
                 {std::pair{13, 5}, std::pair{17, 9}, std::pair{25, 2}, std::pair{2, 25}})
                expect_fast_matches_plain(v, size.first, size.second, 3, seed++);
            // A grid step far beyond the frame (no control sets one): a 1x1 frame still has a
            // small plane, and the working memory must not grow with the step.
            Variant huge_step = v;
            huge_step.settings.step = 1 << 30;
            expect_fast_matches_plain(huge_step, 1, 1, 2, seed++);
        }
    });
}

// With the base stage skipped, the luma margins keep what the last border extension wrote.
TEST(KeenorFrames, LumaMarginsCarryOverWhenTheBaseStageIsSkipped) {
    keenor::Geometry g;
    ASSERT_TRUE(keenor::make_geometry(9, 7, 4, 2, g));
    Planes p(g);
    Settings s = keenor_test::settings_of(keenor::kPresets[1]);
    auto first = testing_support::random_bytes(9 * 7 * 4, 3);
    std::vector<std::uint8_t> out(first.size());
    keenor::run_frame(s, g, p.b, first.data(), 36, out.data(), 36);
    const double margin = p.b.luma[g.at(-1, 3)];
    EXPECT_EQ(margin, p.b.luma[g.at(2, 3)]); // margin column 1 holds frame column 2

    Settings map_view = s;
    map_view.tune_areas = true;
    auto second = testing_support::random_bytes(9 * 7 * 4, 4);
    keenor::run_frame(map_view, g, p.b, second.data(), 36, out.data(), 36);
    EXPECT_NE(p.b.luma[g.at(2, 3)], margin);  // the new frame is in the plane,
    EXPECT_EQ(p.b.luma[g.at(-1, 3)], margin); // its margins are the old frame's
}

// Buffers an earlier run left behind, cleared by clear_carried_state, give a run exactly the
// bytes of zero-filled buffers: every value besides the carried state is first overwritten with
// random bytes (any value a frame read before writing it would change the output), and the
// earlier run is one whose state reaches the next run (sharpening past the frame on odd sizes,
// border extensions, the map).
TEST(KeenorFrames, ClearedBuffersOfAnEarlierRunGiveAFreshRunsBytes) {
    const int sizes[][2] = {{1, 1}, {3, 2}, {9, 7}, {37, 23}, {42, 11}};
    Settings earlier = keenor_test::settings_of(keenor::kPresets[5]);
    vdf::WorkerPool pool(2);
    ASSERT_TRUE(pool.ok());
    at_every_level([&] {
        std::uint32_t seed = 2000;
        for (const Variant& v : variants()) {
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                keenor::Geometry g;
                ASSERT_TRUE(keenor::make_geometry(w, h, v.settings.step, v.settings.radius, g));
                Settings first = earlier;
                first.step = v.settings.step;
                first.radius = v.settings.radius;
                const std::ptrdiff_t pitch = 4 * w + 4;
                auto frame = [&](std::uint32_t f) {
                    return testing_support::random_bytes(static_cast<size_t>(pitch) * h, f);
                };
                for (int way = 0; way < 3; ++way) {
                    const keenor::Kernels kernels =
                        way == 0 ? keenor::Kernels::plain : keenor::Kernels::fast;
                    auto run = [&](const Settings& s, const keenor::Buffers& b,
                                   const std::vector<std::uint8_t>& src) {
                        std::vector<std::uint8_t> out(src.size(), 0x55);
                        if (way == 2)
                            keenor::run_frame_in_bands(s, g, b, src.data(), pitch, out.data(),
                                                       pitch, &pool);
                        else
                            keenor::run_frame(s, g, b, src.data(), pitch, out.data(), pitch,
                                              kernels);
                        return out;
                    };
                    Planes used(g), fresh(g);
                    for (std::uint32_t f = 0; f < 2; ++f)
                        run(first, used.b, frame(seed + f));
                    std::uint32_t noise = seed + 50;
                    auto poison = [&](auto& values) {
                        auto bytes = testing_support::random_bytes(
                            values.size() * sizeof(values[0]), noise++);
                        std::memcpy(values.data(), bytes.data(), bytes.size());
                    };
                    for (auto& p : used.planes)
                        poison(p);
                    for (auto& n : used.nodes)
                        poison(n);
                    poison(used.low);
                    poison(used.high);
                    poison(used.mean);
                    keenor::clear_carried_state(g, used.b);
                    for (std::uint32_t f = 2; f < 5; ++f) {
                        const auto src = frame(seed + f);
                        ASSERT_TRUE(run(v.settings, used.b, src) == run(v.settings, fresh.b, src))
                            << v.name << " " << w << "x" << h << " frame " << f << ", "
                            << (way == 0   ? "plain"
                                : way == 1 ? "fast"
                                           : "bands");
                    }
                }
                seed += 10;
            }
        }
    });
}

// Runs `frames` random frames of w x h (rows padded by 8 bytes) through run_frame on one thread
// and through the bands on a pool of each thread count, and requires the same output and the
// same contents of the buffers (kept_by_bands) after each frame.
void expect_bands_match_one_thread(const Variant& v, int w, int h, int frames, std::uint32_t seed) {
    keenor::Geometry g;
    ASSERT_TRUE(keenor::make_geometry(w, h, v.settings.step, v.settings.radius, g));
    const std::ptrdiff_t pitch = 4 * w + 8;
    for (int threads : {1, 2, 3, 5}) {
        // One thread: no pool, the plug-in's path on one thread (one band of each step).
        vdf::WorkerPool pool(threads > 1 ? threads : 2);
        ASSERT_TRUE(pool.ok());
        Planes one(g), banded(g);
        for (int f = 0; f < frames; ++f) {
            auto src = testing_support::random_bytes(static_cast<size_t>(pitch) * h, seed + 31 * f);
            std::vector<std::uint8_t> out_one(src.size(), 0x55), out_banded(src.size(), 0x55);
            keenor::run_frame(v.settings, g, one.b, src.data(), pitch, out_one.data(), pitch);
            keenor::run_frame_in_bands(v.settings, g, banded.b, src.data(), pitch,
                                       out_banded.data(), pitch, threads > 1 ? &pool : nullptr);
            std::ostringstream text;
            text << v.name << " " << w << "x" << h << " frame " << f << ", " << threads
                 << " threads";
            ASSERT_TRUE(out_one == out_banded) << text.str();
            ASSERT_TRUE(keenor_test::kept_by_bands(g, one.b) ==
                        keenor_test::kept_by_bands(g, banded.b))
                << text.str();
        }
    }
}

// Sizes with fewer rows (or node rows, or row pairs) than bands, sizes where the step divides
// the size less one, odd heights whose last row pair reaches past the frame, and tall frames
// cut into many bands.
TEST(KeenorBands, SameBytesAndBuffersForAnyNumberOfThreads) {
    const int sizes[][2] = {{1, 1},   {3, 5},   {5, 3},   {2, 25},  {13, 5},  {33, 17},
                            {37, 23}, {19, 61}, {64, 48}, {121, 9}, {39, 14}, {42, 11}};
    at_every_level([&] {
        std::uint32_t seed = 900;
        for (const Variant& v : variants())
            for (const auto& size : sizes)
                expect_bands_match_one_thread(v, size[0], size[1], 3, seed++);
    });
}

} // namespace
