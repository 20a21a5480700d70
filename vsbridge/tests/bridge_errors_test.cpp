// Everything a script can get wrong is refused when the filter is made, with one line of text,
// and a filter that cannot start answers each frame with an error; the core keeps running.
#include "test_clip.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace vsb_test {
namespace {

// Odd width and height, 17 by 9, so no row fills a whole step; the refusal test below expects
// "17x9" in its message, so changing these changes that text too.
constexpr int kW = 17, kH = 9;

// One mistake: a label for failure output, the vdf function called, a routine that adds the faulty
// argument to a map already holding the clip, and text the error must contain somewhere.
struct ErrorCase {
    const char* what;
    const char* function;
    void (*args)(Map& map);
    const char* message_part;
};

// Turns a fixture file name into its path; "Missing.vdf" goes through here as well, and the case
// expects loading it to fail.
std::string fixture(const char* file) {
    return testing_support::plugin_path(file);
}

// The three file cases check only the "vdf.Filter: " prefix, so the reason after it may be worded
// freely; the others pin the range and value wording.
const ErrorCase kCreationErrors[] = {
    {"value out of range", "Stillo", [](Map& m) { m.set("threshold", std::int64_t{40}); },
     "vdf.Stillo: threshold takes a whole number from 0 to 31, not \"40\""},
    {"decimal out of range", "Keenor", [](Map& m) { m.set("correction", 5.5); },
     "vdf.Keenor: correction takes a number from 0 to 5"},
    {"value between steps", "HostFixture", [](Map& m) { m.set("gain", 0.3); },
     "gain takes a number from 0 to 2.5 in steps of 0.25"},
    {"unknown keyword", "Stillo", [](Map& m) { m.set("treshold", std::int64_t{4}); }, "treshold"},
    {"negative preroll", "Stillo", [](Map& m) { m.set("preroll", std::int64_t{-1}); },
     "vdf.Stillo: preroll takes a whole number from 0 to 100, not -1"},
    {"config of the wrong length", "tutorial",
     [](Map& m) {
         // tutorial's Config takes two integers, so three gives the count mismatch named in the
         // expected message.
         m.set("config", std::vector<std::int64_t>{1, 2, 3});
     },
     "vdf.tutorial: Config takes 2 integer arguments, not 3"},
    {"missing file", "Filter", [](Map& m) { m.set("path", fixture("Missing.vdf")); },
     "vdf.Filter: "},
    {"not a plug-in", "Filter", [](Map& m) { m.set("path", fixture("NoExports.vdf")); },
     "vdf.Filter: "},
    {"no such filter", "Filter",
     [](Map& m) {
         m.set("path", fixture("HostFixture.vdf")).set("filter", std::string("Nothing"));
     },
     "vdf.Filter: "},
};

// Every case runs on one core and one source clip, so a refusal that damaged the core would show
// up in the later cases or in the good call at the end.
TEST(VsBridgeErrors, EveryMistakeIsRefusedAtCreationWithOneLine) {
    Core core;
    VSNode* source = generated_clip(core, kW, kH, 2);
    for (const ErrorCase& c : kCreationErrors) {
        Map args;
        args.set_clip("clip", source);
        // The faulty argument is added after the clip, so each case differs from a valid call only
        // by that one key.
        c.args(args);
        std::string error;
        VSNode* node = core.call_clip("vdf", c.function, args.get(), &error);
        EXPECT_FALSE(node) << c.what;
        // A node returned against expectation is still freed before the next case.
        if (node) vs_api()->freeNode(node);
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.what << ": " << error;
        // The whole message must be one line: no newline anywhere in it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    }
    // The core is unharmed: a good call still gives its frames.
    Map args;
    args.set_clip("clip", source);
    // After all the refusals, Stillo with only its defaults must still be made and give frame 1
    // without error.
    VSNode* node = core.call_clip("vdf", "Stillo", args.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(get_frame(node, 1).error, "");
    vs_api()->freeNode(node);
    vs_api()->freeNode(source);
}

// Each clip is one pixel larger than kW by kH in both directions; the error must name a resize
// call that yields RGB24, with matrix_in_s for the YUV and gray sources and a plain Point resize
// for RGB48.
TEST(VsBridgeErrors, ClipsOtherThanRgb24NameTheConversion) {
    Core core;
    const struct {
        std::int64_t format;
        const char* conversion;
    } kFormats[] = {
        {pfYUV420P8, "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"709\")"},
        {pfRGB48, "core.resize.Point(clip, format=vs.RGB24)"},
        {pfGray8, "matrix_in_s"},
    };
    for (const auto& f : kFormats) {
        Map blank;
        blank.set("format", f.format)
            .set("width", std::int64_t{kW + 1})
            .set("height", std::int64_t{kH + 1});
        std::string blank_error;
        VSNode* clip = core.call_clip("std", "BlankClip", blank.get(), &blank_error);
        ASSERT_TRUE(clip) << blank_error;
        Map args;
        args.set_clip("clip", clip);
        std::string error;
        VSNode* node = core.call_clip("vdf", "Keenor", args.get(), &error);
        EXPECT_FALSE(node);
        EXPECT_NE(error.find("vdf.Keenor: "), std::string::npos) << error;
        EXPECT_NE(error.find(f.conversion), std::string::npos) << error;
        vs_api()->freeNode(clip);
    }
}

// With refuse set, the fixture's startProc returns 1, yet the filter is still made; each frame,
// asked in the order 0, 2, 1, reports the same refusal with the frame size.
TEST(VsBridgeErrors, FilterThatCannotStartGivesFrameErrors) {
    Core core;
    VSNode* source = generated_clip(core, kW, kH, 3);
    Map args;
    args.set_clip("clip", source).set("refuse", std::int64_t{1});
    VSNode* node = core.call_clip("vdf", "HostFixture", args.get());
    ASSERT_TRUE(node);
    for (int n : {0, 2, 1}) {
        const std::string error = get_frame(node, n).error;
        EXPECT_NE(error.find("vdf.HostFixture: the filter cannot run on 17x9 frames (startProc "
                             "returned 1)"),
                  std::string::npos)
            << error;
    }
    vs_api()->freeNode(node);
    vs_api()->freeNode(source);
}

// With fail_at 3 a run's third frame fails: frames 0 and 1 succeed, frame 2 is the third and
// fails; frame 4 then begins a new run as its first frame and frame 5 is its second, so both
// succeed.
TEST(VsBridgeErrors, FrameThatFailsGivesAFrameErrorAndTheNextRequestRestarts) {
    Core core;
    VSNode* source = generated_clip(core, kW, kH, 6);
    Map args;
    args.set_clip("clip", source).set("fail_at", std::int64_t{3});
    VSNode* node = core.call_clip("vdf", "HostFixture", args.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(get_frame(node, 0).error, "");
    EXPECT_EQ(get_frame(node, 1).error, "");
    EXPECT_NE(get_frame(node, 2).error.find("vdf.HostFixture: the filter failed on frame 2 "
                                            "(runProc returned 1)"),
              std::string::npos);
    // The broken run is not continued: frame 4 starts a new one (its third frame would fail).
    EXPECT_EQ(get_frame(node, 4).error, "");
    EXPECT_EQ(get_frame(node, 5).error, "");
    vs_api()->freeNode(node);
    vs_api()->freeNode(source);
}

} // namespace
} // namespace vsb_test
