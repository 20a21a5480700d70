/*
 * Checks RecalcBitrate against fixed expectations: the result texts for a table of inputs, the
 * persistent values kept in BitrateState, halves rounding to even, the reasons for giving no
 * result, the clamping of duration texts, and the two frame-size rows against an exact integer
 * rule. The helpers build BitrateInputs from a preset index and three duration texts, then switch
 * on an audio size, an audio bitrate or a custom size. Each helper returns a changed copy, so they
 * can be nested.
 */
#include "bitrate.h"
#include "prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using ratewise::BitrateInputs;
using ratewise::BitrateResult;
using ratewise::BitrateState;
using ratewise::NoResultReason;
using ratewise::RecalcBitrate;

BitrateInputs Preset(int index, const char* h, const char* m, const char* s) {
    BitrateInputs in;
    in.SizePresetIndex = index;
    in.HoursText = h;
    in.MinutesText = m;
    in.SecondsText = s;
    return in;
}

// Turns audio-bitrate mode off, so the audio size text is the one used.
BitrateInputs WithAudioSize(BitrateInputs in, const std::string& mb) {
    in.AudioBitrateMode = false;
    in.AudioSizeText = mb;
    return in;
}

// Leaves the audio mode as it is and sets only the bitrate.
BitrateInputs WithBitrate(BitrateInputs in, double kbps) {
    in.AudioBitrateKbps = kbps;
    return in;
}

BitrateInputs Custom(BitrateInputs in, const std::string& mb) {
    in.CustomSizeMode = true;
    in.CustomSizeText = mb;
    return in;
}

struct ResultCase {
    const char* name;
    BitrateInputs in;
    const char *video_bitrate, *video_track, *audio_track, *res43, *res169;
};

// The expected texts include the display limits: bitrates above 9000 show as "> 9000", those below
// one as "< 1", and tracks under one MB as "< 1 Мб".
TEST(RecalcBitrate, Results) {
    const ResultCase cases[] = {
        {"700 MB, 1:30:00, 128", Preset(0, "1", "30", "0"), "934 Кбит/с", "616 Мб", "84 Мб",
         "512 на 384", "512 на 288"},
        {"2 x 700 MB, 2:00:00, 100 MB audio", WithAudioSize(Preset(1, "2", "0", "0"), "100"),
         "1479 Кбит/с", "1300 Мб", "100 Мб", "640 на 480", "512 на 288"},
        {"short film: bitrate above 9000", Preset(0, "0", "10", "0"), "> 9000 Кбит/с", "691 Мб",
         "9 Мб", "1024 на 768", "1024 на 576"},
        {"audio size 0", WithAudioSize(Preset(0, "1", "0", "0"), "0"), "1593 Кбит/с", "700 Мб",
         "0 Мб", "640 на 480", "512 на 288"},
        {"100 h, 699 MB audio", WithAudioSize(Preset(0, "100", "0", "0"), "699"), "< 1 Кбит/с",
         "1 Мб", "699 Мб", "128 на 96", "256 на 144"},
        {"tiny audio track", WithBitrate(Preset(0, "0", "1", "0"), 2), "> 9000 Кбит/с", "700 Мб",
         "< 1 Мб", "1024 на 768", "1024 на 576"},
        {"tiny video track", WithBitrate(Custom(Preset(0, "0", "0", "59"), "1"), 137), "2 Кбит/с",
         "< 1 Мб", "1 Мб", "128 на 96", "256 на 144"},
        {"custom 1000 MB", Custom(Preset(0, "2", "0", "0"), "1000"), "1010 Кбит/с", "888 Мб",
         "112 Мб", "512 на 384", "512 на 288"},
        {"650 MB preset", Preset(2, "1", "0", "0"), "1351 Кбит/с", "594 Мб", "56 Мб", "576 на 432",
         "512 на 288"},
        {"2 x 650 MB preset", Preset(3, "1", "0", "0"), "2830 Кбит/с", "1244 Мб", "56 Мб",
         "896 на 672", "768 на 432"},
    };
    // Each case starts from a fresh BitrateState, so no values carry over between cases.
    for (const ResultCase& c : cases) {
        BitrateState state;
        const BitrateResult r = RecalcBitrate(c.in, state);
        ASSERT_TRUE(r.HasResult) << c.name;
        EXPECT_EQ(r.VideoBitrateResult, c.video_bitrate) << c.name;
        EXPECT_EQ(r.VideoTrackResult, c.video_track) << c.name;
        EXPECT_EQ(r.AudioTrackResult, c.audio_track) << c.name;
        EXPECT_EQ(r.Resolution43Result, c.res43) << c.name;
        EXPECT_EQ(r.Resolution169Result, c.res169) << c.name;
    }
}

TEST(RecalcBitrate, PersistentValues) {
    BitrateState state;
    RecalcBitrate(Preset(0, "0", "10", "0"), state);
    // 5734400 is 700 x 8192, the kbit in 700 MB at the 8192 kbit per MB the report uses; the
    // expected 691 and 9 add up to that 700.
    EXPECT_EQ(state.TotalSizeKbit, 5734400);
    EXPECT_EQ(state.AudioBitrateValue, 128);
    EXPECT_EQ(state.VideoBitrateValue, 9429); // shown as "> 9000 Кбит/с"
    EXPECT_EQ(state.VideoTrackMb, 691);
    EXPECT_EQ(state.AudioTrackMb, 9);

    // A run that stops early updates only what it reached: size and audio bitrate, not results.
    const BitrateResult none = RecalcBitrate(WithBitrate(Preset(1, "0", "0", "0"), 64), state);
    EXPECT_FALSE(none.HasResult);
    // This is twice 5734400, for the two-disc preset, while the results keep their values from the
    // first run.
    EXPECT_EQ(state.TotalSizeKbit, 11468800);
    EXPECT_EQ(state.AudioBitrateValue, 64);
    EXPECT_EQ(state.VideoBitrateValue, 9429);
    EXPECT_EQ(state.VideoTrackMb, 691);

    // A preset index outside the table keeps the size; size mode keeps the audio bitrate.
    RecalcBitrate(WithAudioSize(Preset(7, "1", "0", "0"), "10"), state);
    EXPECT_EQ(state.TotalSizeKbit, 11468800);
    EXPECT_EQ(state.AudioBitrateValue, 64);
}

// (size - audio) / duration exactly halfway between two whole bitrates goes to the even one.
TEST(RecalcBitrate, HalvesRoundToEven) {
    struct Case {
        double audio_kbps;
        double expected;
    };
    // The expectations fit 8192 kbit less kbps x 2 s, halved. At 1.5 kbit/s that is 8189 / 2 =
    // 4094.5, which goes to 4094; at 0.5 it is 4095.5, which goes to 4096.
    const Case cases[] = {{1.5, 4094}, {0.5, 4096}, {2.5, 4094}, {3.5, 4092}};
    for (const Case& c : cases) {
        BitrateState state;
        RecalcBitrate(WithBitrate(Custom(Preset(0, "0", "0", "2"), "1"), c.audio_kbps), state);
        EXPECT_EQ(state.VideoBitrateValue, c.expected) << c.audio_kbps;
    }
}

TEST(RecalcBitrate, NoResult) {
    struct Case {
        const char* name;
        BitrateInputs in;
        NoResultReason reason;
    };
    const Case cases[] = {
        {"zero duration", Preset(0, "0", "0", "0"), NoResultReason::NoDuration},
        {"empty duration boxes", Preset(0, "", "", ""), NoResultReason::NoDuration},
        {"audio fills the disc", WithBitrate(Preset(0, "5", "0", "0"), 320),
         NoResultReason::AudioNotSmaller},
        {"audio exactly the disc", WithAudioSize(Preset(0, "1", "0", "0"), "700"),
         NoResultReason::AudioNotSmaller},
        {"custom size still prompting", Custom(Preset(0, "1", "0", "0"), ratewise::kSizePrompt),
         NoResultReason::NoTargetSize},
        {"custom size empty", Custom(Preset(0, "1", "0", "0"), ""), NoResultReason::NoTargetSize},
        {"custom size 0", Custom(Preset(0, "1", "0", "0"), "0"), NoResultReason::NoTargetSize},
        {"audio size prompting", WithAudioSize(Preset(0, "1", "0", "0"), ratewise::kSizePrompt),
         NoResultReason::NoAudioSize},
        {"audio size empty", WithAudioSize(Preset(0, "1", "0", "0"), ""),
         NoResultReason::NoAudioSize},
    };
    for (const Case& c : cases) {
        BitrateState state;
        const BitrateResult r = RecalcBitrate(c.in, state);
        EXPECT_FALSE(r.HasResult) << c.name;
        EXPECT_EQ(r.Reason, c.reason) << c.name;
        // Joining all five texts checks in one comparison that every one of them is empty.
        EXPECT_EQ(r.VideoBitrateResult + r.VideoTrackResult + r.AudioTrackResult +
                      r.Resolution43Result + r.Resolution169Result,
                  "")
            << c.name;
    }
}

TEST(RecalcBitrate, ClampsDurationTexts) {
    BitrateState state, reference_state;
    // Hours above 100 and minutes or seconds above 59 are expected back at those limits, and the
    // reference run shows the limited values are also the ones the results are computed from.
    const BitrateResult r = RecalcBitrate(Preset(0, "150", "75", "60"), state);
    EXPECT_EQ(r.HoursText, "100");
    EXPECT_EQ(r.MinutesText, "59");
    EXPECT_EQ(r.SecondsText, "59");
    const BitrateResult reference = RecalcBitrate(Preset(0, "100", "59", "59"), reference_state);
    EXPECT_EQ(state.VideoBitrateValue, reference_state.VideoBitrateValue);
    EXPECT_EQ(r.AudioTrackResult, reference.AudioTrackResult);

    const BitrateResult kept = RecalcBitrate(Preset(0, "100", "59", "007"), state);
    EXPECT_EQ(kept.HoursText, "100");
    EXPECT_EQ(kept.SecondsText, "007"); // texts within range stay exactly as typed
}

// The frame-size rows against the exact rule: the estimate is 16 x sqrt(bitrate x 1024 / 933)
// for both aspects, so a row bound B is reached when B^2 x 933 <= 262144 x bitrate, which whole
// numbers decide without rounding.
TEST(RecalcBitrate, FrameSizesFollowExactRows) {
    // v runs far past 3617, the first value where 1008^2 x 933 <= 262144 x v holds and both rows
    // reach 1024.
    for (std::int64_t v = 0; v <= 120000; ++v) {
        const std::int64_t scaled = 262144 * v;
        int width43 = 128;
        // Fourteen 4:3 bounds, from 176 to 1008, take the width from 128 up to 1024. Widths stay
        // multiples of 64, so width x 3 / 4 is exact.
        for (std::int64_t bound = 176; bound <= 1008; bound += 64)
            if (bound * bound * 933 <= scaled) width43 += 64;
        int width169 = 256;
        // Three 16:9 bounds, 480, 736 and 992, take the width from 256 to 1024 in steps of 256,
        // which keeps width x 9 / 16 whole.
        for (std::int64_t bound = 480; bound <= 992; bound += 256)
            if (bound * bound * 933 <= scaled) width169 += 256;
        const std::string expected43 =
            std::to_string(width43) + " на " + std::to_string(width43 * 3 / 4);
        const std::string expected169 =
            std::to_string(width169) + " на " + std::to_string(width169 * 9 / 16);
        // ASSERT stops at the first wrong v instead of reporting thousands of failures.
        ASSERT_EQ(ratewise::Resolution43Text(static_cast<double>(v)), expected43) << v;
        ASSERT_EQ(ratewise::Resolution169Text(static_cast<double>(v)), expected169) << v;
    }
}

TEST(AudioBitrateList, Items) {
    EXPECT_EQ(ratewise::AudioBitrateItemText(0), "2 кбит/с");
    EXPECT_EQ(ratewise::AudioBitrateItemText(ratewise::kDefaultAudioBitrateIndex), "128 кбит/с");
    EXPECT_EQ(ratewise::AudioBitrateItemText(21), "320 кбит/с");
    // 22 is one past the last item, so the expected text is empty.
    EXPECT_EQ(ratewise::AudioBitrateItemText(22), "");
}

} // namespace
