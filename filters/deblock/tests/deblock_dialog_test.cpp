// The settings dialog of the real Windows plug-in, driven with window messages.
#include "deblock_record.h"
#include "deblock_resource.h"
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "plugin_dialog_test.h"
#include "filter_instance.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Opens the plug-in's settings dialog through the fixture, acts on it from a callback with clicks
// and reads, then checks the returned code, the record's option bytes and the preview calls. The
// caption is what drive_modal_dialog is given to find the window, and it is the filter's name
// after "Filter: ".
const wchar_t kCaption[] = L"Filter: Tovra DeBlocking 1.2 Research Version";

class DeblockDialog : public PluginDialogTest<DeblockRecord> {
  protected:
    DeblockDialog() : PluginDialogTest("ZuZazaz.vdf", kCaption) {}
    // Packs the three option bytes as U + 2 V + 4 Diagonal, so U and V on with Diagonal off is 1 +
    // 2 = 3, the defaults.
    int options() { return record()->u_deblock + 2 * record()->v_deblock + 4 * record()->diagonal; }
};

// Returning FALSE ends the walk at the first static control holding an icon, after setting the
// bool that found points to.
BOOL CALLBACK find_icon(HWND child, LPARAM found) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"Static") == 0 && SendMessageW(child, STM_GETICON, 0, 0) != 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

TEST_F(DeblockDialog, FirstOpeningAppliesTheDefaults) {
    int result = open([&](HWND dlg) {
        EXPECT_TRUE(is_checked(dlg, IDC_U_DEBLOCK));
        EXPECT_TRUE(is_checked(dlg, IDC_V_DEBLOCK));
        EXPECT_FALSE(is_checked(dlg, IDC_DIAGONAL));
        EXPECT_EQ(item_text(dlg, IDC_PREVIEW), L"Preview");
        EXPECT_EQ(item_text(dlg, IDC_HOME), L"Home");
        bool icon = false;
        EnumChildWindows(dlg, find_icon, reinterpret_cast<LPARAM>(&icon));
        EXPECT_TRUE(icon) << "icon 114 is not shown";
        EXPECT_FALSE(save_window_png(dlg, "deblock_dialog").empty());
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    // 3 is U and V on; the flag marks them as the user's, and the script line lists U, V, Diagonal
    // in that order.
    EXPECT_EQ(options(), 3);
    EXPECT_EQ(record()->defaults_flag, 1);
    EXPECT_EQ(instance_.script_line(), "Config(1, 1, 0)");

    // The next opening, also after a run, shows the options as they are.
    record()->u_deblock = 0;
    record()->diagonal = 1;
    // A run in between must not bring the defaults back: only the flag decides, so the changed
    // values show as they are.
    ASSERT_EQ(instance_.start(16, 16), 0);
    instance_.end();
    result = open([&](HWND dlg) {
        EXPECT_FALSE(is_checked(dlg, IDC_U_DEBLOCK));
        EXPECT_TRUE(is_checked(dlg, IDC_V_DEBLOCK));
        EXPECT_TRUE(is_checked(dlg, IDC_DIAGONAL));
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    // V on (2) plus Diagonal on (4) gives 6.
    EXPECT_EQ(options(), 6);
}

TEST_F(DeblockDialog, ScriptOptionsSurviveTheFirstOpening) {
    // The script sets the options before the first opening, so deblock_take_defaults finds the
    // flag set and leaves U and V off.
    instance_.apply_script("Config(0, 0, 1)");
    int result = open([&](HWND dlg) {
        EXPECT_FALSE(is_checked(dlg, IDC_U_DEBLOCK));
        EXPECT_FALSE(is_checked(dlg, IDC_V_DEBLOCK));
        EXPECT_TRUE(is_checked(dlg, IDC_DIAGONAL));
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    // Diagonal alone gives 4.
    EXPECT_EQ(options(), 4);
}

// A check box writes its option at once; U and V redraw the preview, Diagonal does not.
TEST_F(DeblockDialog, CheckBoxesWriteAtOnceAndRedrawOnlyForChroma) {
    struct Step {
        int id;
        int options_after; // U + 2 V + 4 Diagonal
        int redraws_after;
    };
    // From 3: Diagonal adds 4 (7), U takes 1 (6), V takes 2 (4), Diagonal takes 4 (0), V adds 2
    // (2); only the three U and V clicks add a RedoFrame.
    const Step steps[] = {{IDC_DIAGONAL, 7, 0},
                          {IDC_U_DEBLOCK, 6, 1},
                          {IDC_V_DEBLOCK, 4, 2},
                          {IDC_DIAGONAL, 0, 2},
                          {IDC_V_DEBLOCK, 2, 3}};
    int result = open([&](HWND dlg) {
        EXPECT_EQ(options(), 3); // the defaults
        for (const Step& s : steps) {
            click(dlg, s.id);
            EXPECT_EQ(options(), s.options_after) << "after clicking " << s.id;
            EXPECT_EQ(instance_.preview().count("RedoFrame"), s.redraws_after) << s.id;
        }
        click(dlg, IDC_PREVIEW);
        EXPECT_EQ(instance_.preview().count("Toggle"), 1);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(options(), 2);
}

TEST_F(DeblockDialog, CancelRestoresTheOptions) {
    instance_.apply_script("Config(1, 1, 0)");
    int result = open([&](HWND dlg) {
        click(dlg, IDC_U_DEBLOCK);
        click(dlg, IDC_DIAGONAL);
        // U off and Diagonal on turn 3 into 2 + 4 = 6 before Cancel.
        EXPECT_EQ(options(), 6);
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    // Cancel brings back the 3 the dialog opened with.
    EXPECT_EQ(options(), 3);

    // Cancelling the very first opening also takes back the defaults it applied.
    fh::FilterInstance fresh(module_);
    // A fresh instance with no script, so its flag is 0 and this opening applies the defaults.
    bool found = false;
    result = drive_modal_dialog(
        kCaption, [&] { return fresh.configure(nullptr); }, [](HWND dlg) { click(dlg, IDCANCEL); },
        &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(result, 1);
    const DeblockRecord* r = fresh.record<DeblockRecord>();
    // The sum is 0 only if Cancel undid the options and the flag alike, so a later opening applies
    // the defaults again.
    EXPECT_EQ(r->u_deblock + r->v_deblock + r->diagonal + r->defaults_flag, 0);
}

// A new instance: the dialog's first opening turns U and V on, as the first setting by name does.
TEST_F(DeblockDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    open([](HWND dlg) {
        click(dlg, IDC_V_DEBLOCK);
        click(dlg, IDC_DIAGONAL);
        click(dlg, IDOK);
    });
    // The clicks leave U on, V off and Diagonal on; the helper checks that the named settings v=0
    // and diagonal=1 lead to the same state.
    expect_same_as_named_settings(module_, instance_, {"v=0", "diagonal=1"});
}

} // namespace
