// The settings dialog of the smart sharpening filter (Windows builds). Every change goes into
// the instance at once and the host's preview renders the frame again; configProc puts the
// earlier settings back on Cancel.
#include "dialog_util.h"
#include "keenor_presets.h"
#include "keenor_record.h"
#include "keenor_resource.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

namespace {

// The maker's web page that "More stuff" opens.
const wchar_t kMakerPage[] = L"https://example.org/tovra-smart-sharpen/";

// Set once the preset list has been filled: only then does a selection change apply a preset.
// One flag for the whole module, shared by every instance's dialog.
bool preset_list_ready = false;

// The detail controls that stay greyed out while the controls are locked.
constexpr int kDetailControls[] = {
    IDC_MORE_OPTIONS,  IDC_TUNE_AREAS,      IDC_INDEPENDENT,     IDC_STRENGTH_LABEL,
    IDC_STRENGTH_TEXT, IDC_THRESHOLD_LABEL, IDC_THRESHOLD_TEXT,  IDC_THRESHOLD,
    IDC_MORE_SHARPEN,  IDC_CORRECTION,      IDC_CORRECTION_TEXT, IDC_CORRECTION_LABEL,
};

// Reads back the record that dialog_store_instance attached on WM_INITDIALOG; the message handlers
// below test it for null before using it.
KeenorRecord* record_of(HWND dlg) {
    return vdf::dialog_instance<KeenorRecord>(dlg);
}

// Every settings change ends here, and nothing is redrawn when no preview is attached.
void redo_frame(const KeenorRecord* r) {
    if (r->preview) r->preview->RedoFrame();
}

// Only greys out, and only while controls_locked is set; when it is clear, the detail controls
// keep whatever state they already have.
void lock_details(HWND dlg, const KeenorRecord* r) {
    if (!r->controls_locked) return;
    for (int id : kDetailControls)
        EnableWindow(GetDlgItem(dlg, id), FALSE);
}

// Two decimals, matching the slider's hundredths: position 150 shows 1.50.
void show_correction(HWND dlg, double correction) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2f", correction);
    SetDlgItemTextW(dlg, IDC_CORRECTION_TEXT, text);
}

// The range goes in before the position, so the trackbar clamps the position against the new range
// rather than the old one.
void set_slider(HWND dlg, int id, int low, int high, int position) {
    SendDlgItemMessageW(dlg, id, TBM_SETRANGE, TRUE, MAKELPARAM(low, high));
    SendDlgItemMessageW(dlg, id, TBM_SETPOS, TRUE, position);
}

int slider_position(HWND dlg, int id) {
    return static_cast<int>(SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0));
}

// Copies every setting into the controls. The sliders hold scaled values (correction in
// hundredths, 0 to 500; threshold in thousands, 1 to 100), while the text boxes show the stored
// values themselves.
void refresh(HWND dlg, const KeenorRecord* r) {
    CheckDlgButton(dlg, IDC_VIEW_ORIGINAL, r->view_original ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_MORE_SHARPEN, r->more_sharpen ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_TUNE_AREAS, r->tune_areas ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_INDEPENDENT, r->independent_usage ? BST_CHECKED : BST_UNCHECKED);
    lock_details(dlg, r);
    set_slider(dlg, IDC_CORRECTION, 0, 500, static_cast<int>(r->correction * 100));
    show_correction(dlg, r->correction);
    set_slider(dlg, IDC_STRENGTH, 5, 14, r->strength);
    vdf::set_item_int(dlg, IDC_STRENGTH_TEXT, r->strength);
    // The division truncates: a threshold of 2500 puts the slider at 2 while the text box still
    // reads 2500.
    set_slider(dlg, IDC_THRESHOLD, 1, 100, r->pixel_threshold / 1000);
    vdf::set_item_int(dlg, IDC_THRESHOLD_TEXT, r->pixel_threshold);
}

// The flag stays down while the list is rebuilt and its selection set, so preset_chosen ignores
// any selection notice raised by the fill. The preset names are narrow strings, hence
// SendMessageA.
void open_dialog(HWND dlg, KeenorRecord* r) {
    preset_list_ready = false;
    HWND list = GetDlgItem(dlg, IDC_PRESET);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const keenor::Preset& p : keenor::kPresets)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(r->preset), 0);
    preset_list_ready = true;
    refresh(dlg, r);
    if (r->preview) r->preview->InitButton(GetDlgItem(dlg, IDC_PREVIEW));
}

// Maps a slider back to its setting by the inverse of refresh's scaling. An unchanged value
// returns before redo_frame, so a scroll message that lands on the same step does not render
// again. Other sliders are ignored.
void slider_moved(HWND dlg, KeenorRecord* r, HWND slider) {
    const int id = GetDlgCtrlID(slider);
    const int position = slider_position(dlg, id);
    if (id == IDC_CORRECTION) {
        if (position == static_cast<int>(r->correction * 100)) return;
        r->correction = position * 0.01;
        show_correction(dlg, r->correction);
    } else if (id == IDC_STRENGTH) {
        if (position == r->strength) return;
        r->strength = position;
        vdf::set_item_int(dlg, IDC_STRENGTH_TEXT, r->strength);
    } else if (id == IDC_THRESHOLD) {
        // The slider only yields multiples of 1000: with 2500 stored, the slider sits at position
        // 2, and any scroll message there sets 2000.
        const int threshold = position * 1000;
        if (threshold == r->pixel_threshold) return;
        r->pixel_threshold = threshold;
        vdf::set_item_int(dlg, IDC_THRESHOLD_TEXT, r->pixel_threshold);
    } else {
        return;
    }
    redo_frame(r);
}

// A check box's flag: 1 when ticked, else 0.
void take_flag(HWND dlg, int id, std::int32_t& flag, const KeenorRecord* r) {
    flag = IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0;
    // Renders again even when the box's state did not change.
    redo_frame(r);
}

void preset_chosen(HWND dlg, KeenorRecord* r) {
    if (!preset_list_ready) return;
    const LRESULT selection = SendDlgItemMessageW(dlg, IDC_PRESET, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected; that value and any index past the preset
    // table leave the record as it is.
    if (selection < 0 || selection >= keenor::kPresetCount) return;
    r->preset = static_cast<std::int32_t>(selection);
    keenor_apply_preset(r, r->preset);
    // Writes the preset's values back into every control, so the sliders and check boxes match the
    // record.
    refresh(dlg, r);
    redo_frame(r);
}

bool command(HWND dlg, KeenorRecord* r, int id, int code) {
    switch (id) {
    case IDC_VIEW_ORIGINAL: {
        r->view_original = IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0;
        redo_frame(r);
        return true;
    }
    case IDC_MORE_SHARPEN:
        take_flag(dlg, id, r->more_sharpen, r);
        lock_details(dlg, r);
        return true;
    case IDC_TUNE_AREAS:
        take_flag(dlg, id, r->tune_areas, r);
        return true;
    case IDC_INDEPENDENT:
        take_flag(dlg, id, r->independent_usage, r);
        return true;
    case IDC_PRESET:
        if (code == CBN_SELCHANGE) preset_chosen(dlg, r);
        return true;
    case IDC_PREVIEW:
        if (r->preview) r->preview->Toggle(dlg);
        return true;
    case IDC_MORE_STUFF:
        // A fixed address through the shell's default verb; failures are ignored.
        ShellExecuteW(dlg, nullptr, kMakerPage, nullptr, nullptr, 0);
        return true;
    case IDOK:
        // A result of 0 means OK and 1 means Cancel; keenor_config_dialog passes this choice on to
        // the host.
        EndDialog(dlg, 0);
        return true;
    case IDCANCEL:
        EndDialog(dlg, 1);
        return true;
    }
    return false;
}

// WM_INITDIALOG stores the record before open_dialog or any later message reads it. For
// WM_HSCROLL, lparam is the trackbar's window and is null for a standard scroll bar, so only
// trackbars reach slider_moved.
INT_PTR CALLBACK keenor_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        vdf::dialog_store_instance(dlg, lparam);
        open_dialog(dlg, reinterpret_cast<KeenorRecord*>(lparam));
        return TRUE;
    case WM_HSCROLL:
        if (KeenorRecord* r = record_of(dlg); r && lparam)
            slider_moved(dlg, r, reinterpret_cast<HWND>(lparam));
        return TRUE;
    case WM_COMMAND:
        if (KeenorRecord* r = record_of(dlg))
            return command(dlg, r, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
        break;
    }
    return FALSE;
}

} // namespace

int keenor_config_dialog(FilterActivation* fa, HWND parent) {
    // The record itself goes in as the dialog's initialisation parameter and comes back through
    // WM_INITDIALOG.
    INT_PTR result = vdf::run_dialog(fa, parent, IDD_KEENOR, keenor_dialog_proc,
                                     reinterpret_cast<LPARAM>(fa->filter_data));
    // A dialog that could not be opened changed nothing: the host sees a cancel.
    return result == 0 ? 0 : 1;
}
