// The bridge in the real core: the bytes of every plug-in equal the filter host's for the same
// settings, frames asked out of order or by many threads follow the preroll rule, and chains
// equal filterhost's --then.
#include "test_clip.h"

#include "named_settings.h"
#include "plugin_module.h"
#include "process_threads.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace vsb_test {
namespace {

// Odd sizes, 37 by 21; the chain test expects an output width of 2 * kW after tutorial's expand.
constexpr int kW = 37, kH = 21;

// A named setting: decimal selects a float map entry; otherwise the value is cut to an int64, so
// {"threshold", 24} becomes the integer 24.
struct Arg {
    const char* name;
    double value;
    bool decimal = false;
};

struct Case {
    const char* plugin; // the file; the function is its name without ".vdf"
    std::vector<Arg> args;
    std::vector<std::int64_t> config;
};

// Drops the last four characters, ".vdf": "Stillo.vdf" gives "Stillo"; every plugin name passed in
// ends with that suffix.
std::string function_of(const std::string& plugin) {
    return plugin.substr(0, plugin.size() - 4);
}

// The script call for a case and the filterhost stage that must give the same bytes: config
// first, then --set in the plug-in's own order (the order filterhost info lists).
Map& case_args(Map& map, const Case& c, VSNode* clip) {
    // The clip goes first, then each setting, then config only when one is given, so a case
    // without config sends no config key at all.
    map.set_clip("clip", clip);
    for (const Arg& a : c.args) {
        if (a.decimal)
            map.set(a.name, a.value);
        else
            map.set(a.name, static_cast<std::int64_t>(a.value));
    }
    if (!c.config.empty()) map.set("config", c.config);
    return map;
}

// Builds the filterhost stage: config {1, 0} becomes "Config(1, 0)", and settings are emitted in
// declared_order, so an Arg whose name is not in that list never reaches the stage.
Stage case_stage(const Case& c, const std::vector<std::string>& declared_order) {
    Stage stage{c.plugin, {}, {}};
    if (!c.config.empty()) {
        stage.config = "Config(";
        for (size_t i = 0; i < c.config.size(); ++i)
            stage.config += (i ? ", " : "") + std::to_string(c.config[i]);
        stage.config += ")";
    }
    for (const std::string& name : declared_order)
        for (const Arg& a : c.args)
            if (name == a.name) stage.sets.push_back(name + "=" + fh::value_text(a.value));
    return stage;
}

// Opens the plug-in with the filter host library and returns its setting names in the order its
// settings list yields them, which is the order filterhost applies --set in.
std::vector<std::string> declared_settings(const std::string& plugin) {
    fh::PluginModule module(testing_support::plugin_path(plugin));
    std::vector<std::string> names;
    for (const VdfSetting* s : fh::settings_list(module.settings(module.filter())))
        names.push_back(s->name);
    return names;
}

// A failed call records a non-fatal failure carrying the error and returns null; callers either
// skip the case or assert on it.
VSNode* bridge_clip(const Core& core, const Case& c, VSNode* source) {
    Map args;
    std::string error;
    VSNode* node = core.call_clip("vdf", function_of(c.plugin).c_str(),
                                  case_args(args, c, source).get(), &error);
    EXPECT_TRUE(node) << c.plugin << ": " << error;
    return node;
}

// Every plug-in on an odd size, its named settings given in the script's own order.
const Case kCases[] = {
    {"Stillo.vdf", {{"threshold", 24}}, {}},
    {"tutorial.vdf", {{"third", 1}, {"expand", 1}}, {}},
    {"Keenor.vdf", {{"correction", 1.8, true}, {"preset", 2}, {"strength", 12}}, {}},
    {"Quietra.vdf", {{"red", 20}, {"blue", 3}}, {}},
    {"ZuZazaz.vdf", {{"u", 1}, {"diagonal", 1}}, {}},
    {"Granulo.vdf", {{"white", 1}, {"stains", 0}}, {}},
    {"Corvane.vdf", {{"qnlm_noise", 0.5, true}, {"method", 1}, {"interlace", 0}}, {}},
    {"Fringel.vdf", {{"top_black", 2}, {"bottom_smear", 5}, {"stretch", 3}}, {}},
    {"Fringel.vdf", {{"top_fade", 4}}, {3, 1, 0, 0, 0, 0, 2}},
    {"tutorial.vdf", {}, {1, 0}},
    {"tutorial.vdf", {{"expand", 0}}, {1, 1}},
};

// Each case is checked against a host run from frame 0 through frame 3, asked in order: every
// frame must match byte for byte, have the size the host's start reported, and carry its own
// source frame number.
TEST(VsBridge, EveryPluginInOrderEqualsTheFilterHost) {
    Core core;
    const int frames = 4;
    VSNode* source = generated_clip(core, kW, kH, frames);
    for (const Case& c : kCases) {
        VSNode* node = bridge_clip(core, c, source);
        // The failure is already recorded by bridge_clip; skipping keeps one bad case from
        // stopping the rest.
        if (!node) continue;
        int out_w = 0, out_h = 0;
        const auto expected = reference_run({case_stage(c, declared_settings(c.plugin))}, kW, kH, 0,
                                            frames - 1, &out_w, &out_h);
        for (int n = 0; n < frames; ++n) {
            FrameResult got = get_frame(node, n);
            ASSERT_EQ(got.error, "") << c.plugin;
            EXPECT_EQ(got.w, out_w) << c.plugin;
            EXPECT_EQ(got.h, out_h) << c.plugin;
            // TestFrame surviving as n shows the bridge copied the source frame's properties to
            // the output.
            EXPECT_EQ(got.source_index, n) << c.plugin;
            EXPECT_TRUE(got.bgr == expected[n]) << c.plugin << " frame " << n;
        }
        vs_api()->freeNode(node);
    }
    vs_api()->freeNode(source);
}

// Frame n must be the last output of a run begun at some s <= max(0, n - preroll) and fed every
// frame from s to n; runs[s][n - s] holds that output for each s.
using Runs = std::vector<std::vector<std::vector<std::uint8_t>>>;

// One reference run per start frame s, each covering s to the last frame, so runs[s] holds frames
// - s outputs: for 10 frames, 10 runs and 55 outputs.
Runs all_runs(const Stage& stage, int frames) {
    Runs runs;
    for (int s = 0; s < frames; ++s)
        runs.push_back(reference_run({stage}, kW, kH, s, frames - 1));
    return runs;
}

// Tries each allowed start s from 0 to max(0, n - preroll) and compares runs[s][n - s]: for n = 5
// and preroll 2 it checks starts 0 to 3; with preroll 0 a run begun at n itself also counts.
bool follows_rule(const Runs& runs, int n, int preroll, const std::vector<std::uint8_t>& got) {
    for (int s = 0; s <= std::max(0, n - preroll); ++s)
        if (runs[s][n - s] == got) return true;
    return false;
}

// Plug-ins that carry state: Stillo's reference and Granulo's generator (a fresh one per run).
const Case kStateful[] = {
    {"Stillo.vdf", {{"threshold", 31}}, {}},
    {"Granulo.vdf", {{"white", 1}, {"stains", 0}}, {}},
};

// Frames are asked one at a time in a scattered order with repeats (8 and 3 twice), for preroll 0
// and 2, each on a fresh core; every output must be one the preroll rule allows.
TEST(VsBridge, FramesOutOfOrderFollowThePrerollRule) {
    const int frames = 10;
    const std::vector<int> order = {5, 2, 3, 9, 0, 8, 8, 1, 4, 6, 7, 3};
    for (const Case& c : kStateful) {
        const Runs runs = all_runs(case_stage(c, declared_settings(c.plugin)), frames);
        // The rule has teeth: a run begun later gives other bytes.
        ASSERT_NE(runs[0][5], runs[5][0]) << c.plugin;
        for (std::int64_t preroll : {0, 2}) {
            Core core;
            VSNode* source = generated_clip(core, kW, kH, frames);
            Map args;
            case_args(args, c, source).set("preroll", preroll);
            std::string error;
            VSNode* node = core.call_clip("vdf", function_of(c.plugin).c_str(), args.get(), &error);
            ASSERT_TRUE(node) << error;
            for (int n : order) {
                FrameResult got = get_frame(node, n);
                ASSERT_EQ(got.error, "");
                EXPECT_TRUE(follows_rule(runs, n, static_cast<int>(preroll), got.bgr))
                    << c.plugin << " preroll " << preroll << " frame " << n;
            }
            vs_api()->freeNode(node);
            vs_api()->freeNode(source);
        }
    }
}

// Shared by the requests of one batch: pending counts the callbacks still due, results has a slot
// per frame number, and both are touched only under the mutex.
struct AsyncFrames {
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
    std::vector<FrameResult> results;
};

// Runs on a core thread: the frame is copied to B, G, R rows and freed before the lock is taken,
// an error becomes text, and whichever callback brings pending to zero wakes the waiting test.
void VS_CC frame_done(void* data, const VSFrame* frame, int n, VSNode*, const char* error) {
    auto* async = static_cast<AsyncFrames*>(data);
    FrameResult result;
    if (frame) {
        const VSAPI* api = vs_api();
        result.w = api->getFrameWidth(frame, 0);
        result.h = api->getFrameHeight(frame, 0);
        result.bgr.resize(3 * static_cast<size_t>(result.w) * result.h);
        for (int y = 0; y < result.h; ++y)
            for (int x = 0; x < result.w; ++x)
                for (int c = 0; c < 3; ++c)
                    result.bgr[3 * (static_cast<size_t>(y) * result.w + x) + c] =
                        api->getReadPtr(frame, 2 - c)[y * api->getStride(frame, 2 - c) + x];
        api->freeFrame(frame);
    } else {
        result.error = error ? error : "(no message)";
    }
    std::lock_guard<std::mutex> lock(async->mutex);
    // results was sized to the frame count beforehand, so each callback writes only its own slot.
    async->results[n] = std::move(result);
    if (--async->pending == 0) async->done.notify_all();
}

// Four core threads get all 24 requests at once, forwards and then backwards, with preroll 3; once
// every core is gone the thread count must equal the one before, so no run thread is left.
TEST(VsBridge, FourCoreThreadsAskingManyFramesFollowTheRuleAndLeaveNoThread) {
    const int frames = 24;
    vs_api(); // the core library is loaded before the count
    const int before = testing_support::settled_process_thread_count();
    for (const Case& c : kStateful) {
        const Runs runs = all_runs(case_stage(c, declared_settings(c.plugin)), frames);
        for (bool backwards : {false, true}) {
            // Each pass gets its own four-thread core, destroyed at the end of the pass before the
            // final count.
            Core core(4);
            VSNode* source = generated_clip(core, kW, kH, frames);
            Map args;
            case_args(args, c, source).set("preroll", std::int64_t{3});
            VSNode* node = core.call_clip("vdf", function_of(c.plugin).c_str(), args.get());
            ASSERT_TRUE(node);
            AsyncFrames async;
            async.pending = frames;
            async.results.resize(frames);
            for (int i = 0; i < frames; ++i)
                vs_api()->getFrameAsync(backwards ? frames - 1 - i : i, node, frame_done, &async);
            {
                std::unique_lock<std::mutex> lock(async.mutex);
                // The predicate covers callbacks that all finish before the wait begins, and
                // spurious wakes.
                async.done.wait(lock, [&] { return async.pending == 0; });
            }
            for (int n = 0; n < frames; ++n) {
                ASSERT_EQ(async.results[n].error, "") << n;
                EXPECT_TRUE(follows_rule(runs, n, 3, async.results[n].bgr))
                    << c.plugin << (backwards ? " backwards" : "") << " frame " << n;
            }
            vs_api()->freeNode(node);
            vs_api()->freeNode(source);
        }
    }
    EXPECT_EQ(testing_support::settled_process_thread_count(), before);
}

// tutorial with expand, then Stillo on its output, must equal the same two stages chained in one
// host run; each stage names its single setting's order directly.
TEST(VsBridge, ChainOfTwoCallsEqualsThen) {
    Core core;
    const int frames = 3;
    VSNode* source = generated_clip(core, kW, kH, frames);
    const Case first{"tutorial.vdf", {{"expand", 1}}, {}};
    const Case second{"Stillo.vdf", {{"threshold", 20}}, {}};
    VSNode* middle = bridge_clip(core, first, source);
    ASSERT_TRUE(middle);
    VSNode* last = bridge_clip(core, second, middle);
    ASSERT_TRUE(last);
    const auto expected = reference_run(
        {case_stage(first, {"expand"}), case_stage(second, {"threshold"})}, kW, kH, 0, frames - 1);
    for (int n = 0; n < frames; ++n) {
        FrameResult got = get_frame(last, n);
        ASSERT_EQ(got.error, "");
        // expand doubles the width, so the second filter works on a 74-pixel-wide clip.
        EXPECT_EQ(got.w, 2 * kW);
        EXPECT_TRUE(got.bgr == expected[n]) << "frame " << n;
    }
    // Freed from the last node back to the source.
    for (VSNode* node : {last, middle, source})
        vs_api()->freeNode(node);
}

// Filter takes any plug-in by path plus a config list; tutorial run this way must equal a host run
// with Config(1, 0).
TEST(VsBridge, GenericFunctionTakesAnyFileByPath) {
    Core core;
    VSNode* source = generated_clip(core, kW, kH, 2);
    Map args;
    args.set_clip("clip", source)
        .set("path", testing_support::plugin_path("tutorial.vdf"))
        .set("config", std::vector<std::int64_t>{1, 0});
    std::string error;
    VSNode* node = core.call_clip("vdf", "Filter", args.get(), &error);
    ASSERT_TRUE(node) << error;
    const auto expected = reference_run({{"tutorial.vdf", "Config(1, 0)", {}}}, kW, kH, 0, 1);
    for (int n = 0; n < 2; ++n)
        EXPECT_TRUE(get_frame(node, n).bgr == expected[n]) << n;
    vs_api()->freeNode(node);
    vs_api()->freeNode(source);
}

} // namespace
} // namespace vsb_test
