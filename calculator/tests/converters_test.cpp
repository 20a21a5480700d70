// The three converters of the second tab: aspect, information units, time format.
#include "aspect.h"
#include "prompts.h"
#include "time_format.h"
#include "units.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ratewise::AspectInputs;
using ratewise::AspectTexts;
using ratewise::kHeightResultPrompt;
using ratewise::kPixelsPrompt;
using ratewise::kWidthResultPrompt;
using ratewise::TimeUnit;
using Text = std::optional<std::string>;

// Renders an optional text for comparison: a value in double quotes, or "(unchanged)" when there
// is none. This way an empty result ("\"\"") and no change stay distinct in failure messages.
std::string Show(const Text& t) {
    return t ? '"' + *t + '"' : "(unchanged)";
}

TEST(RecalcAspect, Results) {
    struct Case {
        const char* name;
        AspectInputs in;
        Text target_width, target_height;
    };
    // In width mode the wanted height is the wanted width divided by the source ratio, cut to its
    // whole part. For example, 640 / (720/576) = 512 and 5 / (4/3) = 3.75 gives "3". A zero source
    // side or a prompt text leaves every box unchanged, and results too large are clamped to
    // 2147483647.
    const Case cases[] = {
        {"720x576 to width 640", {"720", "576", "640", kHeightResultPrompt, true}, {}, "512"},
        {"1920x1080 to width 1280", {"1920", "1080", "1280", "", true}, {}, "720"},
        {"720x576 to height 480", {"720", "576", kWidthResultPrompt, "480", false}, "600", {}},
        {"4x3 to width 5: whole part", {"4", "3", "5", "", true}, {}, "3"},
        {"zero source width", {"0", "576", "640", "", true}, {}, {}},
        {"zero source height", {"720", "0", "640", "", true}, {}, {}},
        {"wanted width 0", {"720", "576", "0", "", true}, {}, "0"},
        {"source height emptied", {"720", "", "640", "512", true}, {}, kHeightResultPrompt},
        {"wanted height emptied", {"720", "576", "600", "", false}, kWidthResultPrompt, {}},
        {"source still prompting", {kPixelsPrompt, "576", "640", "512", true}, {}, {}},
        {"wanted width prompting", {"720", "576", kPixelsPrompt, "512", true}, {}, {}},
        // The height result prompt is usable input and reads as 0.
        {"height mode over the result prompt",
         {"720", "576", kWidthResultPrompt, kHeightResultPrompt, false},
         "0",
         {}},
        {"beyond 32 bits", {"1", "1", "99999999999999", "", true}, {}, "2147483647"},
    };
    for (const Case& c : cases) {
        const AspectTexts out = ratewise::RecalcAspect(c.in);
        EXPECT_EQ(Show(out.TargetWidthText), Show(c.target_width)) << c.name;
        EXPECT_EQ(Show(out.TargetHeightText), Show(c.target_height)) << c.name;
        // RecalcAspect must never set either source text.
        EXPECT_FALSE(out.SourceWidthText || out.SourceHeightText) << c.name;
    }
}

TEST(SwitchAspectMode, Texts) {
    struct Case {
        const char* name;
        AspectInputs in;
        bool width_mode;
        Text source_width, source_height, target_width, target_height;
    };
    // A switch with an empty wanted box puts the width result prompt or the pixels prompt in the
    // wanted boxes, as the cases show. Switching to height mode from the starting prompts changes
    // nothing. Empty source boxes get the pixels prompt.
    const Case cases[] = {
        {"to height mode at start",
         {kPixelsPrompt, kPixelsPrompt, kPixelsPrompt, kHeightResultPrompt, true},
         false,
         {},
         {},
         {},
         {}},
        {"to height mode, wanted width empty",
         {"720", "576", "", "512", true},
         false,
         {},
         {},
         kWidthResultPrompt,
         kPixelsPrompt},
        {"to width mode, wanted height empty",
         {"720", "576", "640", "", false},
         true,
         {},
         {},
         kPixelsPrompt,
         kHeightResultPrompt},
        {"empty sources get the prompt",
         {"", "", "640", "512", true},
         true,
         kPixelsPrompt,
         kPixelsPrompt,
         {},
         {}},
    };
    for (const Case& c : cases) {
        const AspectTexts out = ratewise::SwitchAspectMode(c.in, c.width_mode);
        EXPECT_EQ(Show(out.SourceWidthText), Show(c.source_width)) << c.name;
        EXPECT_EQ(Show(out.SourceHeightText), Show(c.source_height)) << c.name;
        EXPECT_EQ(Show(out.TargetWidthText), Show(c.target_width)) << c.name;
        EXPECT_EQ(Show(out.TargetHeightText), Show(c.target_height)) << c.name;
    }
}

TEST(RecalcUnits, Results) {
    struct Case {
        const char* amount;
        int from, to;
        Text expected;
    };
    // The steps are 1024 with a factor 8 between bits and bytes. So 1 Мбайт = 1024 × 8 = 8192
    // кбит, and "1,5" reads as 15 Мбит = 15 × 1048576 / 8 = 1966080 байт. Unit indices 10 and -1
    // give no result.
    const Case cases[] = {
        {"1", 7, 1, "8192"},                 // Мбайт -> кбит
        {"1", 7, 2, "8"},                    // Мбайт -> Мбит
        {"1", 3, 7, "128"},                  // Гбит -> Мбайт
        {"1", 5, 1, "0.0078125"},            // байт -> кбит
        {"3", 1, 0, "3072"},                 // кбит -> бит
        {"1", 9, 0, "8796093022208"},        // Тбайт -> бит
        {"700", 7, 1, "5734400"},            // Мбайт -> кбит: a 700 MB disc
        {"12345", 4, 4, "12345"},            // same unit
        {"1,5", 2, 5, "1966080"},            // the comma is skipped: 15 Мбит in байт
        {"", 0, 9, ""},                      // emptied box
        {ratewise::kAmountPrompt, 0, 9, {}}, // the prompt changes nothing
        {"5", 10, 0, {}},
        {"5", 0, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(ratewise::RecalcUnits(c.amount, c.from, c.to)), Show(c.expected))
            << c.amount << " " << c.from << "->" << c.to;
}

TEST(SplitDuration, Parts) {
    struct Case {
        const char* duration;
        TimeUnit unit;
        const char *hours, *minutes, *seconds;
    };
    // Whole hours come off first, and the rest stays in the smaller unit. For example, 1234
    // minutes = 20 × 60 + 34, and 3725 seconds = 1 h, 2 min, 5 s. A fraction stays with the
    // minutes: 90.5 gives 30.5.
    const Case cases[] = {
        {"90", TimeUnit::Minutes, "1", "30", "0"},     {"59", TimeUnit::Minutes, "0", "59", "0"},
        {"0", TimeUnit::Minutes, "0", "0", "0"},       {"60", TimeUnit::Minutes, "1", "0", "0"},
        {"1234", TimeUnit::Minutes, "20", "34", "0"},  {"3725", TimeUnit::Seconds, "1", "2", "5"},
        {"3599", TimeUnit::Seconds, "0", "59", "59"},  {"7200", TimeUnit::Seconds, "2", "0", "0"},
        {"90.5", TimeUnit::Minutes, "1", "30.5", "0"},
    };
    for (const Case& c : cases) {
        const ratewise::DurationParts p = ratewise::SplitDuration(c.duration, c.unit);
        EXPECT_EQ(p.HoursText, c.hours) << c.duration;
        EXPECT_EQ(p.MinutesText, c.minutes) << c.duration;
        EXPECT_EQ(p.SecondsText, c.seconds) << c.duration;
    }
}

TEST(WholePart, JustBelowAndAtMultiples) {
    struct Case {
        double v, d, expected;
    };
    // WholePart counts how many whole times d fits into v. A value a hair below a multiple, such
    // as 119.99999999999999 over 60, must count one less than the multiple.
    const Case cases[] = {
        {120, 60, 2},
        {119.99999999999999, 60, 1},
        {179.99999999999997, 60, 2},
        {59, 60, 0},
        {7199.5, 3600, 1},
        {0, 3600, 0},
        {89.99999999999999, 60, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratewise::WholePart(c.v, c.d), c.expected) << c.v;
}

TEST(JoinDuration, Results) {
    struct Case {
        const char *hours, *minutes, *seconds;
        TimeUnit unit;
        const char* duration;
        Text minutes_fix, seconds_fix;
    };
    // Joins the parts into one total in the chosen unit: 1:30:30 is 90.5 minutes, and 20 s is
    // 0.333333333333333 minutes. Minutes or seconds above 59 become 59, and the corrected text
    // comes back to replace the box. Empty boxes count as 0.
    const Case cases[] = {
        {"1", "30", "30", TimeUnit::Minutes, "90.5", {}, {}},
        {"2", "0", "0", TimeUnit::Seconds, "7200", {}, {}},
        {"0", "75", "0", TimeUnit::Minutes, "59", "59", {}},
        {"0", "0", "99", TimeUnit::Seconds, "59", {}, "59"},
        {"0", "0", "20", TimeUnit::Minutes, "0.333333333333333", {}, {}},
        {"", "", "", TimeUnit::Seconds, "0", {}, {}},
    };
    for (const Case& c : cases) {
        const ratewise::JoinedDuration j =
            ratewise::JoinDuration(c.hours, c.minutes, c.seconds, c.unit);
        EXPECT_EQ(j.DurationText, c.duration) << c.hours << ":" << c.minutes << ":" << c.seconds;
        EXPECT_EQ(Show(j.MinutesText), Show(c.minutes_fix));
        EXPECT_EQ(Show(j.SecondsText), Show(c.seconds_fix));
    }
}

TEST(TimeUnitSwitch, ShortensLongMinutes) {
    // Split mode, seconds, "123456", switching to minutes: the box becomes "1234", which splits
    // into 20 h 34 min.
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("123456")), "\"1234\"");
    // Texts longer than 4 characters lose their last two: 5 characters leave 3, and 6 leave 4.
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("12345")), "\"123\"");
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("1234")), "(unchanged)");
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("")), "(unchanged)");
    // Length is counted in characters, not bytes. "12ёё" has 6 bytes but only 4 characters, so it
    // stays. "123ёё" has 5 characters and is cut to "123".
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("12ёё")), "(unchanged)"); // 4 characters
    EXPECT_EQ(Show(ratewise::ShortenDurationForMinutes("123ёё")), "\"123\"");
    // Compared as std::string so the texts are checked, not the pointers.
    EXPECT_EQ(ratewise::JoinCaption(TimeUnit::Seconds), std::string("-> Секунды"));
}

} // namespace
