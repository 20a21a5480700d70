// The "Битрейт" tab of the real main window: results, corrections, modes, prompts and the
// audio file sources.
#include "window_fixture.h"

namespace ratewise_test {
namespace {

// The prompt both MB boxes (audio size and custom size) show while empty and unfocused; tests
// compare against it to tell a prompt from typed text.
const std::wstring kSizePrompt = L"Введите значение в Мб";
// The prompt of the audio path box, shown again whenever the box is emptied or audio size mode is
// left.
const std::wstring kPathPrompt = L"Введите путь к файлу";

// Fixture on the real main window with helpers that act as a user would: click a box, then type,
// so focus handling runs before the text changes.
class BitrateTab : public MainWindowTest {
  protected:
    // Joins the five result labels with " | ", so one comparison covers them all and a window with
    // no result reads " |  |  |  | ".
    std::wstring results() {
        return texts_of({w().VideoBitrateResult, w().VideoTrackResult, w().AudioTrackResult,
                         w().Resolution43Result, w().Resolution169Result},
                        L" | ");
    }
    // The Save Results menu item follows the results: the cases below expect it enabled exactly
    // when figures are shown.
    bool save_enabled() { return w().menu->enabled(ratewise::kSaveResultsItem); }
    // Each box is clicked before it is typed into, so the focus handlers (prompt clearing,
    // restoring other boxes) run in the same order as for a user, and the result is recomputed
    // after each box.
    void duration(const std::wstring& h, const std::wstring& m, const std::wstring& s) {
        click_into(*w().HoursBox);
        type(*w().HoursBox, h);
        click_into(*w().MinutesBox);
        type(*w().MinutesBox, m);
        click_into(*w().SecondsBox);
        type(*w().SecondsBox, s);
    }
    // Size mode is chosen first because the audio size box stays disabled while the bitrate list
    // is in use.
    void audio_size(const std::wstring& mb) {
        press(*w().AudioSizeChoice);
        click_into(*w().AudioSizeBox);
        type(*w().AudioSizeBox, mb);
    }
};

TEST_F(BitrateTab, StartsWithDefaultsAndNoResult) {
    EXPECT_EQ(GetWindowTextLengthW(w().handle()), 34);
    EXPECT_EQ(w().text(), ratewise::kProgramTitle);
    // Preset index 0 is the default; index 4, the last entry, switches the page to custom mode and
    // is used as such throughout.
    EXPECT_EQ(w().SizePresetBox->item_text(w().SizePresetBox->selected()), L"1 CD (700 МБ)");
    EXPECT_EQ(w().SizePresetBox->item_count(), 5);
    EXPECT_EQ(w().SizePresetBox->item_text(1), L"2 CD (2 х 700 МБ)");
    EXPECT_EQ(w().SizePresetBox->item_text(4), L"Custom...");
    // The cases pass list indices rather than texts: 21 is the last entry, 320 kbit/s.
    EXPECT_EQ(w().AudioBitrateBox->item_count(), 22);
    EXPECT_EQ(w().AudioBitrateBox->item_text(0), L"2 кбит/с");
    EXPECT_EQ(w().AudioBitrateBox->item_text(21), L"320 кбит/с");
    EXPECT_EQ(w().AudioBitrateBox->item_text(w().AudioBitrateBox->selected()), L"128 кбит/с");
    EXPECT_EQ(texts_of({w().HoursBox, w().MinutesBox, w().SecondsBox}, L":"), L"0:0:0");
    EXPECT_TRUE(w().AudioBitrateChoice->checked());
    EXPECT_FALSE(w().AudioSizeChoice->checked());
    EXPECT_EQ(w().AudioSizeBox->text(), kSizePrompt);
    EXPECT_EQ(w().AudioPathBox->text(), kPathPrompt);
    EXPECT_EQ(w().CustomSizeBox->text(), kSizePrompt);
    // All the audio-file controls start disabled because audio bitrate mode is checked.
    for (winui::Control* off : std::initializer_list<winui::Control*>{
             w().AudioSizeBox, w().AudioPathBox, w().AudioFileLabel, w().BrowseButton})
        EXPECT_FALSE(off->enabled());
    EXPECT_FALSE(w().PresetsReturnBox->visible());
    EXPECT_FALSE(w().CustomSizeBox->visible());
    EXPECT_EQ(results(), L" |  |  |  | ");
    EXPECT_FALSE(save_enabled());
    // Length limits bound what can be typed: three digits of hours, two of minutes, four for
    // either MB size.
    EXPECT_EQ(w().HoursBox->max_length(), 3);
    EXPECT_EQ(w().MinutesBox->max_length(), 2);
    EXPECT_EQ(w().CustomSizeBox->max_length(), 4);
    EXPECT_EQ(w().AudioSizeBox->max_length(), 4);
}

TEST_F(BitrateTab, WindowIsFixedCentredAndLaidOutAsDrawn) {
    RECT client{};
    GetClientRect(w().handle(), &client);
    EXPECT_EQ(client.right, 437);
    EXPECT_EQ(client.bottom, 286);
    LONG style = GetWindowLongW(w().handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    MINMAXINFO info{};
    SendMessageW(w().handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT frame{};
    GetWindowRect(w().handle(), &frame);
    // The maximum track width and minimum track height equal the window's own frame size.
    EXPECT_EQ(info.ptMaxTrackSize.x, frame.right - frame.left);
    EXPECT_EQ(info.ptMinTrackSize.y, frame.bottom - frame.top);
    // A tolerance of one pixel allows for halving odd sizes.
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    struct Placement {
        winui::Control* control;
        // Coordinates are relative to each control's parent, not to the window.
        RECT expected; // left, top, right, bottom within the parent
    };
    const Placement placements[] = {
        {w().HoursBox, {223, 24, 248, 46}},           {w().MinutesBox, {284, 24, 309, 46}},
        {w().SecondsBox, {350, 24, 376, 46}},         {w().HoursSpin, {248, 24, 260, 46}},
        {w().SecondsSpin, {376, 24, 388, 46}},        {w().CustomSizeBox, {27, 27, 190, 44}},
        {w().BrowseButton, {24, 199, 209, 223}},      {w().VideoBitrateResult, {92, 18, 177, 32}},
        {w().Resolution169Result, {93, 32, 177, 46}},
    };
    for (const auto& p : placements) {
        RECT r = p.control->bounds();
        EXPECT_EQ(r.left, p.expected.left);
        EXPECT_EQ(r.top, p.expected.top);
        EXPECT_EQ(r.right, p.expected.right);
        EXPECT_EQ(r.bottom, p.expected.bottom);
    }
    EXPECT_TRUE(w().VideoBitrateResult->font().bold);
    EXPECT_EQ(w().HoursBox->font().face, L"MS Sans Serif");
    EXPECT_EQ(w().HoursBox->font().height, 10);
}

struct BitrateCase {
    const char* name;
    // A negative preset chooses index 4 and types custom_size only when it is not empty.
    int preset;                 // -1: custom size
    const wchar_t* custom_size; // typed into CustomSizeBox in custom mode
    const wchar_t *hours, *minutes, *seconds;
    int audio_index;           // -1: audio size mode
    const wchar_t* audio_size; // typed in audio size mode
    // An empty text expands to the all-empty result string and a disabled Save item.
    const wchar_t* results;    // "" when no result is shown
};

// In film_on_one_cd 1:30:00 is 5400 s; 128 kbit/s over it is 128×5400/8/1024 = 84.375 MB, shown as
// 84, leaving 616 of 700 MB for video. Figures past the range show as bounds: 691 MB in 600 s
// gives "> 9000", 1 MB in 100 hours "< 1". No result appears for zero duration, when 320 kbit/s
// for 5 hours (about 703 MB) exceeds the 700 MB disc, or with a custom size left on its prompt.
const BitrateCase kBitrateCases[] = {
    {"film_on_one_cd", 0, L"", L"1", L"30", L"0", 16, L"",
     L"934 Кбит/с | 616 Мб | 84 Мб | 512 на 384 | 512 на 288"},
    {"two_cds_audio_size", 1, L"", L"2", L"0", L"0", -1, L"100",
     L"1479 Кбит/с | 1300 Мб | 100 Мб | 640 на 480 | 512 на 288"},
    {"short_clip_above_9000", 0, L"", L"0", L"10", L"0", 16, L"",
     L"> 9000 Кбит/с | 691 Мб | 9 Мб | 1024 на 768 | 1024 на 576"},
    {"long_film_below_one", 0, L"", L"100", L"0", L"0", -1, L"699",
     L"< 1 Кбит/с | 1 Мб | 699 Мб | 128 на 96 | 256 на 144"},
    {"audio_size_zero", 0, L"", L"1", L"0", L"0", -1, L"0",
     L"1593 Кбит/с | 700 Мб | 0 Мб | 640 на 480 | 512 на 288"},
    {"custom_size", -1, L"1000", L"1", L"0", L"0", 16, L"",
     L"2148 Кбит/с | 944 Мб | 56 Мб | 768 на 576 | 768 на 432"},
    {"zero_duration", 0, L"", L"0", L"0", L"0", 16, L"", L""},
    {"audio_fills_the_disc", 0, L"", L"5", L"0", L"0", 21, L"", L""},
    {"audio_size_equals_target", 2, L"", L"1", L"0", L"0", -1, L"650", L""},
    {"custom_without_size", -1, L"", L"1", L"0", L"0", 16, L"", L""},
};

class BitrateResults : public BitrateTab, public ::testing::WithParamInterface<BitrateCase> {};

TEST_P(BitrateResults, ShowsTheComputedFigures) {
    const BitrateCase& c = GetParam();
    if (c.preset >= 0) {
        choose(*w().SizePresetBox, c.preset);
    } else {
        choose(*w().SizePresetBox, 4);
        // Leaving the custom box untyped keeps its prompt, which must count as no size.
        if (*c.custom_size) {
            click_into(*w().CustomSizeBox);
            type(*w().CustomSizeBox, c.custom_size);
        }
    }
    duration(c.hours, c.minutes, c.seconds);
    if (c.audio_index >= 0)
        choose(*w().AudioBitrateBox, c.audio_index);
    else
        audio_size(c.audio_size);
    std::wstring expected = *c.results ? c.results : L" |  |  |  | ";
    EXPECT_EQ(results(), expected);
    // Save must be enabled exactly when the case expects figures.
    EXPECT_EQ(save_enabled(), *c.results != L'\0');
}

INSTANTIATE_TEST_SUITE_P(Cases, BitrateResults, ::testing::ValuesIn(kBitrateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitrateTab, DurationAboveItsRangeIsCorrectedAndUsed) {
    duration(L"0", L"75", L"0");
    // The minutes are clamped to 59 and the clamped value is used: 0:59:00 with 128 kbit/s audio
    // gives 1492, not a 75-minute figure.
    EXPECT_EQ(w().MinutesBox->text(), L"59");
    EXPECT_EQ(w().VideoBitrateResult->text(), L"1492 Кбит/с"); // computed with 59 minutes
    // Hours clamp to 100 and seconds to 59, although the hours box takes three digits.
    type(*w().HoursBox, L"250");
    type(*w().SecondsBox, L"99");
    EXPECT_EQ(texts_of({w().HoursBox, w().MinutesBox, w().SecondsBox}, L":"), L"100:59:59");
    // Letters never reach a digits box, and a box takes no more than its maximum length.
    type(*w().SecondsBox, L"a7b");
    EXPECT_EQ(w().SecondsBox->text(), L"7");
    type(*w().HoursBox, L"12345");
    // The result is 100, the hours maximum, not the first three digits of what was typed.
    EXPECT_EQ(w().HoursBox->text(), L"100");
}

TEST_F(BitrateTab, SpinArrowsStepTheBoxValue) {
    duration(L"1", L"30", L"0");
    // A click on the spin's upper arrow.
    RECT spin{};
    GetClientRect(w().MinutesSpin->handle(), &spin);
    // Half across the spin and 3 px from its top lies on the upper arrow; a down and up pair make
    // one click, and pump() delivers the notifications it causes.
    LPARAM upper = MAKELPARAM(spin.right / 2, 3);
    SendMessageW(w().MinutesSpin->handle(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
    SendMessageW(w().MinutesSpin->handle(), WM_LBUTTONUP, 0, upper);
    pump();
    EXPECT_EQ(w().MinutesBox->text(), L"31");
    // The step recomputes too: 1:31:00 is 5460 s, giving 922 kbit/s.
    EXPECT_EQ(w().VideoBitrateResult->text(), L"922 Кбит/с");
    // The box's value moves the spin: the next step starts from what was typed.
    type(*w().MinutesBox, L"45");
    SendMessageW(w().MinutesSpin->handle(), WM_LBUTTONDOWN, MK_LBUTTON, upper);
    SendMessageW(w().MinutesSpin->handle(), WM_LBUTTONUP, 0, upper);
    pump();
    EXPECT_EQ(w().MinutesBox->text(), L"46");
}

TEST_F(BitrateTab, TabKeysFollowTheCreationOrder) {
    // A posted WM_KEYDOWN carries no modifiers, so Shift is set in the thread's keyboard state for
    // the Tab handling to see, then cleared so later keys are plain.
    auto key = [&](bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        pump();
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    w().SizePresetBox->focus();
    key(false); // the hidden custom-size controls are skipped
    EXPECT_EQ(GetFocus(), w().HoursBox->handle());
    key(false);
    EXPECT_EQ(GetFocus(), w().MinutesBox->handle());
    key(false);
    EXPECT_EQ(GetFocus(), w().SecondsBox->handle());
    // Two Shift+Tab presses walk back from SecondsBox through MinutesBox to HoursBox.
    key(true);
    key(true);
    EXPECT_EQ(GetFocus(), w().HoursBox->handle());
}

TEST_F(BitrateTab, CustomModeSwitchesBothWays) {
    choose(*w().SizePresetBox, 4);
    EXPECT_FALSE(w().SizePresetBox->visible());
    EXPECT_TRUE(w().PresetsReturnBox->visible());
    EXPECT_TRUE(w().CustomSizeBox->visible());
    // The custom box lies over the return list's text, so it comes before it in z-order.
    bool custom_first = false;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT walks down the z-order, so whichever of the
    // two boxes is met first lies above the other.
    for (HWND c = GetWindow(w().BitratePage->handle(), GW_CHILD); c;
         c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == w().CustomSizeBox->handle()) {
            custom_first = true;
            break;
        }
        if (c == w().PresetsReturnBox->handle()) break;
    }
    EXPECT_TRUE(custom_first);
    EXPECT_EQ(w().CustomSizeBox->text(), kSizePrompt);

    duration(L"1", L"30", L"0");
    // The custom box still shows its prompt, so no size is known and no result is shown.
    EXPECT_EQ(w().VideoBitrateResult->text(), L"");
    click_into(*w().CustomSizeBox);
    type(*w().CustomSizeBox, L"1400");
    // 1400 MB in 5400 s: after 84 MB of audio, 1316 MB of video gives 1996 kbit/s.
    EXPECT_EQ(w().VideoBitrateResult->text(), L"1996 Кбит/с");

    // Custom sync: a mouse-down on another Bitrate box copies the custom value into the list.
    click_into(*w().HoursBox);
    // The synced value becomes item 0 of the return list and is selected there.
    EXPECT_EQ(w().PresetsReturnBox->item_text(0), L"1400");
    EXPECT_EQ(w().PresetsReturnBox->selected(), 0);

    // Return-list item 1 selects preset 0, so the return list's items sit one place after the
    // presets they lead back to; 934 is again the one-CD figure.
    choose(*w().PresetsReturnBox, 1);
    EXPECT_TRUE(w().SizePresetBox->visible());
    EXPECT_FALSE(w().PresetsReturnBox->visible());
    EXPECT_FALSE(w().CustomSizeBox->visible());
    EXPECT_EQ(w().SizePresetBox->selected(), 0);
    EXPECT_EQ(w().VideoBitrateResult->text(), L"934 Кбит/с");

    // Back in custom mode the box still holds the last custom value.
    choose(*w().SizePresetBox, 4);
    EXPECT_EQ(w().CustomSizeBox->text(), L"1400");
    EXPECT_EQ(w().VideoBitrateResult->text(), L"1996 Кбит/с");
}

TEST_F(BitrateTab, PromptsLeaveAndComeBack) {
    choose(*w().SizePresetBox, 4);
    click_into(*w().CustomSizeBox);
    EXPECT_EQ(w().CustomSizeBox->text(), L"");
    click_into(*w().HoursBox);
    EXPECT_EQ(w().CustomSizeBox->text(), kSizePrompt);

    // An emptied duration box keeps its empty text until another box is clicked, then reads 0.
    type(*w().MinutesBox, L"");
    EXPECT_EQ(w().MinutesBox->text(), L"");
    click_into(*w().SecondsBox);
    EXPECT_EQ(w().MinutesBox->text(), L"0");

    // A mouse-down on the custom box restores the other boxes before clearing its own prompt.
    type(*w().SecondsBox, L"");
    click_into(*w().CustomSizeBox);
    EXPECT_EQ(w().SecondsBox->text(), L"0");
    EXPECT_EQ(w().CustomSizeBox->text(), L"");

    // Switching to the converter tab refills the emptied Bitrate boxes.
    click_into(*w().HoursBox);
    // Both the custom box and the hours box are emptied so the tab switch must restore each in its
    // own way: prompt for one, 0 for the other.
    type(*w().CustomSizeBox, L"");
    type(*w().HoursBox, L"");
    show_tab(1);
    EXPECT_EQ(w().HoursBox->text(), L"0");
    EXPECT_EQ(w().CustomSizeBox->text(), kSizePrompt);
}

TEST_F(BitrateTab, AudioModesSwitchControlsAndTexts) {
    duration(L"1", L"30", L"0");
    press(*w().AudioSizeChoice);
    EXPECT_TRUE(w().AudioSizeChoice->checked());
    EXPECT_FALSE(w().AudioBitrateChoice->checked());
    EXPECT_TRUE(w().AudioSizeBox->enabled());
    EXPECT_TRUE(w().AudioPathBox->enabled());
    EXPECT_TRUE(w().AudioFileLabel->enabled());
    EXPECT_TRUE(w().BrowseButton->enabled());
    EXPECT_FALSE(w().AudioBitrateBox->enabled());
    EXPECT_EQ(w().VideoBitrateResult->text(), L""); // both audio boxes show their prompts
    EXPECT_FALSE(save_enabled());

    click_into(*w().AudioSizeBox);
    EXPECT_EQ(w().AudioSizeBox->text(), L"");
    type(*w().AudioSizeBox, L"100");
    // A typed audio size is shown unchanged as the audio track result.
    EXPECT_EQ(w().AudioTrackResult->text(), L"100 Мб");

    press(*w().AudioBitrateChoice);
    EXPECT_FALSE(w().AudioSizeBox->enabled());
    EXPECT_FALSE(w().BrowseButton->enabled());
    EXPECT_TRUE(w().AudioBitrateBox->enabled());
    // Leaving size mode puts both prompts back, and the result returns from the list's bitrate.
    EXPECT_EQ(w().AudioSizeBox->text(), kSizePrompt);
    EXPECT_EQ(w().AudioPathBox->text(), kPathPrompt);
    EXPECT_EQ(w().VideoBitrateResult->text(), L"934 Кбит/с");
}

TEST_F(BitrateTab, AudioFileSizeComesFromDroppedOrTypedFiles) {
    duration(L"1", L"30", L"0");
    // This file is one byte short of 4 MiB, yet shows as 3: file sizes are truncated to whole MB.
    std::wstring sound = make_file(L"Звук.mp3", 3 * 1048576 + 1048575);
    std::wstring other = make_file(L"other.wav", 50 * 1048576);
    press(*w().AudioSizeChoice);

    // Of two dropped files only the first is taken.
    drop_files(*w().AudioPathBox, {sound, other});
    EXPECT_EQ(w().AudioPathBox->text(), sound);
    EXPECT_EQ(w().AudioSizeBox->text(), L"3");
    EXPECT_EQ(w().AudioTrackResult->text(), L"3 Мб");

    click_into(*w().AudioPathBox);
    type(*w().AudioPathBox, other);
    // A key-up in the path box rereads the typed path; here it names the 50 MiB file.
    key_up(*w().AudioPathBox, 'V');
    EXPECT_EQ(w().AudioSizeBox->text(), L"50");

    // A typed path to no file empties the size box, and with it the results.
    type(*w().AudioPathBox, temp_folder() + L"\\missing.mp3");
    key_up(*w().AudioPathBox, 'S');
    EXPECT_EQ(w().AudioSizeBox->text(), L"");
    EXPECT_EQ(w().VideoBitrateResult->text(), L"");

    type(*w().AudioPathBox, temp_folder()); // a folder is not a file
    key_up(*w().AudioPathBox, 'R');
    EXPECT_EQ(w().AudioSizeBox->text(), L"");

    // This dropped path is never created, yet it gives 0 rather than the empty box a typed missing
    // path gives.
    drop_files(*w().AudioPathBox, {temp_folder() + L"\\gone.mp3"});
    EXPECT_EQ(w().AudioSizeBox->text(), L"0");
    EXPECT_EQ(w().AudioTrackResult->text(), L"0 Мб");

    // An empty path changes nothing.
    type(*w().AudioPathBox, L"");
    // A Backspace key-up on an empty path leaves the previous size of 0 in place.
    key_up(*w().AudioPathBox, VK_BACK);
    EXPECT_EQ(w().AudioSizeBox->text(), L"0");
}

} // namespace
} // namespace ratewise_test
