// The "Аспект/Конвертер" tab of the real main window: aspect group, unit converter, time
// converter and their prompts.
#include "window_fixture.h"

namespace ratewise_test {
namespace {

// The prompt of both source boxes and of whichever target box is given; the computed target box
// shows its own width or height prompt.
const std::wstring kPixels = L"Введите в пикселах";

class ConverterTab : public MainWindowTest {
  protected:
    // Each test starts on the converter tab, index 1.
    void SetUp() override {
        MainWindowTest::SetUp();
        show_tab(1);
    }
    // Clicking first clears a prompt before the text is typed.
    void enter(winui::Edit& box, const std::wstring& text) {
        click_into(box);
        type(box, text);
    }
    std::wstring parts() {
        return texts_of({w().PartHoursBox, w().PartMinutesBox, w().PartSecondsBox}, L":");
    }
};

TEST_F(ConverterTab, StartsWithPromptsAndNoDirection) {
    // The height box is computed in the starting width mode, so it carries the height prompt and
    // is disabled.
    EXPECT_EQ(
        texts_of({w().SourceWidthBox, w().SourceHeightBox, w().TargetWidthBox, w().TargetHeightBox},
                 L"|"),
        kPixels + L"|" + kPixels + L"|" + kPixels + L"|Высота в пикселах");
    EXPECT_TRUE(w().WidthGivenChoice->checked());
    EXPECT_FALSE(w().TargetHeightBox->enabled());
    EXPECT_EQ(w().AmountBox->text(), L"Введите число");
    EXPECT_EQ(w().ResultAmountBox->text(), L"");
    EXPECT_EQ(w().FromUnitBox->item_count(), 10);
    EXPECT_EQ(w().ToUnitBox->item_text(9), L"Тбайт");
    EXPECT_FALSE(w().SplitChoice->checked());
    EXPECT_FALSE(w().JoinChoice->checked());
    // The join label depends on direction and unit: "-> Мин/Сек" until join is chosen, then "->
    // Минуты" or "-> Секунды".
    EXPECT_EQ(w().SplitChoice->text(), L"-> ЧЧ.MM.CC");
    EXPECT_EQ(w().JoinChoice->text(), L"-> Мин/Сек");
    EXPECT_TRUE(w().DurationBox->enabled());
    EXPECT_FALSE(w().PartHoursBox->enabled());
    EXPECT_FALSE(w().PartSecondsLabel->enabled());
    EXPECT_EQ(w().DurationBox->max_length(), 4);
    EXPECT_EQ(w().TimeUnitBox->item_text(1), L"Секунды");
    LONG style = GetWindowLongW(w().PartMinutesBox->handle(), GWL_STYLE);
    EXPECT_TRUE(style & ES_CENTER);
    EXPECT_TRUE(style & ES_NUMBER);
    EXPECT_TRUE(GetWindowLongW(w().FromUnitBox->handle(), GWL_STYLE) & CBS_NOINTEGRALHEIGHT);
    EXPECT_TRUE(GetWindowLongW(w().ResultAmountBox->handle(), GWL_STYLE) & ES_READONLY);
}

struct AspectCase {
    const char* name;
    const wchar_t *w0, *h0;
    bool width_mode;
    const wchar_t* given;
    // The text expected in the computed target box, or its prompt when nothing can be computed.
    const wchar_t* expected; // the other target box
};

// 720×576 with width 640 gives 640×576/720 = 512; height 480 gives 480×720/576 = 600; 4×3 with
// width 5 gives 3.75, shown as 3; a zero source width leaves the prompt.
const AspectCase kAspectCases[] = {
    {"pal_to_640", L"720", L"576", true, L"640", L"512"},
    {"full_hd_inexact_ratio", L"1920", L"1080", true, L"1280", L"720"},
    {"height_given", L"720", L"576", false, L"480", L"600"},
    {"whole_part_never_rounded_up", L"4", L"3", true, L"5", L"3"},
    {"zero_target", L"720", L"576", true, L"0", L"0"},
    {"zero_source_gives_nothing", L"0", L"576", true, L"640", L"Высота в пикселах"},
};

class AspectResults : public ConverterTab, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(AspectResults, KeepsTheProportions) {
    const AspectCase& c = GetParam();
    if (!c.width_mode) press(*w().HeightGivenChoice);
    enter(*w().SourceWidthBox, c.w0);
    enter(*w().SourceHeightBox, c.h0);
    winui::Edit& given = c.width_mode ? *w().TargetWidthBox : *w().TargetHeightBox;
    winui::Edit& result = c.width_mode ? *w().TargetHeightBox : *w().TargetWidthBox;
    enter(given, c.given);
    EXPECT_EQ(result.text(), c.expected);
    // The computed box stays disabled once it holds a result.
    EXPECT_FALSE(result.enabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, AspectResults, ::testing::ValuesIn(kAspectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterTab, AspectPromptsAndModeSwitches) {
    enter(*w().SourceWidthBox, L"720");
    enter(*w().SourceHeightBox, L"576");
    enter(*w().TargetWidthBox, L"640");
    EXPECT_EQ(w().TargetHeightBox->text(), L"512");
    // Emptying a source size shows the result prompt.
    click_into(*w().SourceHeightBox);
    type(*w().SourceHeightBox, L"");
    EXPECT_EQ(w().TargetHeightBox->text(), L"Высота в пикселах");
    // Leaving the empty box refills its prompt.
    click_into(*w().AmountBox);
    EXPECT_EQ(w().SourceHeightBox->text(), kPixels);

    // Height mode at the start leaves the result prompt in the height box; it reads as 0.
    type(*w().SourceHeightBox, L"576");
    press(*w().HeightGivenChoice);
    EXPECT_TRUE(w().TargetHeightBox->enabled());
    EXPECT_FALSE(w().TargetWidthBox->enabled());
    // Switching to height mode keeps both numbers and swaps which box is enabled.
    EXPECT_EQ(w().TargetHeightBox->text(), L"512");
    EXPECT_EQ(w().TargetWidthBox->text(), L"640");
    click_into(*w().TargetHeightBox);
    type(*w().TargetHeightBox, L"");
    // Emptying the given height shows the width prompt in the computed box.
    EXPECT_EQ(w().TargetWidthBox->text(), L"Ширина в пикселах");
    press(*w().WidthGivenChoice);
    // Going back to width mode resets both target boxes to prompts instead of keeping numbers.
    EXPECT_EQ(w().TargetWidthBox->text(), kPixels);
    EXPECT_EQ(w().TargetHeightBox->text(), L"Высота в пикселах");
    EXPECT_TRUE(w().TargetWidthBox->enabled());
    EXPECT_FALSE(w().TargetHeightBox->enabled());
}

TEST_F(ConverterTab, HeightModeAtStartReadsTheResultPromptAsZero) {
    press(*w().HeightGivenChoice);
    EXPECT_EQ(w().TargetHeightBox->text(), L"Высота в пикселах");
    enter(*w().SourceWidthBox, L"720");
    enter(*w().SourceHeightBox, L"576");
    // The height box still holds its prompt, which is read as 0, so the computed width is 0.
    EXPECT_EQ(w().TargetWidthBox->text(), L"0");
    enter(*w().TargetHeightBox, L"288");
    // 288×720/576 = 360.
    EXPECT_EQ(w().TargetWidthBox->text(), L"360");
}

struct UnitCase {
    const char* name;
    const wchar_t* amount;
    int from, to;
    const wchar_t* expected;
};

// Binary prefixes: 1 MB is 1024 KB × 8 = 8192 kbit; 1 Gbit is 1024 Mbit / 8 = 128 MB; 1 byte is
// 8/1024 = 0.0078125 kbit; 1 TB is 2^40 × 8 = 8796093022208 bits.
const UnitCase kUnitCases[] = {
    {"megabyte_to_kilobit", L"1", 7, 1, L"8192"}, {"megabyte_to_megabit", L"1", 7, 2, L"8"},
    {"gigabit_to_megabyte", L"1", 3, 7, L"128"},  {"byte_to_kilobit", L"1", 5, 1, L"0.0078125"},
    {"kilobit_to_bit", L"3", 1, 0, L"3072"},      {"terabyte_to_bit", L"1", 9, 0, L"8796093022208"},
    {"cd_to_kilobit", L"700", 7, 1, L"5734400"},  {"same_unit", L"1234", 4, 4, L"1234"},
};

class UnitResults : public ConverterTab, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UnitResults, ConvertsWithBinaryPrefixes) {
    const UnitCase& c = GetParam();
    choose(*w().FromUnitBox, c.from);
    choose(*w().ToUnitBox, c.to);
    enter(*w().AmountBox, c.amount);
    EXPECT_EQ(w().ResultAmountBox->text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnitResults, ::testing::ValuesIn(kUnitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterTab, UnitChoicesRecomputeAndEmptyAmountClears) {
    enter(*w().AmountBox, L"1");
    choose(*w().FromUnitBox, 7);
    // Choosing the from unit recomputes with the amount already typed: 1 MB into the default
    // target, bits, is 8192×1024 = 8388608.
    EXPECT_EQ(w().ResultAmountBox->text(), L"8388608");
    choose(*w().ToUnitBox, 6);
    EXPECT_EQ(w().ResultAmountBox->text(), L"1024");
    type(*w().AmountBox, L"");
    // An emptied amount clears the result, and refilling the prompt on leaving does not bring a
    // result back.
    EXPECT_EQ(w().ResultAmountBox->text(), L"");
    click_into(*w().DurationBox);
    EXPECT_EQ(w().AmountBox->text(), L"Введите число");
    EXPECT_EQ(w().ResultAmountBox->text(), L"");
}

struct SplitCase {
    const char* name;
    int unit;
    const wchar_t* duration;
    const wchar_t* parts;
};

// 3725 s is 3600 + 2×60 + 5, so 1:2:5; parts are shown without leading zeros.
const SplitCase kSplitCases[] = {
    {"ninety_minutes", 0, L"90", L"1:30:0"},
    {"fifty_nine_minutes", 0, L"59", L"0:59:0"},
    {"zero_minutes", 0, L"0", L"0:0:0"},
    {"seconds", 1, L"3725", L"1:2:5"},
};

class SplitResults : public ConverterTab, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitResults, SplitsTheDuration) {
    const SplitCase& c = GetParam();
    choose(*w().TimeUnitBox, c.unit);
    press(*w().SplitChoice);
    enter(*w().DurationBox, c.duration);
    EXPECT_EQ(parts(), c.parts);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitResults, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterTab, JoinDirectionJoinsAndCorrects) {
    press(*w().JoinChoice);
    EXPECT_TRUE(w().JoinChoice->checked());
    EXPECT_EQ(w().JoinChoice->text(), L"-> Минуты");
    EXPECT_FALSE(w().DurationBox->enabled());
    EXPECT_FALSE(w().DurationLabel->enabled());
    EXPECT_TRUE(w().PartHoursBox->enabled());
    EXPECT_TRUE(w().PartSecondsLabel->enabled());
    enter(*w().PartHoursBox, L"1");
    enter(*w().PartMinutesBox, L"30");
    enter(*w().PartSecondsBox, L"30");
    // 1:30:30 joins to 60 + 30 + 0.5 = 90.5 minutes; after minutes clamp from 75 to 59 it is
    // 119.5.
    EXPECT_EQ(w().DurationBox->text(), L"90.5");
    enter(*w().PartMinutesBox, L"75");
    EXPECT_EQ(w().PartMinutesBox->text(), L"59");
    EXPECT_EQ(w().DurationBox->text(), L"119.5");

    // The unit switch converts the joined value: 119.5 minutes × 60 = 7170 s, and the box then
    // takes up to 10 characters.
    choose(*w().TimeUnitBox, 1);
    EXPECT_EQ(w().JoinChoice->text(), L"-> Секунды");
    EXPECT_EQ(w().DurationBox->text(), L"7170");
    EXPECT_EQ(w().DurationBox->max_length(), 10);
    enter(*w().PartHoursBox, L"2");
    enter(*w().PartMinutesBox, L"0");
    enter(*w().PartSecondsBox, L"0");
    EXPECT_EQ(w().DurationBox->text(), L"7200");

    press(*w().SplitChoice);
    EXPECT_EQ(w().JoinChoice->text(), L"-> Мин/Сек");
    EXPECT_TRUE(w().DurationBox->enabled());
    EXPECT_FALSE(w().PartHoursBox->enabled());
}

TEST_F(ConverterTab, UnitSwitchInSplitModeShortensLongMinuteTexts) {
    press(*w().SplitChoice);
    choose(*w().TimeUnitBox, 1);
    // In split mode the seconds box takes six digits against four for minutes.
    EXPECT_EQ(w().DurationBox->max_length(), 6);
    enter(*w().DurationBox, L"123456");
    // 123456 s is 34×3600 + 17×60 + 36.
    EXPECT_EQ(parts(), L"34:17:36");
    choose(*w().TimeUnitBox, 0);
    // Switching back cuts the text to its first four characters and reads them as minutes: 1234 =
    // 20×60 + 34.
    EXPECT_EQ(w().DurationBox->text(), L"1234");
    EXPECT_EQ(parts(), L"20:34:0");
    EXPECT_EQ(w().DurationBox->max_length(), 4);
}

TEST_F(ConverterTab, NothingIsConvertedBeforeADirectionIsChosen) {
    choose(*w().TimeUnitBox, 1);
    EXPECT_EQ(w().JoinChoice->text(), L"-> Секунды");
    EXPECT_FALSE(w().JoinChoice->checked());
    enter(*w().DurationBox, L"3725");
    // With no direction chosen the parts keep 0:0:0 whatever duration is typed.
    EXPECT_EQ(parts(), L"0:0:0");
    // Emptied boxes of the group come back as "0" once they lose the focus.
    type(*w().DurationBox, L"");
    click_into(*w().AmountBox);
    EXPECT_EQ(w().DurationBox->text(), L"0");
}

} // namespace
} // namespace ratewise_test
