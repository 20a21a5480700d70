// The settings dialog of the real Windows plug-in, driven with window messages.
#include "dialog_driver.h"
#include "named_settings_check.h"
#include "plugin_dialog_test.h"
#include "filter_instance.h"
#include "granulo_record.h"
#include "granulo_resource.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace testing_support;

// The caption and module name go to the fixture, which opens the plug-in's dialog and works on its
// record.
const wchar_t kCaption[] = L"Noise Generation";

class GranuloDialog : public PluginDialogTest<GranuloRecord> {
  protected:
    GranuloDialog() : PluginDialogTest("Granulo.vdf", kCaption) {}
};

void set_text(HWND dlg, int id, const wchar_t* text) {
    SetDlgItemTextW(dlg, id, text);
}

// Each Static control with icon style that actually holds an icon adds one to the int behind
// param; returning TRUE keeps the enumeration going over every child.
BOOL CALLBACK count_icon(HWND child, LPARAM param) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if (lstrcmpiW(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        ++*reinterpret_cast<int*>(param);
    return TRUE;
}

// The stain values checked below are the record's values from a new instance. pink_y set to -1
// must come back as 4294967295, because the dialog shows fields as unsigned.
TEST_F(GranuloDialog, OpensWithTheRecordAndShowsNumbersUnsigned) {
    record()->pink_y = -1;
    record()->white_v = 7;
    int result = open([](HWND dlg) {
        EXPECT_TRUE(is_checked(dlg, IDC_STAINS));
        EXPECT_FALSE(is_checked(dlg, IDC_PINK_NOISE));
        EXPECT_FALSE(is_checked(dlg, IDC_WHITE_NOISE));
        EXPECT_EQ(item_text(dlg, IDC_STAIN_Y), L"20");
        EXPECT_EQ(item_text(dlg, IDC_STAIN_U), L"10");
        EXPECT_EQ(item_text(dlg, IDC_STAIN_SIZE), L"9");
        EXPECT_EQ(item_text(dlg, IDC_PINK_Y), L"4294967295");
        EXPECT_EQ(item_text(dlg, IDC_WHITE_V), L"7");
        // The first control that takes the focus has it.
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &info));
        EXPECT_EQ(info.hwndFocus, GetDlgItem(dlg, IDC_STAINS));
        int icons = 0;
        EnumChildWindows(dlg, count_icon, reinterpret_cast<LPARAM>(&icons));
        // Four child controls must hold a loaded icon, not merely have icon style.
        EXPECT_EQ(icons, 4);
        EXPECT_FALSE(save_window_png(dlg, "granulo_dialog").empty());
        click(dlg, IDCANCEL);
    });
    // Closing with Cancel makes open return 1.
    EXPECT_EQ(result, 1);
}

// Each case names a control, the text typed into it, the record field as a member pointer and the
// value expected after OK.
struct FieldCase {
    int id;
    const wchar_t* text;
    std::int32_t GranuloRecord::*field;
    std::int32_t stored;
};

TEST_F(GranuloDialog, OkStoresFlagsAndNumbersAsTheyCome) {
    // Text is read as an unsigned 32-bit number and stored as its bit pattern. Surrounding spaces
    // are accepted. Anything past 4294967295, a minus sign, letters, trailing characters or empty
    // text stores 0.
    const FieldCase cases[] = {
        {IDC_WHITE_Y, L"123", &GranuloRecord::white_y, 123},
        {IDC_WHITE_U, L"4294967296", &GranuloRecord::white_u, 0},
        {IDC_WHITE_V, L"2147483647", &GranuloRecord::white_v, 2147483647},
        {IDC_PINK_Y, L"2147483648", &GranuloRecord::pink_y, INT32_MIN},
        {IDC_PINK_U, L"4294967295", &GranuloRecord::pink_u, -1},
        {IDC_PINK_V, L"-5", &GranuloRecord::pink_v, 0},
        {IDC_STAIN_Y, L"abc", &GranuloRecord::stain_y, 0},
        {IDC_STAIN_U, L" 31 ", &GranuloRecord::stain_u, 31},
        {IDC_STAIN_V, L"12x", &GranuloRecord::stain_v, 0},
        {IDC_STAIN_SIZE, L"", &GranuloRecord::stain_size, 0},
    };
    int result = open([&](HWND dlg) {
        for (const FieldCase& c : cases)
            set_text(dlg, c.id, c.text);
        // Each click toggles a box: stains goes from ticked to clear, and pink and white go from
        // clear to ticked.
        click(dlg, IDC_STAINS);
        click(dlg, IDC_PINK_NOISE);
        click(dlg, IDC_WHITE_NOISE);
        click(dlg, IDOK);
    });
    EXPECT_EQ(result, 0);
    for (const FieldCase& c : cases)
        EXPECT_EQ(record()->*c.field, c.stored) << c.id;
    EXPECT_EQ(record()->stains, 0);
    EXPECT_EQ(record()->pink_noise, 1);
    EXPECT_EQ(record()->white_noise, 1);
    // OK also writes the white table size, 4096, into the record.
    EXPECT_EQ(record()->white_table_size, 4096);
}

TEST_F(GranuloDialog, CancelAfterTypingStoresNothing) {
    // The whole record is copied byte for byte so that Cancel can be shown to leave every field,
    // flags included, untouched.
    std::vector<std::uint8_t> before(instance_.record_bytes(),
                                     instance_.record_bytes() + sizeof(GranuloRecord));
    int result = open([](HWND dlg) {
        set_text(dlg, IDC_STAIN_SIZE, L"");
        set_text(dlg, IDC_WHITE_Y, L"99");
        click(dlg, IDC_STAINS);
        click(dlg, IDC_WHITE_NOISE);
        click(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::memcmp(before.data(), instance_.record_bytes(), before.size()), 0);
}

TEST_F(GranuloDialog, AllBoxesClearedPassesFramesUnchanged) {
    int result = open([](HWND dlg) {
        click(dlg, IDC_STAINS); // the only box a new instance has ticked
        EXPECT_FALSE(is_checked(dlg, IDC_STAINS));
        click(dlg, IDOK);
    });
    ASSERT_EQ(result, 0);
    ASSERT_EQ(instance_.start(37, 11, 4), 0);
    for (std::uint32_t f = 0; f < 2; ++f) {
        // Each frame gets different random contents, seeded from f + 1, so a pass-through is not
        // hidden by equal frames.
        auto frame = random_bytes(37 * 11 * 4, f + 1);
        instance_.load_source(frame.data());
        ASSERT_EQ(instance_.run(), 0);
        // With no noise kind ticked, the output frame must equal the source byte for byte.
        EXPECT_EQ(instance_.read_destination(), frame);
    }
}

// Both noise kinds on, a few amounts; an amount above 2147483647 is stored as its bit pattern.
TEST_F(GranuloDialog, TheDialogGivesWhatTheNamedSettingsGive) {
    open([](HWND dlg) {
        click(dlg, IDC_WHITE_NOISE);
        click(dlg, IDC_PINK_NOISE);
        set_text(dlg, IDC_WHITE_Y, L"35");
        set_text(dlg, IDC_PINK_U, L"3000000000");
        set_text(dlg, IDC_STAIN_SIZE, L"5");
        click(dlg, IDOK);
    });
    // The record the dialog stored must produce the same result as these named settings applied to
    // a fresh instance.
    expect_same_as_named_settings(
        module_, instance_,
        {"white=1", "pink=1", "white_y=35", "pink_u=3000000000", "stain_size=5"});
}

} // namespace
