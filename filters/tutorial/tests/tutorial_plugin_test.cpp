// The auto-adjust plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_error.h"
#include "host_mode.h"
#include "plugin_module.h"
#include "test_files.h"
#include "thread_runs.h"
#include "restart_runs.h"
#include "tutorial_algorithm.h"
#include "tutorial_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

// The plug-in module is loaded once for the whole suite and shared. Each test builds its own
// FilterInstance, so no flags or tables carry over between tests.
class TutorialPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("tutorial.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;
};
PluginModule* TutorialPlugin::module_ = nullptr;

// Exactly one filter is registered. Its run, param, string, start, end and fss callbacks and its
// script object are all set, while init, deinit and config stay null. The script's first function
// takes the arguments described by "0ii".
TEST_F(TutorialPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Lumvia Filter");
    EXPECT_STREQ(d.desc, "Automatically adjusts the static picture");
    EXPECT_STREQ(d.maker, "Dusker");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(TutorialRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 7);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.runProc && d.paramProc && d.stringProc && d.startProc && d.endProc && d.fssProc &&
                d.script_obj);
    EXPECT_FALSE(d.initProc || d.deinitProc || d.configProc);
    ASSERT_TRUE(d.script_obj->func_list);
    EXPECT_STREQ(d.script_obj->func_list[0].name, "Config");
    EXPECT_STREQ(d.script_obj->func_list[0].arg_list, "0ii");
}

// Any non-zero argument sets its flag, including 5, -3 and INT_MIN, and the written-back line
// shows the flag as 0 or 1. The list text is picked by expand + 2 × third. A buffer of 7 bytes
// holds only "Config" and its terminator. A call with one argument is expected to raise HostError.
TEST_F(TutorialPlugin, ScriptCallSetsTheFlagsAndIsWrittenBack) {
    const struct {
        const char* call;
        int expand, third;
        const char* list_text;
        const char* line;
    } cases[] = {
        {"Config(0, 0)", 0, 0, " (normal)", "Config(0, 0)"},
        {"Config(1, 0)", 1, 0, " (expand)", "Config(1, 0)"},
        {"Config(5, 0)", 1, 0, " (expand)", "Config(1, 0)"},
        {"Config(0, -3)", 0, 1, " (third)", "Config(0, 1)"},
        {"Config(-2147483648, 2147483647)", 1, 1, " (expand+third)", "Config(1, 1)"},
    };
    for (const auto& c : cases) {
        FilterInstance instance(*module_);
        EXPECT_EQ(instance.list_text(), " (normal)") << "a new instance";
        instance.apply_script(c.call);
        const TutorialRecord* r = instance.record<TutorialRecord>();
        EXPECT_EQ(r->expand, c.expand) << c.call;
        EXPECT_EQ(r->third, c.third) << c.call;
        EXPECT_EQ(instance.list_text(), c.list_text) << c.call;
        EXPECT_EQ(instance.script_line(), c.line) << c.call;
        EXPECT_EQ(instance.script_line(7), "Config") << "cut to the buffer it is given";
    }
    FilterInstance instance(*module_);
    EXPECT_THROW(instance.apply_script("Config(1)"), fh::HostError);
}

// paramProc: with `expand` twice the width; the pitch is 4·w rounded up to 8 bytes; the
// height stays; source and destination are separate buffers.
TEST_F(TutorialPlugin, OutputFrameLayout) {
    // The pitch is (4w + 7) & ~7. For w = 3, 12 bytes round up to 16; with expand, 6 pixels make
    // 24 bytes, which is already a multiple of 8; for w = 1921, 7684 bytes round up to 7688.
    const struct {
        int w, h;
        bool expand;
        int out_w, out_pitch;
    } cases[] = {{1, 1, false, 1, 8},          {1, 1, true, 2, 8},          {2, 3, false, 2, 8},
                 {3, 2, false, 3, 16},         {3, 2, true, 6, 24},         {5, 7, true, 10, 40},
                 {1920, 2, false, 1920, 7680}, {1921, 1, false, 1921, 7688}};
    for (const auto& c : cases) {
        FilterInstance instance(*module_);
        if (c.expand) instance.apply_script("Config(1, 0)");
        ASSERT_EQ(instance.start(c.w, c.h, 4), 0);
        EXPECT_TRUE(instance.separate_buffers());
        EXPECT_EQ(instance.dst().w, c.out_w) << c.w << "x" << c.h;
        EXPECT_EQ(instance.dst().h, c.h);
        EXPECT_EQ(instance.dst().pitch, c.out_pitch) << c.w << "x" << c.h;
    }
}

// The tables are filled by start and are independent of the frame. For halves, upper is ((i + 256)
// / 2) × 256 and lower is i / 2, so i = 255 gives 255 × 256 and 127. For thirds, upper is ((i +
// 512) / 3) × 256 and lower is i / 3, so i = 2 gives 171 × 256 and i = 255 gives 85.
TEST_F(TutorialPlugin, StartFillsTheTwoTablesAndEndFreesThem) {
    for (bool third : {false, true}) {
        FilterInstance instance(*module_);
        instance.apply_script(third ? "Config(0, 1)" : "Config(0, 0)");
        ASSERT_EQ(instance.start(4, 4), 0);
        const TutorialRecord* r = instance.record<TutorialRecord>();
        ASSERT_NE(r->upper_table, nullptr);
        EXPECT_EQ(r->lower_table, r->upper_table + 256) << "one block of 512 integers";
        const struct {
            int i, upper, lower;
        } halves[] = {{0, 128 * 256, 0}, {1, 128 * 256, 0}, {255, 255 * 256, 127}},
          thirds[] = {{0, 170 * 256, 0}, {2, 171 * 256, 0}, {255, 255 * 256, 85}};
        for (const auto& e : third ? thirds : halves) {
            EXPECT_EQ(r->upper_table[e.i], e.upper) << "third " << third << " i " << e.i;
            EXPECT_EQ(r->lower_table[e.i], e.lower) << "third " << third << " i " << e.i;
        }
        instance.end();
        // `r` still points into the instance's record, so the pointers can be checked after end.
        EXPECT_EQ(r->upper_table, nullptr);
        EXPECT_EQ(r->lower_table, nullptr);
    }
}

// The two tables are 512 int32 values, which is 2048 bytes, so a limit of 2047 refuses them. The
// limit is cleared before the checks so that a failing expectation cannot leave it set. Once the
// limit is cleared, a second start succeeds.
TEST_F(TutorialPlugin, RefusedAllocationIsReportedByStart) {
    FilterInstance instance(*module_);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "2047"); // the tables need 2048
    int result = instance.start(8, 8);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(instance.started());
    EXPECT_EQ(instance.record<TutorialRecord>()->upper_table, nullptr);
    EXPECT_EQ(instance.start(8, 8), 0);
}

// The picture for every flag: the adjusted source on the left; with `expand` the source as it
// came on the right. Every small size, with row padding in the source.
TEST_F(TutorialPlugin, OutputForEveryFlagAndSmallSize) {
    // The seed rises with every frame, so each frame's bytes differ, yet the run repeats exactly.
    std::uint32_t seed = 70;
    for (const char* call : {"Config(0, 0)", "Config(1, 0)", "Config(0, 1)", "Config(1, 1)"}) {
        for (int w = 1; w <= 9; ++w) {
            for (int h = 1; h <= 9; ++h) {
                FilterInstance instance(*module_);
                instance.apply_script(call);
                const bool expand = instance.record<TutorialRecord>()->expand;
                const bool third = instance.record<TutorialRecord>()->third;
                // The row padding is (w × h) % 3 × 4, which is 0, 4 or 8 bytes.
                ASSERT_EQ(instance.start(w, h, (w * h) % 3 * 4), 0);
                for (int frame = 0; frame < 2; ++frame) {
                    auto pixels =
                        testing_support::random_bytes(4 * static_cast<size_t>(w) * h, seed++);
                    // A step of 3 over 4-byte pixels rotates through all four lanes, narrowing
                    // some bytes of each into 60 to 91. This gives the cuts something to stretch.
                    for (size_t i = 0; i < pixels.size(); i += 3)
                        pixels[i] = static_cast<std::uint8_t>(pixels[i] / 8 + 60);
                    instance.load_source(pixels.data());
                    ASSERT_EQ(instance.run(), 0);
                    tutorial::Histograms histograms;
                    // The expected picture comes from the plain reference forms on the packed
                    // source (pitch 4w). The plug-in's result, from the fast and threaded paths,
                    // must match it byte for byte.
                    tutorial::count_histograms(pixels.data(), 4 * w, w, h, histograms);
                    tutorial::LaneTables tables;
                    tutorial::build_tables(histograms, static_cast<std::uint64_t>(w) * h, third,
                                           tables);
                    const int out_w = expand ? 2 * w : w;
                    std::vector<std::uint8_t> expected(4 * static_cast<size_t>(out_w) * h);
                    tutorial::map_frame_plain(expected.data(), 4 * out_w, pixels.data(), 4 * w, w,
                                              h, tables);
                    // With expand, each source row is copied to start at pixel w of the output
                    // row.
                    for (int y = 0; expand && y < h; ++y)
                        std::memcpy(&expected[4 * static_cast<size_t>(out_w * y + w)],
                                    &pixels[4 * static_cast<size_t>(w * y)],
                                    4 * static_cast<size_t>(w));
                    ASSERT_EQ(instance.read_destination(), expected)
                        << call << " " << w << "x" << h;
                }
            }
        }
    }
}

TEST_F(TutorialPlugin, WorkedExampleWithTheSourceBeside) {
    // Blue holds 10 for pixels 0 and 1, 30 for pixels 2 and 3, and 20 for the other 96; every
    // other byte is 77. With the cut at 1, low_cut gives 11 and high_cut gives 29, a span of 18.
    // Then 10 clamps to 0, 30 clamps to 255, and 20 gives 9 × 255 / 18 = 127.5, plus 0.5, which is
    // 128.
    std::vector<std::uint8_t> pixels(400, 77);
    for (int i = 0; i < 100; ++i)
        pixels[4 * i] = i < 2 ? 10 : (i < 4 ? 30 : 20);
    FilterInstance instance(*module_);
    instance.apply_script("Config(1, 0)");
    ASSERT_EQ(instance.start(10, 10), 0);
    instance.load_source(pixels.data());
    ASSERT_EQ(instance.run(), 0);
    auto out = instance.read_destination();
    ASSERT_EQ(out.size(), 800u);
    EXPECT_EQ(out[0], 0);    // blue 10
    EXPECT_EQ(out[8], 255);  // blue 30
    EXPECT_EQ(out[16], 128); // blue 20
    // The green lane is all 77, so low is 78, high is 76 and the span is -2, which maps 77 to 128.
    EXPECT_EQ(out[1], 128);  // a flat lane
    // For w = 20 with expand, the output row is 80 bytes, and its bytes 40 to 79 are the copy of
    // the source row.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 40, out.begin() + 80),
              std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 40))
        << "the right half of the top row is the source's top row";
}

// The frames of a run with `threads` threads (TOOLKIT_THREADS), padding included.
std::vector<std::vector<std::uint8_t>> run_frames(const PluginModule& module, const char* call,
                                                  int w, int h, int pad, int threads) {
    // Three frames are run with seeds 90, 91 and 92. The blue lane is narrowed into 100 to 115,
    // and each frame's result is collected. The thread count is set back to 0 afterwards so that
    // later runs are not affected.
    testing_support::set_thread_count(threads);
    std::vector<std::vector<std::uint8_t>> out;
    FilterInstance instance(module);
    instance.apply_script(call);
    EXPECT_EQ(instance.start(w, h, pad), 0);
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        auto pixels = testing_support::random_bytes(4 * static_cast<size_t>(w) * h, 90 + frame);
        // A narrow blue lane, so that its cuts stretch it.
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = static_cast<std::uint8_t>(pixels[i] / 16 + 100);
        instance.load_source(pixels.data());
        EXPECT_EQ(instance.run(), 0);
        out.push_back(testing_support::frame_result(instance));
    }
    instance.end();
    testing_support::set_thread_count(0);
    return out;
}

// Bands of rows on 2, 3 and 5 threads give the bytes of the single-threaded run, on odd sizes,
// fewer rows than threads and padded rows.
TEST_F(TutorialPlugin, SameBytesForAnyNumberOfThreads) {
    // With 1 × 1 and 3 × 2 on 3 or 5 threads, there are fewer rows than threads.
    const struct {
        int w, h, pad;
    } sizes[] = {{1, 1, 0}, {3, 2, 4}, {97, 31, 12}, {333, 57, 4}, {1921, 5, 0}};
    for (const char* call : {"Config(0, 0)", "Config(1, 1)"}) {
        for (const auto& size : sizes) {
            // The single-threaded run is the reference, computed once for each flag setting and
            // size.
            const auto single = run_frames(*module_, call, size.w, size.h, size.pad, 1);
            for (int threads : {2, 3, 5})
                ASSERT_EQ(run_frames(*module_, call, size.w, size.h, size.pad, threads), single)
                    << call << " " << size.w << "x" << size.h << ", " << threads << " threads";
        }
    }
}

// Threads start with the run and are joined at its end, however many runs there are.
TEST_F(TutorialPlugin, NoThreadOutlivesItsRun) {
    // The setup callback does nothing, so the runs use the default flags.
    testing_support::expect_no_thread_outlives_its_run(*module_, 10000, 3, 2,
                                                       [](FilterInstance&) {});
}

// A host that seeks ends and starts the run before each frame that is not the next one: each
// restarted run must give exactly what a new run gives.
TEST_F(TutorialPlugin, RestartedRunsGiveFreshRunsBytes) {
    struct Case {
        const char* config;
        int w, h, pad, threads;
    };
    // Each case pairs one flag setting with its own size, padding and thread count.
    const Case cases[] = {{"Config(0, 0)", 1, 1, 0, 1},
                          {"Config(0, 1)", 13, 7, 3, 2},
                          {"Config(1, 1)", 33, 17, 4, 3},
                          {"Config(1, 0)", 40, 9, 0, 5}};
    for (const Case& c : cases)
        testing_support::expect_restarts_give_fresh_runs(
            *module_, c.w, c.h, c.pad, 2, 3, c.threads,
            [&](FilterInstance& i) { i.apply_script(c.config); });
}

} // namespace
