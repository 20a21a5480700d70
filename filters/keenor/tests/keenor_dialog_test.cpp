// The settings dialog of the real Windows plug-in, driven with window messages.
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "plugin_dialog_test.h"
#include "filter_instance.h"
#include "keenor_record.h"
#include "keenor_resource.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>

namespace {

using namespace testing_support;

// The window caption handed to the fixture together with the plug-in file; the tests reach the
// dialog only through the window that `open` passes to their callback.
const wchar_t kCaption[] = L"Tovra Smart Sharpen Options";

// Each test calls `open` with a callback that drives the dialog window. `open` returns 0 after OK
// and 1 after Cancel. `record()` gives the instance's record before, during and after the dialog,
// so a test can set values first and then compare what the controls show with what the record
// holds.
class KeenorDialog : public PluginDialogTest<KeenorRecord> {
  protected:
    KeenorDialog() : PluginDialogTest("Keenor.vdf", kCaption) {}
    // A user's choice in the preset list: the selection and the notification it sends.
    static void choose_preset(HWND dlg, int index) {
        HWND list = GetDlgItem(dlg, IDC_PRESET);
        // Setting the selection by message sends no notification to the parent, so the next step
        // sends the CBN_SELCHANGE that a user's pick would send. Without it the dialog would never
        // apply the preset.
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_PRESET, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }
    // Copies the first kKeenorSettingsSize bytes of the record. Two snapshots then compare with
    // ==, which proves that every setting kept its exact bytes, not only the fields a test names.
    std::vector<std::uint8_t> settings() {
        auto* bytes = reinterpret_cast<const std::uint8_t*>(record());
        return {bytes, bytes + kKeenorSettingsSize};
    }
};

std::wstring list_item(HWND dlg, int index) {
    // Zero-filled, so an index that CB_GETLBTEXT rejects without writing gives an empty string
    // rather than stale characters.
    wchar_t text[128] = {};
    SendDlgItemMessageW(dlg, IDC_PRESET, CB_GETLBTEXT, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(KeenorDialog, OpensWithTheInstanceAndLocksTheDetailControls) {
    int result = open([](HWND dlg) {
        const wchar_t* names[] = {L"Small overall", L"Small overall and borders", L"Overall",
                                  L"Borders",       L"Overall and borders",       L"Mad"};
        // ASSERT rather than EXPECT, because the loop below reads six entries by index.
        ASSERT_EQ(SendDlgItemMessageW(dlg, IDC_PRESET, CB_GETCOUNT, 0, 0), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(list_item(dlg, i), names[i]);
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_PRESET, CB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(is_checked(dlg, IDC_VIEW_ORIGINAL));
        EXPECT_FALSE(is_checked(dlg, IDC_MORE_SHARPEN));
        EXPECT_FALSE(is_checked(dlg, IDC_TUNE_AREAS));
        EXPECT_TRUE(is_checked(dlg, IDC_INDEPENDENT));
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_CORRECTION, TBM_GETRANGEMAX, 0, 0), 500);
        // The correction trackbar counts hundredths: position 150 is a correction of 1.50, and the
        // maximum of 500 is 5.00.
        EXPECT_EQ(trackbar_position(dlg, IDC_CORRECTION), 150);
        EXPECT_EQ(item_text(dlg, IDC_CORRECTION_TEXT), L"1.50");
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_STRENGTH, TBM_GETRANGEMIN, 0, 0), 5);
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_STRENGTH, TBM_GETRANGEMAX, 0, 0), 14);
        EXPECT_EQ(trackbar_position(dlg, IDC_STRENGTH), 10);
        EXPECT_EQ(item_text(dlg, IDC_STRENGTH_TEXT), L"10");
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_THRESHOLD, TBM_GETRANGEMIN, 0, 0), 1);
        EXPECT_EQ(trackbar_position(dlg, IDC_THRESHOLD), 50);
        // The threshold trackbar counts thousands: position 50 shows as 50000, the pixel_threshold
        // of a new instance.
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"50000");
        // Every detail control starts disabled, even the strength and threshold texts, while the
        // strength trackbar itself stays enabled.
        for (int id : {IDC_MORE_OPTIONS, IDC_TUNE_AREAS, IDC_INDEPENDENT, IDC_STRENGTH_LABEL,
                       IDC_STRENGTH_TEXT, IDC_THRESHOLD_LABEL, IDC_THRESHOLD_TEXT, IDC_THRESHOLD,
                       IDC_MORE_SHARPEN, IDC_CORRECTION, IDC_CORRECTION_TEXT, IDC_CORRECTION_LABEL})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
        for (int id : {IDC_PRESET, IDC_VIEW_ORIGINAL, IDC_STRENGTH, IDC_PREVIEW, IDC_MORE_STUFF,
                       IDOK, IDCANCEL})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
        // Keeps a picture of the opened dialog; the test only requires a non-empty result.
        EXPECT_FALSE(save_window_png(dlg, "keenor_dialog").empty());
        // Preview, then OK: after the dialog the record points at the instance's preview, which
        // got exactly one InitButton and one Toggle.
        click(dlg, IDC_PREVIEW);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record()->preview, &instance_.preview());
    EXPECT_EQ(instance_.preview().count("InitButton"), 1);
    EXPECT_EQ(instance_.preview().count("Toggle"), 1);
}

// Opening fills the list and selects the instance's preset without applying it: settings that
// differ from their preset's values stay as they are.
TEST_F(KeenorDialog, FillingTheListDoesNotApplyAPreset) {
    // Values that would be overwritten if opening applied preset 2, so `settings()` would then
    // differ from the snapshot.
    record()->preset = 2;
    record()->correction = 3.3;
    record()->strength = 7;
    const auto before = settings();
    int result = open([](HWND dlg) {
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_PRESET, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(item_text(dlg, IDC_CORRECTION_TEXT), L"3.30");
        // A correction of 3.3 puts the hundredths trackbar at 330.
        EXPECT_EQ(trackbar_position(dlg, IDC_CORRECTION), 330);
        EXPECT_EQ(item_text(dlg, IDC_STRENGTH_TEXT), L"7");
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(settings(), before);
    // Nothing changed, so the dialog asks for no new frame.
    EXPECT_EQ(instance_.preview().count("RedoFrame"), 0);
}

TEST_F(KeenorDialog, ChoosingMadSetsEveryValueAndOkKeepsIt) {
    int result = open([this](HWND dlg) {
        // Index 5 is "Mad", the last list entry.
        choose_preset(dlg, 5);
        EXPECT_EQ(record()->correction, 5.0);
        EXPECT_EQ(trackbar_position(dlg, IDC_CORRECTION), 500);
        EXPECT_EQ(item_text(dlg, IDC_CORRECTION_TEXT), L"5.00");
        EXPECT_TRUE(is_checked(dlg, IDC_MORE_SHARPEN));
        EXPECT_FALSE(is_checked(dlg, IDC_INDEPENDENT));
        EXPECT_EQ(trackbar_position(dlg, IDC_STRENGTH), 6);
        EXPECT_EQ(item_text(dlg, IDC_STRENGTH_TEXT), L"6");
        EXPECT_EQ(trackbar_position(dlg, IDC_THRESHOLD), 100);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"100000");
        // The preset sets and checks the box, but the control keeps its disabled state.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_MORE_SHARPEN))); // still locked
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    const KeenorRecord* r = record();
    EXPECT_EQ(r->preset, 5);
    EXPECT_EQ(r->correction, 5.0);
    EXPECT_EQ(r->more_sharpen, 1);
    EXPECT_EQ(r->tune_areas, 0);
    EXPECT_EQ(r->independent_usage, 0);
    EXPECT_EQ(r->strength, 6);
    EXPECT_EQ(r->pixel_threshold, 100000);
    EXPECT_EQ(r->controls_locked, 1);
    // One new frame for the one preset change.
    EXPECT_EQ(instance_.preview().count("RedoFrame"), 1);
}

TEST_F(KeenorDialog, SlidersAndBoxesChangeTheInstanceAtOnce) {
    int result = open([this](HWND dlg) {
        // Moving to the current position changes no value and asks for no frame.
        move_trackbar(dlg, IDC_CORRECTION, 150); // the position it has: nothing changes
        EXPECT_EQ(instance_.preview().count("RedoFrame"), 0);
        move_trackbar(dlg, IDC_CORRECTION, 237);
        EXPECT_DOUBLE_EQ(record()->correction, 2.37);
        EXPECT_EQ(item_text(dlg, IDC_CORRECTION_TEXT), L"2.37");
        move_trackbar(dlg, IDC_CORRECTION, 150);
        EXPECT_EQ(record()->correction, 1.5);
        EXPECT_EQ(item_text(dlg, IDC_CORRECTION_TEXT), L"1.50");
        move_trackbar(dlg, IDC_STRENGTH, 13);
        EXPECT_EQ(record()->strength, 13);
        EXPECT_EQ(item_text(dlg, IDC_STRENGTH_TEXT), L"13");
        move_trackbar(dlg, IDC_THRESHOLD, 7);
        EXPECT_EQ(record()->pixel_threshold, 7000);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"7000");
        click(dlg, IDC_VIEW_ORIGINAL);
        EXPECT_EQ(record()->view_original, 1);
        // Five requests: the moves to 237, back to 150, strength 13 and threshold 7, and the
        // click. The first move to 150 adds none.
        EXPECT_EQ(instance_.preview().count("RedoFrame"), 5);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    // Moving the sliders leaves the chosen preset at 0.
    EXPECT_EQ(record()->preset, 0);
    EXPECT_EQ(record()->strength, 13);
}

TEST_F(KeenorDialog, CancelRestoresTheEarlierPresetAndSettings) {
    const auto before = settings();
    int result = open([this](HWND dlg) {
        choose_preset(dlg, 5);
        move_trackbar(dlg, IDC_CORRECTION, 420);
        click(dlg, IDC_VIEW_ORIGINAL);
        EXPECT_EQ(record()->preset, 5);
        EXPECT_DOUBLE_EQ(record()->correction, 4.2);
        click(dlg, IDCANCEL);
    });
    // Cancel returns 1 and puts back the whole snapshot, although the preset, the correction and
    // the original view all changed while the dialog was open.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(record()->preset, 0);
    EXPECT_EQ(record()->correction, 1.5);
}

// A preset, then the sliders (the detail ones greyed, but a message still moves them).
TEST_F(KeenorDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    open([](HWND dlg) {
        choose_preset(dlg, 3);
        move_trackbar(dlg, IDC_CORRECTION, 237);
        move_trackbar(dlg, IDC_STRENGTH, 13);
        move_trackbar(dlg, IDC_THRESHOLD, 7);
        click(dlg, IDOK);
    });
    // The same values written as named settings: trackbar 237 is correction 2.37, and threshold
    // position 7 is 7000.
    expect_same_as_named_settings(module_, instance_,
                                  {"preset=3", "correction=2.37", "strength=13", "threshold=7000"});
}

} // namespace
