// The settings dialog of the noise generation filter (Windows builds). The dialog accepts
// every number: the filter itself decides what amounts of 0 or below and small or huge stain
// sizes produce.
#include "dialog_util.h"
#include "granulo_record.h"
#include "granulo_resource.h"

#include <shellapi.h>

#include <cstdint>

namespace {

const wchar_t kMakerPage[] = L"https://example.org/tovra/granulo";

struct NumberField {
    int id;
    std::int32_t GranuloRecord::*field;
};

const NumberField kNumberFields[] = {
    {IDC_STAIN_Y, &GranuloRecord::stain_y}, {IDC_STAIN_U, &GranuloRecord::stain_u},
    {IDC_STAIN_V, &GranuloRecord::stain_v}, {IDC_STAIN_SIZE, &GranuloRecord::stain_size},
    {IDC_PINK_Y, &GranuloRecord::pink_y},   {IDC_PINK_U, &GranuloRecord::pink_u},
    {IDC_PINK_V, &GranuloRecord::pink_v},   {IDC_WHITE_Y, &GranuloRecord::white_y},
    {IDC_WHITE_U, &GranuloRecord::white_u}, {IDC_WHITE_V, &GranuloRecord::white_v},
};

struct FlagBox {
    int id;
    std::uint8_t GranuloRecord::*flag;
};

const FlagBox kFlagBoxes[] = {
    {IDC_STAINS, &GranuloRecord::stains},
    {IDC_PINK_NOISE, &GranuloRecord::pink_noise},
    {IDC_WHITE_NOISE, &GranuloRecord::white_noise},
};

void show_record(HWND dlg, const GranuloRecord& record) {
    for (const FlagBox& box : kFlagBoxes)
        CheckDlgButton(dlg, box.id, record.*box.flag ? BST_CHECKED : BST_UNCHECKED);
    // Shown as unsigned numbers: a negative value appears as its 32-bit pattern.
    for (const NumberField& f : kNumberFields)
        SetDlgItemInt(dlg, f.id, static_cast<UINT>(record.*f.field), FALSE);
}

// An unsigned 32-bit decimal number, blanks around it allowed; false for anything else (no
// digits, a sign, other characters, a value above 4294967295).
bool read_unsigned(const wchar_t* text, std::uint32_t& value) {
    while (*text == L' ' || *text == L'\t')
        ++text;
    std::uint64_t number = 0;
    const wchar_t* digits = text;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        number = number * 10 + static_cast<std::uint64_t>(*text - L'0');
        if (number > 0xFFFFFFFFull) return false;
    }
    if (text == digits) return false;
    while (*text == L' ' || *text == L'\t')
        ++text;
    if (*text != L'\0') return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

void store_record(HWND dlg, GranuloRecord& record) {
    for (const FlagBox& box : kFlagBoxes)
        record.*box.flag = IsDlgButtonChecked(dlg, box.id) == BST_CHECKED ? 1 : 0;
    // Each field is read as an unsigned decimal number and stored as it comes: text that is
    // not such a number gives 0, numbers above 2147483647 become negative values.
    for (const NumberField& f : kNumberFields) {
        wchar_t text[64] = {};
        GetDlgItemTextW(dlg, f.id, text, 64);
        std::uint32_t value = 0;
        record.*f.field = read_unsigned(text, value) ? static_cast<std::int32_t>(value) : 0;
    }
}

INT_PTR CALLBACK granulo_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        vdf::dialog_store_instance(dlg, lparam);
        show_record(dlg, *reinterpret_cast<GranuloRecord*>(lparam));
        return TRUE; // the first control gets the focus
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            store_record(dlg, *vdf::dialog_instance<GranuloRecord>(dlg));
            EndDialog(dlg, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 1);
            return TRUE;
        case IDC_WWW:
            // A fixed address with the default verb; a failure to open it is ignored.
            ShellExecuteW(dlg, nullptr, kMakerPage, nullptr, nullptr, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

int granulo_config_dialog(FilterActivation* fa, HWND parent) {
    INT_PTR result = vdf::run_dialog(fa, parent, IDD_GRANULO, granulo_dialog_proc,
                                     reinterpret_cast<LPARAM>(fa->filter_data));
    // A dialog that could not be opened changed nothing: the host sees a cancel.
    return result == 0 ? 0 : 1;
}
