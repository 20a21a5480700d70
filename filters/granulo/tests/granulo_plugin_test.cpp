// The noise generation plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_mode.h"
#include "granulo_pixels.h"
#include "granulo_record.h"
#include "granulo_stains.h"
#include "granulo_tables.h"
#include "host_functions.h"
#include "plugin_module.h"
#include "test_files.h"
#include "thread_runs.h"
#include "restart_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>

namespace {

using fh::FilterInstance;
using fh::PluginModule;
using namespace granulo;

class GranuloPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("Granulo.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;
};
PluginModule* GranuloPlugin::module_ = nullptr;

// Runs `work` on a thread of its own: the plug-in's generator there starts fresh at 1.
void on_fresh_thread(const std::function<void()>& work) {
    std::thread thread(work);
    thread.join();
}

struct Settings {
    bool white, pink, stains;
    std::int32_t amount, stain_size;
};

void apply(GranuloRecord* r, const Settings& s) {
    r->white_noise = s.white, r->pink_noise = s.pink, r->stains = s.stains;
    r->white_y = r->white_u = r->white_v = s.amount;
    r->pink_y = r->pink_u = r->pink_v = s.amount;
    r->stain_y = r->stain_u = r->stain_v = s.amount;
    r->stain_size = s.stain_size;
}

// What a fresh thread must produce: tables built in the order white, pink, stains from a
// generator at 1, then per frame white, pink and stains, all with the plain reference.
std::vector<std::vector<std::uint8_t>> expected_frames(const Settings& s, int w, int h, int pad,
                                                       int frames) {
    std::vector<double> tables(9 * kTableSize);
    auto kind = [&](int k) {
        double* t = tables.data() + 3 * k * kTableSize;
        return KindTables{t, t + kTableSize, t + 2 * kTableSize};
    };
    auto table = [&](int k, int c) { return tables.data() + (3 * k + c) * kTableSize; };
    Random random;
    const Amounts amounts{s.amount, s.amount, s.amount};
    if (s.white) build_white_tables(random, amounts, table(0, 0), table(0, 1), table(0, 2));
    if (s.pink) build_normal_tables(random, amounts, table(1, 0), table(1, 1), table(1, 2));
    if (s.stains) build_normal_tables(random, amounts, table(2, 0), table(2, 1), table(2, 2));
    std::vector<std::vector<std::uint8_t>> out;
    for (int f = 0; f < frames; ++f) {
        auto bytes =
            testing_support::random_bytes(static_cast<std::size_t>(4 * w + pad) * h, 40 + f);
        Frame frame{bytes.data(), w, h, 4 * w + pad};
        if (s.white) add_pixel_noise_plain(frame, kind(0), random);
        if (s.pink) add_pixel_noise_plain(frame, kind(1), random);
        if (s.stains && stain_spacing(s.stain_size) > 0)
            add_stains_plain(frame, kind(2), stain_spacing(s.stain_size), random);
        out.push_back(bytes);
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> plugin_frames(const PluginModule& module, const Settings& s,
                                                     int w, int h, int pad, int frames) {
    std::vector<std::vector<std::uint8_t>> out;
    FilterInstance instance(module);
    apply(instance.record<GranuloRecord>(), s);
    EXPECT_EQ(instance.start(w, h, pad), 0);
    for (int f = 0; f < frames; ++f) {
        auto& buffer = instance.source_buffer();
        const auto input = testing_support::random_bytes(buffer.size(), 40 + f);
        std::copy(input.begin(), input.end(), buffer.begin()); // the frame keeps its storage
        EXPECT_EQ(instance.run(), 0);
        out.push_back(testing_support::frame_result(instance));
    }
    instance.end();
    return out;
}

TEST_F(GranuloPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Granulo");
    EXPECT_STREQ(d.desc, "");
    EXPECT_STREQ(d.maker, "Tovra");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(GranuloRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 7);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.initProc && d.runProc && d.startProc && d.endProc);
    EXPECT_FALSE(d.deinitProc || d.paramProc || d.stringProc || d.script_obj || d.fssProc);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
}

TEST_F(GranuloPlugin, RecordLayoutAndDefaults) {
    // The documented order with nothing inserted: nine table pointers, thirteen integers,
    // three byte flags.
    EXPECT_EQ(offsetof(GranuloRecord, stain_tables), 3 * sizeof(void*));
    EXPECT_EQ(offsetof(GranuloRecord, white_tables), 6 * sizeof(void*));
    EXPECT_EQ(offsetof(GranuloRecord, pink_y), 9 * sizeof(void*));
    EXPECT_EQ(offsetof(GranuloRecord, stain_size), 9 * sizeof(void*) + 6 * 4);
    EXPECT_EQ(offsetof(GranuloRecord, white_noise), 9 * sizeof(void*) + 13 * 4);
    EXPECT_EQ(offsetof(GranuloRecord, stains), 9 * sizeof(void*) + 13 * 4 + 2);

    FilterInstance instance(*module_);
    EXPECT_EQ(instance.init_result(), 0);
    const GranuloRecord* r = instance.record<GranuloRecord>();
    const std::int32_t numbers[] = {
        r->pink_y,          r->pink_u,           r->pink_v,          r->stain_y, r->stain_u,
        r->stain_v,         r->stain_size,       r->white_y,         r->white_u, r->white_v,
        r->pink_table_size, r->white_table_size, r->stain_table_size};
    const std::int32_t defaults[] = {20, 10, 10, 20, 10, 10, 9, 20, 20, 20, 4096, 4096, 4096};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(numbers[i], defaults[i]) << "field " << i;
    EXPECT_EQ(r->white_noise, 0);
    EXPECT_EQ(r->pink_noise, 0);
    EXPECT_EQ(r->stains, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(!r->pink_tables[c] && !r->stain_tables[c] && !r->white_tables[c]);
    EXPECT_FALSE(instance.list_text().has_value());
    EXPECT_FALSE(instance.script_line().has_value());
}

// Each kind alone and together, on a fresh thread: the output is the documented sequence of
// draws from 1, and another fresh thread gets exactly the same frames.
TEST_F(GranuloPlugin, FreshThreadGivesTheDocumentedFrames) {
    const Settings cases[] = {
        {true, false, false, 20, 9}, {false, true, false, 20, 9}, {false, false, true, 20, 9},
        {true, true, true, 20, 9},   {true, true, false, 7, 9},   {false, false, true, 35, 4},
    };
    for (const Settings& s : cases) {
        for (int pad : {0, 12}) {
            const int w = 53, h = 19;
            std::vector<std::vector<std::uint8_t>> first, second;
            on_fresh_thread([&] { first = plugin_frames(*module_, s, w, h, pad, 3); });
            on_fresh_thread([&] { second = plugin_frames(*module_, s, w, h, pad, 3); });
            const auto expected = expected_frames(s, w, h, pad, 3);
            ASSERT_EQ(first, expected) << s.white << s.pink << s.stains << " pad " << pad;
            ASSERT_EQ(second, expected);
            EXPECT_NE(first[0], testing_support::random_bytes(first[0].size(), 40));
        }
    }
}

// Bands of rows on 2, 3 and 5 threads: each band draws at its own place in the calling thread's
// sequence, so every frame of a run, and with it the state carried from frame to frame, is the
// documented one, on odd sizes, fewer rows than threads and padded rows.
TEST_F(GranuloPlugin, SameFramesForAnyNumberOfThreads) {
    const Settings cases[] = {
        {true, true, true, 20, 9}, {true, true, false, 7, 9}, {false, false, true, 35, 4}};
    const struct { int w, h, pad; } sizes[] = {{1, 1, 0}, {5, 2, 4}, {53, 19, 12}, {203, 37, 4}};
    for (const Settings& s : cases) {
        for (const auto& size : sizes) {
            const auto expected = expected_frames(s, size.w, size.h, size.pad, 3);
            for (int threads : {1, 2, 3, 5}) {
                testing_support::set_thread_count(threads);
                std::vector<std::vector<std::uint8_t>> frames;
                on_fresh_thread(
                    [&] { frames = plugin_frames(*module_, s, size.w, size.h, size.pad, 3); });
                testing_support::set_thread_count(0);
                ASSERT_EQ(frames, expected) << s.white << s.pink << s.stains << " " << size.w << "x"
                                            << size.h << ", " << threads << " threads";
            }
        }
    }
}

// Threads start with the run and are joined at its end, however many runs there are. White
// noise alone: its tables take the fewest draws at each start.
TEST_F(GranuloPlugin, NoThreadOutlivesItsRun) {
    testing_support::expect_no_thread_outlives_its_run(
        *module_, 10000, 3, 2, [](FilterInstance& i) {
            apply(i.record<GranuloRecord>(), {true, false, false, 20, 3});
        });
}

// The generator is never reset: a second run on the same thread gets different noise.
TEST_F(GranuloPlugin, NoiseIsNotRepeatedOnTheSameThread) {
    on_fresh_thread([&] {
        const Settings s{true, true, true, 20, 9};
        auto first = plugin_frames(*module_, s, 16, 8, 0, 1);
        auto second = plugin_frames(*module_, s, 16, 8, 0, 1);
        EXPECT_NE(first, second);
    });
}

TEST_F(GranuloPlugin, AllKindsOffPassFramesUnchanged) {
    FilterInstance instance(*module_);
    apply(instance.record<GranuloRecord>(), {false, false, false, 20, 9});
    ASSERT_EQ(instance.start(7, 5, 3), 0);
    const GranuloRecord* r = instance.record<GranuloRecord>();
    EXPECT_TRUE(!r->white_tables[0] && !r->pink_tables[0] && !r->stain_tables[0]);
    for (std::uint32_t f = 0; f < 2; ++f) {
        auto frame = testing_support::random_bytes(7 * 5 * 4, f);
        instance.load_source(frame.data());
        ASSERT_EQ(instance.run(), 0);
        EXPECT_EQ(instance.read_destination(), frame);
    }
}

// Settings the dialog accepts but that have no documented meaning: every frame size from 1x1,
// padding, amounts of 0, below 0 and the largest, stain sizes from below 1 to the largest.
// Runs must finish, touch nothing outside the frame (the sanitizer build checks) and give the
// chosen results.
TEST_F(GranuloPlugin, ExtremeSettingsStaySafe) {
    const std::int32_t amounts[] = {0, -1, INT32_MIN, INT32_MAX};
    const std::int32_t sizes[] = {0, -9, 1, 2, 4096, INT32_MAX};
    for (std::int32_t amount : amounts) {
        for (std::int32_t size : sizes) {
            for (int w : {1, 3}) {
                FilterInstance instance(*module_);
                apply(instance.record<GranuloRecord>(), {true, true, true, amount, size});
                ASSERT_EQ(instance.start(w, 2, 5), 0);
                auto frame = testing_support::random_bytes(static_cast<std::size_t>(w) * 2 * 4, 3);
                instance.load_source(frame.data());
                ASSERT_EQ(instance.run(), 0) << amount << " " << size;
                const auto out = instance.read_destination();
                for (std::size_t i = 3; i < out.size(); i += 4)
                    ASSERT_EQ(out[i], frame[i]);
            }
        }
    }
    // Stain sizes below 1 add no stains: with only stains on, frames pass unchanged.
    FilterInstance instance(*module_);
    apply(instance.record<GranuloRecord>(), {false, false, true, 20, 0});
    ASSERT_EQ(instance.start(9, 4), 0);
    auto frame = testing_support::random_bytes(9 * 4 * 4, 8);
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(instance.read_destination(), frame);
}

TEST_F(GranuloPlugin, RefusedAllocationsAreReported) {
    FilterInstance instance(*module_);
    apply(instance.record<GranuloRecord>(), {true, true, true, 20, 9});
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "100");
    EXPECT_EQ(instance.start(8, 8), 1);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_FALSE(instance.started());
    const GranuloRecord* r = instance.record<GranuloRecord>();
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(!r->pink_tables[c] && !r->stain_tables[c] && !r->white_tables[c]);

    // Tables fit (32 KiB each) but the per-frame scratch memory does not.
    ASSERT_EQ(instance.start(64, 64), 0);
    auto frame = testing_support::random_bytes(64 * 64 * 4, 1);
    instance.load_source(frame.data());
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "40000");
    const int result = instance.run();
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(instance.read_destination(), frame);
    EXPECT_EQ(instance.run(), 0);
}

// The largest frames the host hands over (65536 x 8191, pitch x height just under 2 GiB) at
// small stain spacings need more stain scratch than a 32-bit process can address: startProc
// refuses them there, before any frame, instead of letting every frame fail or a size wrap.
// startProc is called on a frame record alone; it reads no pixels.
TEST_F(GranuloPlugin, StartRefusesFramesTooLargeForTheBuild) {
    struct Case {
        bool stains;
        std::int32_t stain_size;
        bool refused_in_32_bits;
    };
    const Case cases[] = {{true, 1, true}, {true, 2, true}, {true, 16, false}, {false, 1, false}};
    const bool narrow = sizeof(void*) == 4;
    for (const Case& c : cases) {
        FilterInstance instance(*module_);
        apply(instance.record<GranuloRecord>(), {false, false, c.stains, 20, c.stain_size});
        VFBitmap frame{};
        frame.w = 65536;
        frame.h = 8191;
        frame.pitch = 4 * 65536;
        FilterActivation fa = instance.activation();
        fa.src = fa.dst = fa.last = &frame;
        const FilterDefinition& d = instance.definition();
        EXPECT_EQ(d.startProc(&fa, fh::host_functions()), narrow && c.refused_in_32_bits ? 1 : 0)
            << "stains " << c.stains << ", size " << c.stain_size;
        d.endProc(&fa, fh::host_functions());
    }
    // Where the scratch can be addressed, it is exactly the bound: a frame just inside it starts.
    EXPECT_TRUE(stain_scratch_fits(65536, 8191, 16));
    EXPECT_EQ(stain_scratch_fits(65536, 8191, 1), !narrow);
}

// A host that seeks ends and starts the run before each frame that is not the next one: each
// restarted run must give exactly what a new run gives: the tables built again from where the
// thread's generator stands, the run's kinds drawing from it as a new run's would.
TEST_F(GranuloPlugin, RestartedRunsGiveFreshRunsBytes) {
    struct Case {
        Settings settings;
        int w, h, pad, threads;
    };
    const Case cases[] = {{{false, false, true, 20, 9}, 1, 1, 0, 1},
                          {{true, true, true, 20, 4}, 13, 7, 3, 2},
                          {{false, true, false, 3, 9}, 33, 12, 0, 3},
                          {{false, false, true, 10, 1}, 40, 21, 4, 5},
                          {{true, false, true, 1000, 9}, 65, 10, 1, 2}};
    for (const Case& c : cases)
        testing_support::expect_restarts_give_fresh_runs(
            *module_, c.w, c.h, c.pad, 3, 3, c.threads,
            [&](FilterInstance& i) { apply(i.record<GranuloRecord>(), c.settings); });
}

} // namespace
