// The settings dialog of the dynamic noise reduction filter (Windows builds).
#include "dialog_util.h"
#include "stillo_record.h"
#include "stillo_resource.h"

#include <commctrl.h>

namespace {

// Keeps the number beside the slider in step with its position while it moves.
void show_position(HWND dlg) {
    LRESULT position = SendDlgItemMessageW(dlg, IDC_THRESHOLD, TBM_GETPOS, 0, 0);
    vdf::set_item_int(dlg, IDC_THRESHOLD_TEXT, static_cast<int>(position));
}

INT_PTR CALLBACK stillo_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The record pointer comes in as lparam from stillo_config_dialog and is stored so that
        // IDOK can find it later.
        vdf::dialog_store_instance(dlg, lparam);
        auto* record = reinterpret_cast<StilloRecord*>(lparam);
        HWND bar = GetDlgItem(dlg, IDC_THRESHOLD);
        SendMessageW(bar, TBM_SETTICFREQ, 4, 0);
        // Range 0 to 31, the same bounds as the threshold setting, with a tick every 4.
        SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 31));
        SendMessageW(bar, TBM_SETPOS, TRUE, record->threshold);
        vdf::set_item_int(dlg, IDC_THRESHOLD_TEXT, record->threshold);
        return TRUE;
    }
    case WM_HSCROLL:
        // Only scrolls of the threshold bar update the text.
        if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dlg, IDC_THRESHOLD)) show_position(dlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            auto* record = vdf::dialog_instance<StilloRecord>(dlg);
            // The record changes only on OK; Cancel ends with 1 and leaves it as it was.
            record->threshold = static_cast<std::int32_t>(
                SendDlgItemMessageW(dlg, IDC_THRESHOLD, TBM_GETPOS, 0, 0));
            EndDialog(dlg, 0);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

int stillo_config_dialog(FilterActivation* fa, HWND parent) {
    // OK ends the dialog with 0, which is passed on; Cancel's 1 and any other result both reach
    // the host as 1.
    INT_PTR result = vdf::run_dialog(fa, parent, IDD_STILLO, stillo_dialog_proc,
                                     reinterpret_cast<LPARAM>(fa->filter_data));
    // A dialog that could not be opened changed nothing: the host sees a cancel.
    return result == 0 ? 0 : 1;
}
