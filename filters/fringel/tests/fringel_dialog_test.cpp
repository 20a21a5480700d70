// The spinner dialog of the real Windows plug-in, driven with window messages. Help is not
// pressed here: it would start the text editor; its command line is tested on its own.
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "filter_instance.h"
#include "fringel_record.h"
#include "fringel_resource.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>

namespace {

using namespace testing_support;

// The caption drive_modal_dialog looks for; if no window with it appears, open() reports "the
// dialog did not appear".
const wchar_t kCaption[] = L"filter: Border Smear Dev";

// One row per spinner: its read-only edit field, its up-down control, the record field both show,
// and the direction of the up arrow.
struct SpinnerCase {
    int edit;
    int spin;
    // A pointer to member, so one loop can read any field as record()->*setting.
    std::int32_t FringelRecord::*setting;
    // True for the three top spinners, whose range runs from 255 down to 0, so the up arrow lowers
    // their value; the others run from 0 up to 255.
    bool up_lowers;
};

const SpinnerCase kSpinners[] = {
    {IDC_TOP_BLACK, IDC_TOP_BLACK_SPIN, &FringelRecord::top_black, true},
    {IDC_TOP_SMEAR, IDC_TOP_SMEAR_SPIN, &FringelRecord::top_smear, true},
    {IDC_TOP_FADE, IDC_TOP_FADE_SPIN, &FringelRecord::top_fade, true},
    {IDC_BOTTOM_BLACK, IDC_BOTTOM_BLACK_SPIN, &FringelRecord::bottom_black, false},
    {IDC_BOTTOM_SMEAR, IDC_BOTTOM_SMEAR_SPIN, &FringelRecord::bottom_smear, false},
    {IDC_BOTTOM_FADE, IDC_BOTTOM_FADE_SPIN, &FringelRecord::bottom_fade, false},
    {IDC_STRETCH, IDC_STRETCH_SPIN, &FringelRecord::stretch, false},
};

// A user's arrow key in a spinner's edit field: the spinner steps and tells the dialog.
void press(HWND dlg, int edit, WPARAM key) {
    // Both messages are sent, not posted, so the spinner's step, the record change and the preview
    // redraw have already happened when press returns, and the tests check them right after.
    HWND field = GetDlgItem(dlg, edit);
    SendMessageW(field, WM_KEYDOWN, key, 0);
    SendMessageW(field, WM_KEYUP, key, 0);
}

int spinner_position(HWND dlg, int spin) {
    // The position comes back as the LRESULT itself and is narrowed to int; every spinner range
    // lies within 0 to 255.
    return static_cast<int>(SendDlgItemMessageW(dlg, spin, UDM_GETPOS32, 0, 0));
}

class FringelDialog : public ::testing::Test {
  protected:
    // Declared before instance_ because the instance is built from the module and members start in
    // declaration order. Each test gets its own module and instance.
    fh::PluginModule module_{plugin_path("Fringel.vdf")};
    fh::FilterInstance instance_{module_};
    // The live record the plug-in reads and writes, so the tests see each spinner change while the
    // dialog is still open.
    FringelRecord* record() { return instance_.record<FringelRecord>(); }
    // Runs configure(nullptr) as a modal dialog and hands its window to drive. It returns
    // configure's result, which these tests expect to be 0 after OK and 1 after Cancel.
    int open(const std::function<void(HWND)>& drive) {
        bool found = false;
        int result = drive_modal_dialog(
            kCaption, [&] { return instance_.configure(nullptr); }, drive, &found);
        EXPECT_TRUE(found) << "the dialog did not appear";
        return result;
    }
};

TEST_F(FringelDialog, OpensWithPreviewSettingsAndRanges) {
    // The script order is top smear, top black, top fade, then the same three for the bottom, then
    // stretch, so this sets top_black 4, top_smear 10, bottom_black 3 and stretch 5.
    instance_.apply_script("Config(10, 4, 20, 12, 3, 18, 5)");
    int result = open([&](HWND dlg) {
        const std::vector<std::string> calls = instance_.preview().calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0], "Toggle"); // the preview opens with the dialog
        EXPECT_EQ(calls[1], "InitButton");
        EXPECT_EQ(instance_.preview().button(), GetDlgItem(dlg, IDC_PREVIEW));
        for (const SpinnerCase& s : kSpinners) {
            const int value = record()->*s.setting;
            EXPECT_EQ(item_text(dlg, s.edit), std::to_wstring(value)) << s.edit;
            EXPECT_EQ(spinner_position(dlg, s.spin), value) << s.spin;
            // Starting at -1 means a range message that gets no answer fails both checks below.
            int low = -1, high = -1;
            SendDlgItemMessageW(dlg, s.spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                                reinterpret_cast<LPARAM>(&high));
            EXPECT_EQ(low, s.up_lowers ? 255 : 0) << s.spin;
            EXPECT_EQ(high, s.up_lowers ? 0 : 255) << s.spin;
            const LONG style = GetWindowLongW(GetDlgItem(dlg, s.edit), GWL_STYLE);
            // The values can be changed only through the spinners, never typed.
            EXPECT_TRUE(style & ES_READONLY) << s.edit;
        }
        EXPECT_EQ(item_text(dlg, IDC_TOP_SMEAR_LABEL), L"Smear Region");
        EXPECT_EQ(item_text(dlg, IDC_BOTTOM_BLACK_LABEL), L"Set Black Border Region");
        EXPECT_EQ(item_text(dlg, IDC_HELP_BUTTON), L"Help");
        EXPECT_FALSE(save_window_png(dlg, "fringel_dialog").empty());
        click(dlg, IDC_PREVIEW);
        // One Toggle comes from opening the dialog and one from this click.
        EXPECT_EQ(instance_.preview().count("Toggle"), 2);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    // After OK the record keeps the preview pointer; after Cancel it is null again (see
    // CancelRestoresEveryField).
    EXPECT_EQ(record()->preview, &instance_.preview());
    EXPECT_EQ(instance_.script_line(), "Config(10, 4, 20, 12, 3, 18, 5)");
    EXPECT_EQ(instance_.list_text(), "(Top: 10,4,20. Bot: 12,3,18)");
}

// The up arrow lowers a top value and raises every other; each change redraws the preview at
// once, and OK keeps what the spinners set.
TEST_F(FringelDialog, SpinnersSetValuesAndRedrawAndOkKeepsThem) {
    instance_.apply_script("Config(10, 4, 20, 12, 3, 18, 5)");
    int result = open([&](HWND dlg) {
        struct Step {
            int index; // into kSpinners
            WPARAM key;
            int expected;
        };
        // From Config(10, 4, 20, 12, 3, 18, 5): top_black 4 goes up to 3 and 2, and top_smear 10
        // goes down to 11, since up lowers only the top values. Then top_fade 20 goes to 19,
        // bottom_black 3 up to 4, bottom_smear 12 down to 11, bottom_fade 18 up to 19, and stretch
        // 5 goes to 6 and back to 5.
        const Step steps[] = {
            {0, VK_UP, 3},    {0, VK_UP, 2},  {1, VK_DOWN, 11}, {2, VK_UP, 19},  {3, VK_UP, 4},
            {4, VK_DOWN, 11}, {5, VK_UP, 19}, {6, VK_UP, 6},    {6, VK_DOWN, 5},
        };
        int redraws = instance_.preview().count("RedoFrame");
        for (const Step& step : steps) {
            const SpinnerCase& s = kSpinners[step.index];
            press(dlg, s.edit, step.key);
            EXPECT_EQ(record()->*s.setting, step.expected) << s.spin;
            EXPECT_EQ(item_text(dlg, s.edit), std::to_wstring(step.expected)) << s.edit;
            // Exactly one RedoFrame per key press.
            EXPECT_EQ(instance_.preview().count("RedoFrame"), ++redraws) << s.spin;
        }
        // At the end of its range a spinner stays put and nothing is redrawn.
        SendDlgItemMessageW(dlg, IDC_BOTTOM_BLACK_SPIN, UDM_SETPOS32, 0, 255);
        // Setting the position alone does not reach the dialog, so the scroll message a spinner
        // sends follows it by hand.
        SendMessageW(dlg, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 255),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_BOTTOM_BLACK_SPIN)));
        EXPECT_EQ(record()->bottom_black, 255);
        redraws = instance_.preview().count("RedoFrame");
        // For bottom_black the up arrow raises the value, and 255 is already its top, so nothing
        // changes.
        press(dlg, IDC_BOTTOM_BLACK, VK_UP);
        EXPECT_EQ(record()->bottom_black, 255);
        EXPECT_EQ(instance_.preview().count("RedoFrame"), redraws);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(instance_.script_line(), "Config(11, 2, 19, 11, 255, 19, 5)");
    EXPECT_EQ(instance_.list_text(), "(Top: 11,2,19. Bot: 11,255,19)");
}

TEST_F(FringelDialog, CancelRestoresEveryField) {
    instance_.apply_script("Config(7, 1, 9, 6, 2, 8, 3)");
    FringelRecord before;
    // A byte copy of the whole record, preview pointer included, for the memcmp after Cancel.
    std::memcpy(&before, record(), sizeof before);
    int result = open([&](HWND dlg) {
        for (const SpinnerCase& s : kSpinners)
            press(dlg, s.edit, VK_UP);
        // top_black 1 steps up to 0 and stretch 3 steps up to 4; there is one redraw for each of
        // the seven presses.
        EXPECT_EQ(record()->top_black, 0);
        EXPECT_EQ(record()->stretch, 4);
        EXPECT_EQ(instance_.preview().count("RedoFrame"), 7);
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::memcmp(&before, record(), sizeof before), 0);
    EXPECT_EQ(record()->preview, nullptr);
    EXPECT_EQ(instance_.script_line(), "Config(7, 1, 9, 6, 2, 8, 3)");
}

// Values from a script outside the spinners' range are shown as they are and kept on OK.
TEST_F(FringelDialog, ScriptValuesOutsideTheRangeSurviveOk) {
    // Each value is outside 0 to 255 (top_smear 300, top_black -5, bottom_fade 70000, stretch -2),
    // but the edits show it unchanged.
    instance_.apply_script("Config(300, -5, 1000, 256, -1, 70000, -2)");
    int result = open([&](HWND dlg) {
        EXPECT_EQ(item_text(dlg, IDC_TOP_SMEAR), L"300");
        EXPECT_EQ(item_text(dlg, IDC_TOP_BLACK), L"-5");
        EXPECT_EQ(item_text(dlg, IDC_BOTTOM_FADE), L"70000");
        EXPECT_EQ(item_text(dlg, IDC_STRETCH), L"-2");
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(instance_.script_line(), "Config(300, -5, 1000, 256, -1, 70000, -2)");
}

TEST_F(FringelDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    // No script is applied, so all the other fields keep the new instance's values.
    open([](HWND dlg) {
        const struct {
            int spin, position;
        } moves[] = {{IDC_TOP_SMEAR_SPIN, 12},
                     {IDC_TOP_BLACK_SPIN, 3},
                     {IDC_BOTTOM_FADE_SPIN, 20},
                     {IDC_STRETCH_SPIN, 4}};
        for (const auto& m : moves) {
            SendDlgItemMessageW(dlg, m.spin, UDM_SETPOS32, 0, m.position);
            SendMessageW(dlg, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m.position),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, m.spin)));
        }
        click(dlg, IDOK);
    });
    // The four moves above must give the same result as these four named settings.
    expect_same_as_named_settings(module_, instance_,
                                  {"top_smear=12", "top_black=3", "bottom_fade=20", "stretch=4"});
}

} // namespace
