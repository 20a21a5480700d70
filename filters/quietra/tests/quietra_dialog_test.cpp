// The threshold dialog of the real Windows plug-in, driven with window messages; the registry
// is the one of the build's own Wine prefix.
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "quietra_record.h"
#include "quietra_resource.h"
#include "settings_sandbox.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using namespace testing_support;

// The caption drive_modal_dialog looks for to find the dialog window.
const wchar_t kCaption[] = L"filter: Vevad UdEvovo";

class QuietraDialog : public ::testing::Test {
  protected:
    // Members are built in declaration order, so the instance's init loads from the empty key and
    // starts at the defaults 6, 4, 8, which later tests rely on.
    SettingsSandbox settings_; // before the instance: it starts from an empty key
    fh::PluginModule module_{plugin_path("Quietra.vdf")};
    fh::FilterInstance instance_{module_};
    // Points into the plug-in's own instance data, so a test can set thresholds before the dialog
    // opens and read what the dialog wrote.
    QuietraRecord* record() { return instance_.record<QuietraRecord>(); }
    void set_thresholds(int red, int green, int blue) {
        record()->threshold_red = static_cast<std::int16_t>(red);
        record()->threshold_green = static_cast<std::int16_t>(green);
        record()->threshold_blue = static_cast<std::int16_t>(blue);
    }
    // Red, green, blue is the order of the list text as well.
    std::string thresholds() {
        return std::to_string(record()->threshold_red) + " " +
               std::to_string(record()->threshold_green) + " " +
               std::to_string(record()->threshold_blue);
    }
    // Runs configure, hands the open dialog to drive, and returns configure's result: 0 after OK,
    // 1 after Cancel.
    int open(const std::function<void(HWND)>& drive) {
        bool found = false;
        int result = drive_modal_dialog(
            kCaption, [&] { return instance_.configure(nullptr); }, drive, &found);
        EXPECT_TRUE(found) << "the dialog did not appear";
        return result;
    }
};

TEST_F(QuietraDialog, OpensWithTheThresholdsAndOkStoresThemInTheRegistry) {
    // init_dialog keeps these values as the ones Cancel puts back and places the bars at them.
    set_thresholds(12, 0, 40);
    int result = open([&](HWND dlg) {
        const int bars[] = {IDC_RED, IDC_GREEN, IDC_BLUE};
        const int labels[] = {IDC_RED_VALUE, IDC_GREEN_VALUE, IDC_BLUE_VALUE};
        const int expected[] = {12, 0, 40};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(SendDlgItemMessageW(dlg, bars[i], TBM_GETRANGEMIN, 0, 0), 0);
            EXPECT_EQ(SendDlgItemMessageW(dlg, bars[i], TBM_GETRANGEMAX, 0, 0), 63);
            EXPECT_EQ(trackbar_position(dlg, bars[i]), expected[i]);
            EXPECT_EQ(item_text(dlg, labels[i]), std::to_wstring(expected[i]));
        }
        EXPECT_EQ(item_text(dlg, IDC_PREVIEW), L"Show Preview");
        EXPECT_EQ(item_text(dlg, IDC_DEFAULT), L"Default");
        EXPECT_EQ(item_text(dlg, IDC_THRESHOLD_GROUP), L"Noise threshold");
        EXPECT_EQ(instance_.preview().button(), GetDlgItem(dlg, IDC_PREVIEW));
        EXPECT_FALSE(save_window_png(dlg, "quietra_dialog").empty());

        move_trackbar(dlg, IDC_GREEN, 33);
        EXPECT_EQ(item_text(dlg, IDC_GREEN_VALUE), L"33");
        EXPECT_EQ(record()->threshold_green, 33) << "the preview sees the slider at once";
        // A single redraw matches the dialog procedure, which calls RedoFrame only on TB_ENDTRACK.
        EXPECT_EQ(instance_.preview().count("RedoFrame"), 1) << "one redraw at the end of the drag";
        click(dlg, IDC_PREVIEW);
        EXPECT_EQ(instance_.preview().count("Toggle"), 1);
        // Only the OK path saves settings, so the key is still absent here.
        EXPECT_FALSE(settings_.key_exists()) << "nothing is stored before OK";
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(thresholds(), "12 33 40");
    EXPECT_EQ(settings_.get("Red"), 12);
    EXPECT_EQ(settings_.get("Green"), 33);
    EXPECT_EQ(settings_.get("Blue"), 40);
    EXPECT_EQ(instance_.preview().count("Close"), 1);
    EXPECT_EQ(instance_.list_text(), " (12, 33, 40)");
    // The next instance starts from what OK stored.
    fh::FilterInstance next(module_);
    EXPECT_EQ(next.list_text(), " (12, 33, 40)");
}

TEST_F(QuietraDialog, CancelAfterMovingAndDefaultRestoresEverythingAndStoresNothing) {
    // Cancel restores the saved -5, even though the blue bar stored 0 through its notifications
    // while the dialog was open.
    set_thresholds(20, 30, -5); // -5 came from the registry unchecked: the bar shows 0
    int result = open([&](HWND dlg) {
        EXPECT_EQ(trackbar_position(dlg, IDC_BLUE), 0);
        move_trackbar(dlg, IDC_RED, 50);
        click(dlg, IDC_DEFAULT);
        EXPECT_EQ(trackbar_position(dlg, IDC_RED), 6);
        EXPECT_EQ(trackbar_position(dlg, IDC_GREEN), 4);
        EXPECT_EQ(trackbar_position(dlg, IDC_BLUE), 8);
        EXPECT_EQ(item_text(dlg, IDC_RED_VALUE), L"6");
        EXPECT_EQ(item_text(dlg, IDC_BLUE_VALUE), L"8");
        EXPECT_EQ(thresholds(), "6 4 8") << "the thresholds follow the bars";
        // Both RedoFrame calls come from the end of the red drag and from press_default.
        EXPECT_EQ(instance_.preview().count("RedoFrame"), 2) << "after the drag and after Default";
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(thresholds(), "20 30 -5");
    // The dialog never touches the fourth threshold, so it keeps the 100 set by init.
    EXPECT_EQ(record()->threshold_fourth, 100);
    EXPECT_FALSE(settings_.key_exists());
    EXPECT_EQ(instance_.preview().count("Close"), 1) << "the preview goes with the dialog";
}

TEST_F(QuietraDialog, DefaultThenOkStoresTheDefaults) {
    // These values are stored before a new instance is created, because the fixture's instance has
    // already loaded from the empty key.
    settings_.put("Red", 61);
    settings_.put("Green", 62);
    settings_.put("Blue", 63);
    fh::FilterInstance instance(module_);
    ASSERT_EQ(instance.list_text(), " (61, 62, 63)");
    bool found = false;
    int result = drive_modal_dialog(
        kCaption, [&] { return instance.configure(nullptr); },
        [](HWND dlg) {
            click(dlg, IDC_DEFAULT);
            click(dlg, IDOK);
        },
        &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(result, 0);
    // Default moves the bars to 6, 4, 8, and OK reads the bar positions and stores them.
    EXPECT_EQ(instance.list_text(), " (6, 4, 8)");
    EXPECT_EQ(settings_.get("Red"), 6);
    EXPECT_EQ(settings_.get("Green"), 4);
    EXPECT_EQ(settings_.get("Blue"), 8);
}

TEST_F(QuietraDialog, KeyboardMovesFollowAndOkStoresThem) {
    // Starting from the defaults, one right-arrow step moves blue from 8 to 9.
    int result = open([&](HWND dlg) {
        HWND bar = GetDlgItem(dlg, IDC_BLUE);
        // The track bar reports key moves to the dialog like a drag, so take_position updates the
        // label and the threshold.
        SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(bar, WM_KEYUP, VK_RIGHT, 0);
        EXPECT_EQ(item_text(dlg, IDC_BLUE_VALUE), L"9");
        EXPECT_EQ(record()->threshold_blue, 9);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(thresholds(), "6 4 9");
    EXPECT_EQ(settings_.get("Blue"), 9);
}

TEST_F(QuietraDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    open([](HWND dlg) {
        move_trackbar(dlg, IDC_RED, 20);
        move_trackbar(dlg, IDC_BLUE, 63);
        click(dlg, IDOK);
    });
    // Green was not moved and stays at its default 4, so the named settings include green=4.
    expect_same_as_named_settings(module_, instance_, {"red=20", "green=4", "blue=63"});
}

} // namespace
