// The settings dialog of the static-image denoise filter (Windows builds).
#include "dialog_util.h"
#include "quietra_record.h"
#include "quietra_resource.h"

#include <commctrl.h>

#include <cwchar>

namespace {

// One track bar, its value label and the threshold it sets.
struct Slider {
    int bar;
    int label;
    std::int16_t QuietraRecord::*threshold;
    std::int16_t default_value;
};

// In the order the dialog fills them: red, green, blue.
const Slider kSliders[] = {
    {IDC_RED, IDC_RED_VALUE, &QuietraRecord::threshold_red, kQuietraDefaultRed},
    {IDC_GREEN, IDC_GREEN_VALUE, &QuietraRecord::threshold_green, kQuietraDefaultGreen},
    {IDC_BLUE, IDC_BLUE_VALUE, &QuietraRecord::threshold_blue, kQuietraDefaultBlue},
};

constexpr int kMaxThreshold = 63;

const Slider* slider_of(HWND dlg, HWND control) {
    for (const Slider& s : kSliders) {
        if (GetDlgItem(dlg, s.bar) == control) return &s;
    }
    return nullptr;
}

unsigned position_of(HWND dlg, const Slider& s) {
    return static_cast<unsigned>(SendDlgItemMessageW(dlg, s.bar, TBM_GETPOS, 0, 0));
}

void show_position(HWND dlg, const Slider& s, unsigned position) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%u", position);
    SetDlgItemTextW(dlg, s.label, text);
}

// A track bar's position goes to its label and into its threshold at once, so the preview
// always renders what the sliders show.
void take_position(HWND dlg, const Slider& s) {
    unsigned position = position_of(dlg, s);
    show_position(dlg, s, position);
    if (auto* record = vdf::dialog_instance<QuietraRecord>(dlg))
        record->*s.threshold = static_cast<std::int16_t>(position);
}

void redo_frame(QuietraRecord* record) {
    if (record && record->preview) record->preview->RedoFrame();
}

void restore_saved(QuietraRecord* record) {
    record->threshold_red = record->saved_red;
    record->threshold_green = record->saved_green;
    record->threshold_blue = record->saved_blue;
}

void init_dialog(HWND dlg, QuietraRecord* record) {
    // Saved first: a track bar may notify (and write its threshold) as soon as it is set up.
    record->saved_red = record->threshold_red;
    record->saved_green = record->threshold_green;
    record->saved_blue = record->threshold_blue;
    for (const Slider& s : kSliders) {
        HWND bar = GetDlgItem(dlg, s.bar);
        SendMessageW(bar, TBM_SETTICFREQ, 4, 0);
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, kMaxThreshold));
        SendMessageW(bar, TBM_SETPOS, TRUE, record->*s.threshold);
        // The labels show the track bars' positions from the start; the thresholds follow
        // with the bars' first notifications (a value from the settings outside 0 to 63 is
        // then stored as the bar shows it).
        show_position(dlg, s, position_of(dlg, s));
    }
    if (record->preview) record->preview->InitButton(GetDlgItem(dlg, IDC_PREVIEW));
}

void press_ok(HWND dlg, QuietraRecord* record) {
    for (const Slider& s : kSliders)
        record->*s.threshold = static_cast<std::int16_t>(position_of(dlg, s));
    quietra_save_settings(*record);
    if (record->preview) record->preview->Close();
    EndDialog(dlg, 0);
}

void press_default(HWND dlg, QuietraRecord* record) {
    for (const Slider& s : kSliders) {
        SendDlgItemMessageW(dlg, s.bar, TBM_SETPOS, TRUE, s.default_value);
        take_position(dlg, s);
    }
    redo_frame(record);
}

INT_PTR CALLBACK quietra_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        vdf::dialog_store_instance(dlg, lparam);
        init_dialog(dlg, reinterpret_cast<QuietraRecord*>(lparam));
        return TRUE;
    case WM_NOTIFY: {
        // Track bars notify while they are drawn, too: the labels and thresholds follow.
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (const Slider* s = slider_of(dlg, header->hwndFrom)) take_position(dlg, *s);
        return FALSE;
    }
    case WM_HSCROLL:
        if (const Slider* s = slider_of(dlg, reinterpret_cast<HWND>(lparam))) {
            take_position(dlg, *s);
            if (LOWORD(wparam) == TB_ENDTRACK) redo_frame(vdf::dialog_instance<QuietraRecord>(dlg));
        }
        return TRUE;
    case WM_COMMAND: {
        auto* record = vdf::dialog_instance<QuietraRecord>(dlg);
        if (!record) break;
        switch (LOWORD(wparam)) {
        case IDOK:
            press_ok(dlg, record);
            return TRUE;
        case IDCANCEL:
            restore_saved(record);
            if (record->preview) record->preview->Close();
            EndDialog(dlg, 1);
            return TRUE;
        case IDC_PREVIEW:
            if (record->preview) record->preview->Toggle(dlg);
            return TRUE;
        case IDC_DEFAULT:
            press_default(dlg, record);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

} // namespace

int quietra_config_dialog(FilterActivation* fa, HWND parent) {
    auto* record = static_cast<QuietraRecord*>(fa->filter_data);
    INT_PTR result = vdf::run_dialog(fa, parent, IDD_QUIETRA, quietra_dialog_proc,
                                     reinterpret_cast<LPARAM>(record));
    if (result == 0) return 0;
    // Track bars may still have notified while the cancelled dialog went away: the saved
    // thresholds are put back once more. A dialog that could not open changed nothing.
    if (result == 1) restore_saved(record);
    return 1;
}
