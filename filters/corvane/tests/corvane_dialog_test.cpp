// The settings dialog of the real Windows plug-in, driven with window messages.
#include "corvane_record.h"
#include "corvane_resource.h"
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace testing_support;

// The window title drive_modal_dialog looks for once configure opens the dialog; found stays false
// if no such window appears.
const wchar_t kCaption[] = L"Ostrel Corvane Filter";

// The KNN row's label, edit box and range text, which expect_rows checks are enabled or disabled
// together.
const int kKnnRow[] = {IDC_KNN_NOISE_LABEL, IDC_KNN_NOISE, IDC_KNN_NOISE_RANGE,
                       IDC_KNN_BLEND_LABEL, IDC_KNN_BLEND, IDC_KNN_BLEND_RANGE};
const int kQnlmRow[] = {IDC_QNLM_NOISE_LABEL, IDC_QNLM_NOISE, IDC_QNLM_NOISE_RANGE,
                        IDC_QNLM_BLEND_LABEL, IDC_QNLM_BLEND, IDC_QNLM_BLEND_RANGE};

bool enabled(HWND dlg, int id) {
    return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE;
}
// Sets the edit box's text without keystrokes, so the value reaches the record only when OK or
// Apply is clicked.
void type(HWND dlg, int id, const wchar_t* text) {
    SetDlgItemTextW(dlg, id, text);
}

// The frame rate and the device appear with a tick of the one-second timer; a loaded machine
// may take longer.
std::wstring text_after_tick(HWND dlg, int id, const std::wstring& expected) {
    std::wstring text;
    // Polls every 100 ms for up to 8000 ms (80 reads) and returns the last text read even without
    // a match, so a failing EXPECT_EQ shows what the panel held.
    for (int waited = 0; waited < 8000; waited += 100) {
        text = item_text(dlg, id);
        if (text == expected) break;
        Sleep(100);
    }
    return text;
}

void expect_rows(HWND dlg, bool knn, bool qnlm) {
    // Each id goes into the failure message, so a wrong control can be told apart.
    for (int id : kKnnRow)
        EXPECT_EQ(enabled(dlg, id), knn) << id;
    for (int id : kQnlmRow)
        EXPECT_EQ(enabled(dlg, id), qnlm) << id;
}

class CorvaneDialog : public ::testing::Test {
  protected:
    // Every instance in this suite is made with CORVANE_DEVICES set to cpu; the teardown clears it
    // for later suites.
    static void SetUpTestSuite() { set_environment("CORVANE_DEVICES", "cpu"); }
    static void TearDownTestSuite() { set_environment("CORVANE_DEVICES", nullptr); }
    // Declared before instance_, so the module is loaded before the instance is made and is
    // unloaded only after it is destroyed.
    fh::PluginModule module_{plugin_path("Corvane.vdf")};
    fh::FilterInstance instance_{module_};
    CorvaneRecord* record() { return instance_.record<CorvaneRecord>(); }
    // Runs configure while drive works on the dialog's window, and returns configure's result: 0
    // after OK and 1 after Cancel in these tests.
    int open(const std::function<void(HWND)>& drive) {
        bool found = false;
        int result = drive_modal_dialog(
            kCaption, [&] { return instance_.configure(nullptr); }, drive, &found);
        EXPECT_TRUE(found) << "the dialog did not appear";
        return result;
    }
};

TEST_F(CorvaneDialog, OpensWithTheSettingsAndTheDevice) {
    // Zeroed so the first timer tick has a known rate to show.
    record()->frames_per_second = 0;
    // Read before opening, so the panel can be compared with the record the instance started with.
    const std::string name = record()->device_name;
    const int memory = record()->device_memory;
    int result = open([&](HWND dlg) {
        EXPECT_TRUE(is_checked(dlg, IDC_METHOD_KNN));
        EXPECT_FALSE(is_checked(dlg, IDC_METHOD_QNLM));
        EXPECT_TRUE(is_checked(dlg, IDC_PRESERVE_INTERLACE));
        EXPECT_FALSE(is_checked(dlg, IDC_INVERT_FIELDS));
        EXPECT_EQ(item_text(dlg, IDC_KNN_NOISE), L"0.32");
        EXPECT_EQ(item_text(dlg, IDC_KNN_BLEND), L"0.20");
        EXPECT_EQ(item_text(dlg, IDC_QNLM_NOISE), L"0.75");
        EXPECT_EQ(item_text(dlg, IDC_QNLM_BLEND), L"0.20");
        EXPECT_EQ(item_text(dlg, IDC_DEVICE_NAME), std::wstring(name.begin(), name.end()));
        EXPECT_EQ(item_text(dlg, IDC_DEVICE_MEMORY), std::to_wstring(memory));
        expect_rows(dlg, true, false);
        EXPECT_TRUE(enabled(dlg, IDC_INVERT_FIELDS));
        // Apply stays disabled until the preview is shown.
        EXPECT_FALSE(enabled(dlg, IDC_APPLY));
        // The rate of the last run, 0 for a new instance, appears with the timer's ticks.
        EXPECT_EQ(text_after_tick(dlg, IDC_FRAMES_PER_SECOND, L"0"), L"0");
        EXPECT_FALSE(save_window_png(dlg, "corvane_dialog").empty());
        click(dlg, IDCANCEL);
    });
    // Cancel gives 1, and a new instance's preview gets exactly one InitButton call.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(instance_.preview().count("InitButton"), 1);
}

// A run that leaves its graphics processor for the CPU device renames the device in the record;
// the open panel shows the change.
TEST_F(CorvaneDialog, InformationPanelFollowsTheDeviceInUse) {
    open([&](HWND dlg) {
        const char fallback[] = "CPU (3 threads), GPU failed";
        // sizeof includes the terminating zero, so the whole string replaces the old name while
        // the dialog is open and the next tick shows it.
        std::memcpy(record()->device_name, fallback, sizeof fallback);
        record()->device_memory = 1234;
        EXPECT_EQ(text_after_tick(dlg, IDC_DEVICE_NAME, L"CPU (3 threads), GPU failed"),
                  L"CPU (3 threads), GPU failed");
        EXPECT_EQ(item_text(dlg, IDC_DEVICE_MEMORY), L"1234");
        click(dlg, IDCANCEL);
    });
}

TEST_F(CorvaneDialog, OkLimitsTypedNumbers) {
    int result = open([](HWND dlg) {
        // 1.5 is limited to 1.0, -0.2 to 0.0 and the unreadable "abc" to 0.0, while 0.5 is kept.
        type(dlg, IDC_KNN_NOISE, L"1.5");
        type(dlg, IDC_KNN_BLEND, L"0.5");
        type(dlg, IDC_QNLM_NOISE, L"-0.2");
        type(dlg, IDC_QNLM_BLEND, L"abc");
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record()->knn_noise_level, 1.0f);
    EXPECT_EQ(record()->knn_blend, 0.5f);
    EXPECT_EQ(record()->qnlm_noise_level, 0.0f);
    EXPECT_EQ(record()->qnlm_blend, 0.0f);
    // The method stays 0 (KNN) because no method button was clicked.
    EXPECT_EQ(record()->method, 0);
}

TEST_F(CorvaneDialog, MethodAndInterlaceChoicesSwitchTheRows) {
    // Set so the test can show that turning interlace preservation off disables the invert box but
    // keeps it checked and stored as 1.
    record()->invert_fields = 1;
    int result = open([](HWND dlg) {
        click(dlg, IDC_METHOD_QNLM);
        expect_rows(dlg, false, true);
        click(dlg, IDC_PRESERVE_INTERLACE);
        EXPECT_FALSE(enabled(dlg, IDC_INVERT_FIELDS));
        EXPECT_TRUE(is_checked(dlg, IDC_INVERT_FIELDS));
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record()->method, 1);
    EXPECT_EQ(record()->preserve_interlace, 0);
    EXPECT_EQ(record()->invert_fields, 1);
    // The QNLM noise level is still the default 0.75 shown when the dialog opened.
    EXPECT_EQ(instance_.list_text(), " (QNLM, Noise = 0.75, Blend. quot. = 0.20, Non-Interlaced)");
}

TEST_F(CorvaneDialog, ApplyWithThePreviewStaysAfterCancel) {
    // The preview's rate, shown after Apply with the timer's ticks.
    record()->frames_per_second = 57;
    int result = open([](HWND dlg) {
        click(dlg, IDC_SHOW_PREVIEW);
        EXPECT_TRUE(enabled(dlg, IDC_APPLY));
        type(dlg, IDC_QNLM_NOISE, L"0.4");
        click(dlg, IDC_METHOD_QNLM);
        // With the preview on, Apply stores the typed level and method and asks the preview for
        // one RedoFrame.
        click(dlg, IDC_APPLY);
        EXPECT_EQ(text_after_tick(dlg, IDC_FRAMES_PER_SECOND, L"57"), L"57");
        click(dlg, IDC_SHOW_PREVIEW);
        EXPECT_FALSE(enabled(dlg, IDC_APPLY));
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    // Applied settings stay in the record after Cancel.
    EXPECT_EQ(record()->method, 1);
    EXPECT_EQ(record()->qnlm_noise_level, 0.4f);
    // One Toggle for each of the two preview clicks.
    EXPECT_EQ(instance_.preview().count("Toggle"), 2);
    EXPECT_EQ(instance_.preview().count("RedoFrame"), 1);
}

// Typed numbers are read as the dialog reads them; the quotient goes past the script's 0.33.
TEST_F(CorvaneDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    open([](HWND dlg) {
        click(dlg, IDC_METHOD_QNLM);
        type(dlg, IDC_QNLM_NOISE, L"0.43");
        type(dlg, IDC_QNLM_BLEND, L"0.7");
        click(dlg, IDC_PRESERVE_INTERLACE);
        click(dlg, IDOK);
    });
    // The record left by OK must match one made from these named settings; 0.43 and 0.7 are read
    // as typed.
    expect_same_as_named_settings(module_, instance_,
                                  {"method=1", "qnlm_noise=0.43", "qnlm_blend=0.7", "interlace=0"});
}

} // namespace
