// The deblocking plug-in through our filter host, as the host program drives it.
#include "deblock_color.h"
#include "deblock_frame.h"
#include "deblock_record.h"
#include "deblock_test_frames.h"
#include "filter_instance.h"
#include "host_mode.h"
#include "plugin_module.h"
#include "test_files.h"
#include "thread_runs.h"
#include "restart_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

class DeblockPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("ZuZazaz.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;
};
PluginModule* DeblockPlugin::module_ = nullptr;

// What the filter should do over a run, computed with the plain algorithm on planes of its own:
// the level starts at 20 and is re-estimated on frames 0, 50, 100, ...
class RunModel {
  public:
    RunModel(int w, int h, deblock::Options options)
        : w_(w), h_(h), options_(options), planes_(w, h) {}
    // Filters one frame (BGRA rows `pitch` bytes apart) in place.
    void filter(std::vector<std::uint8_t>& frame, std::ptrdiff_t pitch) {
        const bool sampling = counter_ % 50 == 0;
        deblock::Sample sample;
        std::vector<std::uint8_t> out = frame;
        deblock::filter_frame_plain(planes_.planes(), options_, level_,
                                    sampling ? &sample : nullptr,
                                    {frame.data(), pitch, out.data(), pitch});
        for (int y = 0; y < h_; ++y)
            std::memcpy(&frame[y * pitch], &out[y * pitch], 4u * w_);
        if (sampling) level_ = deblock::level_from_sample(sample);
        ++counter_;
    }
    int level() const { return level_; }

  private:
    int w_, h_;
    deblock::Options options_;
    deblock_test::PlaneSet planes_;
    int counter_ = 0;
    int level_ = 20;
};

TEST_F(DeblockPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Tovra DeBlocking 1.2 Research Version");
    EXPECT_STREQ(d.desc, "Reduces blocking-artifact on the frame");
    EXPECT_STREQ(d.maker, "Tovra");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(DeblockRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 7);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.runProc && d.stringProc && d.startProc && d.endProc && d.fssProc);
    EXPECT_FALSE(d.initProc || d.deinitProc || d.paramProc);
    ASSERT_TRUE(d.script_obj && d.script_obj->func_list);
    EXPECT_STREQ(d.script_obj->func_list[0].name, "Config");
    EXPECT_STREQ(d.script_obj->func_list[0].arg_list, "0iii");
    EXPECT_EQ(d.script_obj->func_list[1].func_ptr, nullptr);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
}

TEST_F(DeblockPlugin, ConfigCallListTextAndScriptLine) {
    FilterInstance instance(*module_);
    DeblockRecord* r = instance.record<DeblockRecord>();
    EXPECT_EQ(instance.list_text(), "");
    EXPECT_EQ(instance.script_line(), "Config(0, 0, 0)");
    EXPECT_EQ(r->defaults_flag, 0);

    struct Case {
        const char* call;
        int u, v, diagonal;
    };
    const Case cases[] = {{"Config(2, 0, -5)", 1, 0, 1}, {"Config(0, -1, 0)", 0, 1, 0},
                          {"Config(0, 0, 9)", 0, 0, 1},  {"Config(-4, 6, 0)", 1, 1, 0},
                          {"Config(1, 1, 1)", 1, 1, 1},  {"Config(0, 0, 0)", 0, 0, 0}};
    for (const Case& c : cases) {
        instance.apply_script(c.call);
        EXPECT_EQ(r->u_deblock, c.u) << c.call;
        EXPECT_EQ(r->v_deblock, c.v) << c.call;
        EXPECT_EQ(r->diagonal, c.diagonal) << c.call;
        EXPECT_EQ(instance.script_line(), "Config(" + std::to_string(c.u) + ", " +
                                              std::to_string(c.v) + ", " +
                                              std::to_string(c.diagonal) + ")");
        EXPECT_EQ(instance.list_text(), "");
    }
    // A script's options count as chosen: the dialog will not replace them with defaults.
    EXPECT_EQ(r->defaults_flag, 1);
    EXPECT_EQ(instance.script_line(8), "Config("); // cut to the host's buffer
}

TEST_F(DeblockPlugin, StartResetsTheRunAndKeepsTheOptions) {
    FilterInstance instance(*module_);
    instance.apply_script("Config(0, 1, 1)");
    DeblockRecord* r = instance.record<DeblockRecord>();
    r->run_counter = 77;
    r->adaptive_level = 3;
    ASSERT_EQ(instance.start(16, 9), 0);
    EXPECT_EQ(instance.separate_buffers(), testing_support::separate_buffers_expected());
    EXPECT_EQ(r->run_counter, 0);
    EXPECT_EQ(r->adaptive_level, 20);
    EXPECT_EQ(r->sample_sum, 0);
    EXPECT_EQ(r->sample_count, 0);
    EXPECT_EQ(r->defaults_flag, 1);
    EXPECT_EQ(r->u_deblock + 2 * r->v_deblock + 4 * r->diagonal, 6);
    for (std::int32_t* p :
         {r->y_plane, r->u_plane, r->v_plane, r->reference_y, r->reference_u, r->reference_v})
        EXPECT_NE(p, nullptr);
    instance.end();
    for (std::int32_t* p :
         {r->y_plane, r->u_plane, r->v_plane, r->reference_y, r->reference_u, r->reference_v})
        EXPECT_EQ(p, nullptr);
}

// Frames 0 and 50 are sample frames; the level found on one applies from the frame after it. A
// sample frame without a single strength sets the level to 0 and the luma pass rests.
TEST_F(DeblockPlugin, SampleFramesSetTheLevelOverARun) {
    const int w = 40, h = 27, pad = 8;
    const std::ptrdiff_t pitch = 4 * w + pad;
    FilterInstance instance(*module_);
    instance.apply_script("Config(0, 0, 0)");
    ASSERT_EQ(instance.start(w, h, pad), 0);
    DeblockRecord* r = instance.record<DeblockRecord>();
    RunModel model(w, h, {false, false, false});
    std::vector<int> levels;
    for (int f = 0; f < 53; ++f) {
        std::vector<std::uint8_t> frame = deblock_test::blocky_frame(w, h, pad, 500 + f);
        if (f == 50) { // one flat colour: no edge has a strength
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::memcpy(&frame[y * pitch + 4 * x], "\x50\x60\x70\x00", 4);
        }
        auto& buffer = instance.source_buffer();
        std::memcpy(buffer.data(), frame.data(), frame.size());
        ASSERT_EQ(instance.run(), 0);
        model.filter(frame, pitch);
        const auto out = testing_support::frame_result(instance);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(&out[y * pitch], &frame[y * pitch], 4u * w)) << "frame " << f;
        EXPECT_EQ(r->adaptive_level, model.level()) << "frame " << f;
        EXPECT_EQ(r->run_counter, f + 1);
        EXPECT_EQ(r->sample_flag, 0);
        EXPECT_EQ(r->sample_sum + r->sample_count, 0);
        levels.push_back(r->adaptive_level);
    }
    EXPECT_EQ(levels[0], levels[49]); // frames 1 ... 49 do not sample
    EXPECT_GT(levels[0], 10);         // blocky frames give the luma pass work
    EXPECT_EQ(levels[50], 0);

    // With the level at 0 a frame only goes through the two conversions.
    std::vector<std::uint8_t> frame = deblock_test::blocky_frame(w, h, pad, 999);
    std::memcpy(instance.source_buffer().data(), frame.data(), frame.size());
    ASSERT_EQ(instance.run(), 0);
    const auto result = testing_support::frame_result(instance);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* px = &frame[y * pitch + 4 * x];
            const deblock::Yuv s = deblock::pixel_to_yuv(px[0], px[1], px[2]);
            std::uint32_t out;
            std::memcpy(&out, &result[y * pitch + 4 * x], 4);
            ASSERT_EQ(out, deblock::yuv_to_pixel(s.y, s.u, s.v)) << x << "," << y;
        }
}

// Every size from 1x1 to 17x17 and a few odd larger ones, all options on, padded rows: the same
// bytes as the plain algorithm, padding untouched (the sanitizer build runs this too).
TEST_F(DeblockPlugin, TinyAndOddFramesMatchThePlainAlgorithm) {
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 17; ++w)
        for (int h = 1; h <= 17; ++h)
            sizes.emplace_back(w, h);
    for (auto size : {std::pair{73, 41}, std::pair{129, 18}, std::pair{18, 131}})
        sizes.push_back(size);
    std::uint32_t seed = 3;
    for (auto [w, h] : sizes) {
        const int pad = (w + h) % 3 * 4;
        const std::ptrdiff_t pitch = 4 * w + pad;
        FilterInstance instance(*module_);
        instance.apply_script((w + h) % 2 ? "Config(1, 1, 1)" : "Config(1, 0, 1)");
        const bool v_on = (w + h) % 2 != 0;
        ASSERT_EQ(instance.start(w, h, pad), 0);
        RunModel model(w, h, {true, v_on, true});
        for (int f = 0; f < 2; ++f) {
            std::vector<std::uint8_t> frame = deblock_test::blocky_frame(w, h, pad, seed++);
            std::memcpy(instance.source_buffer().data(), frame.data(), frame.size());
            ASSERT_EQ(instance.run(), 0);
            model.filter(frame, pitch); // padding bytes are left as they were
            ASSERT_EQ(testing_support::frame_result(instance), frame)
                << w << "x" << h << " frame " << f;
        }
    }
}

TEST_F(DeblockPlugin, FrameOfAnotherSizePassesUnchanged) {
    FilterInstance instance(*module_);
    ASSERT_EQ(instance.start(24, 24), 0);
    const auto frame = deblock_test::blocky_frame(24, 24, 0, 42);
    std::memcpy(instance.source_buffer().data(), frame.data(), frame.size());
    instance.activation().src->w = 25; // not the frame the run started with
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(testing_support::frame_result(instance), frame);
    EXPECT_EQ(instance.record<DeblockRecord>()->run_counter, 0);
}

TEST_F(DeblockPlugin, RefusedAllocationFreesWhatItGotAndReportsIt) {
    FilterInstance instance(*module_);
    // Five planes of 64 x 64 samples fit the limit; the sixth (with its size header) does not.
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "16390");
    int result = instance.start(64, 64);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "1000");
    int first_refused = instance.start(64, 64);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(first_refused, 1);
    EXPECT_FALSE(instance.started());
    const DeblockRecord* r = instance.record<DeblockRecord>();
    for (const std::int32_t* p :
         {r->y_plane, r->u_plane, r->v_plane, r->reference_y, r->reference_u, r->reference_v})
        EXPECT_EQ(p, nullptr); // and the leak checker of the sanitizer build sees nothing lost
    EXPECT_EQ(instance.start(64, 64), 0);
}

// Bands of rows on 1, 2, 3 and 5 threads give the plain algorithm's frames over runs that take
// two sample frames (the level carried from frame to frame included), for each kind of work:
// luma alone, with corners, with one or both chroma planes. Odd sizes, heights off the 8-row
// grid, frames too small to cut and padded rows.
TEST_F(DeblockPlugin, SameBytesForAnyNumberOfThreads) {
    const struct {
        int w, h, pad;
    } sizes[] = {{1, 1, 0}, {7, 9, 4}, {61, 37, 8}, {130, 75, 0}, {203, 150, 12}, {33, 301, 4}};
    const struct {
        const char* call;
        deblock::Options options;
    } settings[] = {{"Config(0, 0, 0)", {false, false, false}},
                    {"Config(1, 1, 1)", {true, true, true}},
                    {"Config(1, 0, 0)", {true, false, false}},
                    {"Config(0, 1, 1)", {false, true, true}}};
    constexpr int kFrames = 52;
    for (const auto& setting : settings) {
        for (const auto& size : sizes) {
            const std::ptrdiff_t pitch = 4 * size.w + size.pad;
            std::vector<std::vector<std::uint8_t>> frames, expected;
            std::vector<int> levels;
            RunModel model(size.w, size.h, setting.options);
            for (int f = 0; f < kFrames; ++f) {
                frames.push_back(deblock_test::blocky_frame(size.w, size.h, size.pad, 40 + f));
                expected.push_back(frames.back());
                model.filter(expected.back(), pitch);
                levels.push_back(model.level());
            }
            for (int threads : {1, 2, 3, 5}) {
                testing_support::set_thread_count(threads);
                FilterInstance instance(*module_);
                instance.apply_script(setting.call);
                ASSERT_EQ(instance.start(size.w, size.h, size.pad), 0);
                for (int f = 0; f < kFrames; ++f) {
                    std::memcpy(instance.source_buffer().data(), frames[f].data(),
                                frames[f].size());
                    ASSERT_EQ(instance.run(), 0);
                    ASSERT_EQ(testing_support::frame_result(instance), expected[f])
                        << setting.call << " " << size.w << "x" << size.h << ", " << threads
                        << " threads, frame " << f;
                    ASSERT_EQ(instance.record<DeblockRecord>()->adaptive_level, levels[f]);
                }
                instance.end();
            }
            testing_support::set_thread_count(0);
        }
    }
}

// Threads start with the run and are joined at its end, however many runs there are.
TEST_F(DeblockPlugin, NoThreadOutlivesItsRun) {
    testing_support::expect_no_thread_outlives_its_run(
        *module_, 10000, 3, 2, [](FilterInstance& i) { i.apply_script("Config(1, 1, 1)"); });
}

// A host that seeks ends and starts the run before each frame that is not the next one: each
// restarted run must give exactly what a new run gives: the planes a restart takes back still hold
// the last run's samples, and the adaptive level starts over.
TEST_F(DeblockPlugin, RestartedRunsGiveFreshRunsBytes) {
    struct Case {
        const char* config;
        int w, h, pad, threads;
    };
    const Case cases[] = {{"Config(1, 1, 1)", 1, 1, 0, 1},
                          {"Config(1, 1, 1)", 19, 11, 3, 2},
                          {"Config(0, 0, 1)", 40, 24, 0, 3},
                          {"Config(1, 0, 0)", 33, 17, 4, 5}};
    for (const Case& c : cases)
        testing_support::expect_restarts_give_fresh_runs(
            *module_, c.w, c.h, c.pad, 3, 3, c.threads,
            [&](FilterInstance& i) { i.apply_script(c.config); });
}

} // namespace
