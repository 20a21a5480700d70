// The smart sharpening plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_mode.h"
#include "keenor_algorithm.h"
#include "keenor_presets.h"
#include "keenor_record.h"
#include "keenor_test_planes.h"
#include "plugin_module.h"
#include "test_files.h"
#include "thread_runs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

// The plug-in module is loaded once for the whole suite. Each test builds its own FilterInstance
// over it, so records are never shared between tests.
class KeenorPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("Keenor.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;
};
// Null outside the suite; TearDownTestSuite deletes the module and resets this pointer.
PluginModule* KeenorPlugin::module_ = nullptr;

// Frames as the host hands them over, BGRA top row first.
std::vector<std::uint8_t> flat(int w, int h, int red, int green, int blue) {
    std::vector<std::uint8_t> f(static_cast<size_t>(w) * h * 4);
    for (size_t p = 0; p < f.size(); p += 4) {
        f[p] = static_cast<std::uint8_t>(blue);
        f[p + 1] = static_cast<std::uint8_t>(green);
        f[p + 2] = static_cast<std::uint8_t>(red);
        // A non-zero fourth byte, so the plug-in's writing of 0 there shows in the output.
        f[p + 3] = 0x77;
    }
    return f;
}

// Every double buffer the record holds, so a test can require all of them allocated after a start,
// or all null after an end or a refused start. The node arrays and the square table are checked on
// their own.
std::vector<double*> buffers(KeenorRecord* r) {
    return {r->area_map,   r->d_gain_x,   r->d_gain_y,   r->smooth_gain, r->d_mean_x,
            r->d_mean_y,   r->mean_field, r->gain_field, r->luma,        r->luma_copy,
            r->sharp_luma, r->chroma_u,   r->chroma_v,   r->gain_plane,  r->mean_plane};
}

TEST_F(KeenorPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Tovra Smart Sharpen ver 1.1 Export");
    EXPECT_STREQ(d.desc, "Tovra Smart Sharpen");
    EXPECT_STREQ(d.maker, "Tovra");
    // The instance data is exactly a KeenorRecord, so the tests' field reads match the plug-in's
    // layout.
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(KeenorRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionLongSize);
    EXPECT_EQ(module_->version(), 8);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.initProc && d.runProc && d.startProc && d.endProc);
    // Only init, run, start and end are set, plus the config dialog on Windows. Every other hook
    // is null.
    EXPECT_FALSE(d.deinitProc || d.paramProc || d.stringProc || d.script_obj || d.fssProc);
    EXPECT_FALSE(d.stringProc2 || d.serializeProc || d.deserializeProc || d.copyProc);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
}

TEST_F(KeenorPlugin, NewInstanceStartsWithTheFirstPreset) {
    FilterInstance instance(*module_);
    EXPECT_EQ(instance.init_result(), 0);
    const KeenorRecord* r = instance.record<KeenorRecord>();
    EXPECT_EQ(r->preset, 0);
    EXPECT_EQ(r->view_original, 0);
    EXPECT_EQ(r->controls_locked, 1);
    EXPECT_EQ(r->correction, 1.5);
    EXPECT_EQ(r->offset, 0);
    EXPECT_EQ(r->step, 4);
    EXPECT_EQ(r->radius, 2);
    EXPECT_EQ(r->more_sharpen, 0);
    EXPECT_EQ(r->tune_areas, 0);
    EXPECT_EQ(r->independent_usage, 1);
    EXPECT_EQ(r->strength, 10);
    EXPECT_EQ(r->pixel_threshold, 50000);
    // Buffers exist only after a start; a new instance has none.
    EXPECT_EQ(r->luma, nullptr);
    EXPECT_FALSE(instance.list_text().has_value());
    EXPECT_FALSE(instance.script_line().has_value());
}

TEST_F(KeenorPlugin, WorkedExamplesThroughTheHost) {
    FilterInstance instance(*module_);
    KeenorRecord* r = instance.record<KeenorRecord>();
    // A 720x3 frame with rows padded by 8 bytes, at the default step 4: 720 / 4 = 180 cells give
    // 181 node columns.
    ASSERT_EQ(instance.start(720, 3, 8), 0);
    EXPECT_EQ(r->nx, 181);
    EXPECT_EQ(r->ny, 2);
    // 725 = 2 leading margin columns + 720 + 3 trailing ones, as the luma checks at the end of
    // this test bear out.
    EXPECT_EQ(r->padded_w, 725);
    EXPECT_EQ(r->padded_h, 9);
    ASSERT_NE(r->square_middle, nullptr);
    // The table is entered 300 places in, so signed differences from -300 to 300 index it directly
    // and give their squares.
    EXPECT_EQ(r->square_middle, r->square_table + 300);
    for (int d : {-300, -17, 0, 1, 300})
        EXPECT_EQ(r->square_middle[d], d * d);
    struct Case {
        bool view_original;
        int red, green, blue, out_red, out_green, out_blue;
    };
    // With the original view, red and blue pass through and green comes back one lower (255 to
    // 254, 20 to 19, but 200 stays 200). Without it, these flat frames come back unchanged.
    const Case cases[] = {
        {true, 0, 255, 0, 0, 254, 0},         {true, 10, 20, 30, 10, 19, 30},
        {true, 200, 200, 200, 200, 200, 200}, {false, 10, 20, 30, 10, 20, 30},
        {false, 90, 90, 90, 90, 90, 90},
    };
    for (const Case& c : cases) {
        r->view_original = c.view_original;
        auto in = flat(720, 3, c.red, c.green, c.blue);
        instance.load_source(in.data());
        ASSERT_EQ(instance.run(), 0);
        auto expected = flat(720, 3, c.out_red, c.out_green, c.out_blue);
        for (size_t p = 3; p < expected.size(); p += 4)
            expected[p] = 0; // the fourth byte is 0
        EXPECT_EQ(instance.read_destination(), expected)
            << c.red << "," << c.green << "," << c.blue;
    }
    // Trailing margin columns hold frame columns 716..718 of luma.
    auto ramp = flat(720, 3, 0, 0, 0);
    // Green equals the column number, so every column's luma differs and a margin can only match
    // the one column it copies.
    for (int x = 0; x < 720; ++x)
        for (int y = 0; y < 3; ++y)
            ramp[(static_cast<size_t>(y) * 720 + x) * 4 + 1] = static_cast<std::uint8_t>(x);
    r->view_original = 0;
    instance.load_source(ramp.data());
    ASSERT_EQ(instance.run(), 0);
    // Two margin rows of padded_w values and two margin columns come before frame pixel (0, 0).
    const double* row = r->luma + 2 * r->padded_w + 2; // frame row 0, column 0
    // Margin column 720 holds column 716, 721 holds 717 and 722 holds 718.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(row[720 + c], row[716 + c]) << c;
}

// Each preset (and the map view) over runs of frames, with padded rows, against the plain
// arithmetic on buffers of its own.
TEST_F(KeenorPlugin, EveryPresetGivesThePlainArithmeticsBytes) {
    // Every preset, "Mad" with the area map, and preset 2 seen as the original.
    std::vector<std::pair<keenor::Preset, bool>> runs;
    for (const keenor::Preset& p : keenor::kPresets)
        runs.push_back({p, false});
    keenor::Preset map_view = keenor::kPresets[5];
    map_view.tune_areas = 1;
    runs.push_back({map_view, false});
    runs.push_back({keenor::kPresets[2], true});
    // The third number is the row padding handed to start.
    const int sizes[][3] = {{45, 29, 8}, {33, 17, 0}, {3, 2, 4}};
    std::uint32_t seed = 40;
    for (const auto& [preset, view_original] : runs) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            FilterInstance instance(*module_);
            KeenorRecord* r = instance.record<KeenorRecord>();
            keenor_set_values(r, preset);
            r->view_original = view_original;
            ASSERT_EQ(instance.start(w, h, size[2]), 0);
            EXPECT_EQ(instance.separate_buffers(), testing_support::separate_buffers_expected());
            keenor::Geometry g;
            ASSERT_TRUE(keenor::make_geometry(w, h, preset.step, preset.radius, g));
            // Reference buffers live across the four frames, like the instance's own, because
            // state carries from frame to frame.
            keenor_test::Planes reference(g);
            keenor::Settings s = keenor_test::settings_of(preset);
            s.view_original = view_original;
            for (int f = 0; f < 4; ++f) {
                auto in = testing_support::random_bytes(static_cast<size_t>(w) * h * 4, seed++);
                instance.load_source(in.data());
                // The plain arithmetic reads the same buffer in memory order, padding included.
                const auto source = instance.source_buffer();
                const std::ptrdiff_t pitch = instance.src().pitch;
                // Expected starts as a copy of the source, so any byte the plain run leaves
                // unwritten keeps the source's value in the comparison.
                std::vector<std::uint8_t> expected(source);
                keenor::run_frame(s, g, reference.b, source.data(), pitch, expected.data(), pitch,
                                  keenor::Kernels::plain);
                ASSERT_EQ(instance.run(), 0);
                ASSERT_EQ(testing_support::frame_result(instance), expected)
                    << preset.name << " " << w << "x" << h << " frame " << f;
            }
            // End releases every buffer, the node arrays and the square table, and nulls their
            // pointers.
            instance.end();
            for (double* b : buffers(r))
                EXPECT_EQ(b, nullptr);
            EXPECT_EQ(r->node_low, nullptr);
            EXPECT_EQ(r->square_middle, nullptr);
        }
    }
}

// Only presets 1 and 5, with 4 bytes of row padding. Every run must return 0, and each size gets
// its own seeds.
TEST_F(KeenorPlugin, TinyFramesRunInsideTheirBuffers) {
    for (int preset : {1, 5}) {
        for (int w = 1; w <= 9; ++w) {
            for (int h = 1; h <= 9; ++h) {
                FilterInstance instance(*module_);
                keenor_set_values(instance.record<KeenorRecord>(), keenor::kPresets[preset]);
                ASSERT_EQ(instance.start(w, h, 4), 0) << w << "x" << h;
                for (std::uint32_t f = 0; f < 2; ++f) {
                    auto in = testing_support::random_bytes(static_cast<size_t>(w) * h * 4,
                                                            f + 7 * w + h);
                    instance.load_source(in.data());
                    ASSERT_EQ(instance.run(), 0) << w << "x" << h;
                }
            }
        }
    }
}

TEST_F(KeenorPlugin, StartRefusesWhatItCannotRun) {
    FilterInstance instance(*module_);
    KeenorRecord* r = instance.record<KeenorRecord>();
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "100000");
    // One plane alone is 205 * 105 = 21525 doubles, 172200 bytes.
    int result = instance.start(200, 100); // a plane is 205 x 105 doubles
    // Cleared at once, so the limit touches only that one start.
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(instance.started());
    // A failed start leaves no buffer behind, not even the node arrays.
    for (double* b : buffers(r))
        EXPECT_EQ(b, nullptr);
    EXPECT_EQ(r->node_low, nullptr);
    EXPECT_EQ(r->node_high, nullptr);
    EXPECT_EQ(r->node_mean, nullptr);

    r->step = 0; // no control sets this; a record written by other means cannot run
    EXPECT_EQ(instance.start(16, 16), 1);
    r->step = 4;
    // Neither refusal leaves state that stops the next start.
    EXPECT_EQ(instance.start(200, 100), 0); // and a later run starts normally
    for (double* b : buffers(r))
        EXPECT_NE(b, nullptr);
}

// A run restarted (endProc, then startProc on the same instance, as hosts do around a seek)
// gives the bytes of a fresh run on zero-filled buffers, whatever the run before it left in
// the buffers: the margins the additional sharpening writes on odd sizes, the border extension
// a run without the base stage then reads, the map measured on either luma.
TEST_F(KeenorPlugin, ARestartedRunGivesAFreshRunsBytes) {
    // Pairs of presets before and after the restart, chosen so that state from the first run could
    // reach the second: the map measured on plain luma, the map without the base stage, and "Mad"
    // after each.
    keenor::Preset map_of_luma = keenor::kPresets[0], areas_only = keenor::kPresets[2];
    map_of_luma.more_sharpen = map_of_luma.tune_areas = 1;
    areas_only.tune_areas = 1;
    const keenor::Preset& mad = keenor::kPresets[5];
    const std::pair<keenor::Preset, keenor::Preset> runs[] = {
        {mad, mad}, {keenor::kPresets[0], map_of_luma}, {mad, areas_only}, {map_of_luma, mad}};
    const int sizes[][3] = {{45, 29, 8}, {33, 17, 0}, {3, 2, 4}};
    std::uint32_t seed = 700;
    // One thread, then two, set before each start.
    for (int threads : {1, 2}) {
        testing_support::set_thread_count(threads);
        for (const auto& [before, after] : runs) {
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                FilterInstance instance(*module_);
                KeenorRecord* r = instance.record<KeenorRecord>();
                keenor_set_values(r, before);
                ASSERT_EQ(instance.start(w, h, size[2]), 0);
                for (int f = 0; f < 3; ++f) {
                    instance.load_source(
                        testing_support::random_bytes(static_cast<size_t>(w) * h * 4, seed++)
                            .data());
                    ASSERT_EQ(instance.run(), 0);
                }
                const FilterDefinition& d = instance.definition();
                // endProc and startProc called directly on the same activation, as a host does
                // around a seek, instead of building a new instance.
                EXPECT_EQ(d.endProc(&instance.activation(), nullptr), 0);
                keenor_set_values(r, after);
                ASSERT_EQ(d.startProc(&instance.activation(), nullptr), 0);
                keenor::Geometry g;
                ASSERT_TRUE(keenor::make_geometry(w, h, after.step, after.radius, g));
                // Zero-filled reference buffers stand for a run that has never been started.
                keenor_test::Planes fresh(g);
                for (int f = 0; f < 3; ++f) {
                    auto in = testing_support::random_bytes(static_cast<size_t>(w) * h * 4, seed++);
                    instance.load_source(in.data());
                    const auto source = instance.source_buffer();
                    const std::ptrdiff_t pitch = instance.src().pitch;
                    std::vector<std::uint8_t> expected(source);
                    keenor::run_frame(keenor_test::settings_of(after), g, fresh.b, source.data(),
                                      pitch, expected.data(), pitch, keenor::Kernels::plain);
                    ASSERT_EQ(instance.run(), 0);
                    ASSERT_EQ(testing_support::frame_result(instance), expected)
                        << before.name << " then " << after.name
                        << (after.tune_areas ? " (map)" : "") << ", " << w << "x" << h << " frame "
                        << f << ", " << threads << " threads";
                }
            }
        }
    }
    // Back to the default thread count for the tests that follow.
    testing_support::set_thread_count(0);
}

// The frames of a run with `threads` threads (TOOLKIT_THREADS), padding included, each followed
// by what the record's buffers hold after it (keenor_test::kept_by_bands): the state carried to
// the next frame.
std::vector<std::vector<std::uint8_t>> run_frames(const PluginModule& module,
                                                  const keenor::Preset& preset, bool view_original,
                                                  int w, int h, int pad, int threads) {
    // Set before start, because the threads start with the run.
    testing_support::set_thread_count(threads);
    std::vector<std::vector<std::uint8_t>> out;
    FilterInstance instance(module);
    KeenorRecord* r = instance.record<KeenorRecord>();
    keenor_set_values(r, preset);
    r->view_original = view_original;
    EXPECT_EQ(instance.start(w, h, pad), 0);
    keenor::Geometry g;
    EXPECT_TRUE(keenor::make_geometry(w, h, preset.step, preset.radius, g));
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        // Seeds 60, 61 and 62 for every call, so each thread count sees the same frames.
        instance.load_source(
            testing_support::random_bytes(4 * static_cast<size_t>(w) * h, 60 + frame).data());
        EXPECT_EQ(instance.run(), 0);
        std::vector<std::uint8_t> result = testing_support::frame_result(instance);
        const std::vector<std::uint8_t> kept = keenor_test::kept_by_bands(g, keenor_buffers(r));
        // Output and carried state in one vector, so a single == compares both.
        result.insert(result.end(), kept.begin(), kept.end());
        out.push_back(std::move(result));
    }
    instance.end();
    // Leaves the default thread count for the next caller.
    testing_support::set_thread_count(0);
    return out;
}

// Bands of rows on 2, 3 and 5 threads give the bytes and the state of the single-threaded
// run, for every preset (the base stage, the additional sharpening measured on either luma),
// the area map with and without its view and the original view, on tiny and odd sizes, sizes
// where the grid step divides the size less one, and padded rows.
TEST_F(KeenorPlugin, SameBytesForAnyNumberOfThreads) {
    std::vector<std::pair<keenor::Preset, bool>> runs;
    for (const keenor::Preset& p : keenor::kPresets)
        runs.push_back({p, false});
    keenor::Preset map_view = keenor::kPresets[5], areas_only = keenor::kPresets[2];
    map_view.tune_areas = 1;
    areas_only.tune_areas = 1;
    runs.push_back({map_view, false});
    runs.push_back({areas_only, false});
    runs.push_back({keenor::kPresets[1], true});
    const struct {
        int w, h, pad;
    } sizes[] = {{1, 1, 0}, {3, 5, 4}, {33, 17, 0}, {45, 29, 8}, {203, 61, 12}};
    for (const auto& [preset, view_original] : runs) {
        for (const auto& size : sizes) {
            // The one-thread run is the reference for 2, 3 and 5 threads.
            const auto single =
                run_frames(*module_, preset, view_original, size.w, size.h, size.pad, 1);
            for (int threads : {2, 3, 5})
                ASSERT_TRUE(run_frames(*module_, preset, view_original, size.w, size.h, size.pad,
                                       threads) == single)
                    << preset.name << (view_original ? " (original)" : "") << " "
                    << (preset.tune_areas ? "areas " : "") << size.w << "x" << size.h << ", "
                    << threads << " threads";
        }
    }
}

// Threads start with the run and are joined at its end, however many runs there are.
TEST_F(KeenorPlugin, NoThreadOutlivesItsRun) {
    // The setup callback is empty, so each run keeps the instance's new settings.
    testing_support::expect_no_thread_outlives_its_run(*module_, 10000, 3, 2,
                                                       [](FilterInstance&) {});
}

} // namespace
