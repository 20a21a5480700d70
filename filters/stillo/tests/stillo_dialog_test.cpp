// The threshold dialog of the real Windows plug-in, driven with window messages.
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "plugin_dialog_test.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "stillo_record.h"
#include "stillo_resource.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using namespace testing_support;

// Given to PluginDialogTest along with the module's file name.
const wchar_t kCaption[] = L"Dynamic Noise Reduction";

class StilloDialog : public PluginDialogTest<StilloRecord> {
  protected:
    StilloDialog() : PluginDialogTest("Stillo.vdf", kCaption) {}
};

TEST_F(StilloDialog, OpensWithTheThresholdAndOkStoresTheNewPosition) {
    // Set before the dialog opens, so the slider and its label must start at 12 and not at the
    // default 16.
    record()->threshold = 12;
    int result = open([](HWND dlg) {
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_THRESHOLD, TBM_GETRANGEMIN, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_THRESHOLD, TBM_GETRANGEMAX, 0, 0), 31);
        EXPECT_EQ(trackbar_position(dlg, IDC_THRESHOLD), 12);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"12");
        EXPECT_FALSE(save_window_png(dlg, "stillo_dialog").empty());
        // The label has to follow the slider while the dialog is still open, before OK stores
        // anything.
        move_trackbar(dlg, IDC_THRESHOLD, 27);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"27");
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record()->threshold, 27);
    // OK returns 0, and the list text then shows the stored threshold in parentheses.
    EXPECT_EQ(instance_.list_text(), " (27)");
}

TEST_F(StilloDialog, CancelAfterMovingKeepsTheThreshold) {
    // No threshold is set, so the dialog opens at the default 16. Cancel returns 1 and leaves 16
    // in the record despite the move to 3.
    int result = open([](HWND dlg) {
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"16");
        move_trackbar(dlg, IDC_THRESHOLD, 3);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"3");
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record()->threshold, 16);
}

TEST_F(StilloDialog, KeyboardMovesUpdateTheLabel) {
    int result = open([](HWND dlg) {
        HWND bar = GetDlgItem(dlg, IDC_THRESHOLD);
        // One right-arrow step from the default 16 gives 17, so the label must follow keyboard
        // moves as well as move_trackbar.
        SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(bar, WM_KEYUP, VK_RIGHT, 0);
        EXPECT_EQ(trackbar_position(dlg, IDC_THRESHOLD), 17);
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_TEXT), L"17");
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record()->threshold, 17);
}

// The slider's position is the threshold by name.
TEST_F(StilloDialog, TheDialogGivesWhatTheNamedSettingGives) {
    open([](HWND dlg) {
        move_trackbar(dlg, IDC_THRESHOLD, 24);
        click(dlg, IDOK);
    });
    // The record that OK leaves at 24 is compared with what the named setting threshold=24 gives.
    expect_same_as_named_settings(module_, instance_, {"threshold=24"});
}

} // namespace
