// The settings dialog of the deblocking filter (Windows builds).
#include "deblock_record.h"
#include "deblock_resource.h"
#include "dialog_util.h"

#include <shellapi.h>

#include <string>

namespace {

// Built once when the library is loaded.
const std::wstring kDialogTitle = [] {
    std::string title = std::string("Filter: ") + kDeblockName;
    return std::wstring(title.begin(), title.end()); // the name is plain ASCII
}();

const wchar_t kHomePage[] = L"https://example.org/tovra/deblocking";

std::uint8_t checked(HWND dlg, int id) {
    return IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0;
}

void redraw(const DeblockRecord* record) {
    if (record->preview) record->preview->RedoFrame();
}

void init_dialog(HWND dlg, DeblockRecord* record) {
    SetWindowTextW(dlg, kDialogTitle.c_str());
    deblock_take_defaults(record);
    CheckDlgButton(dlg, IDC_U_DEBLOCK, record->u_deblock ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_V_DEBLOCK, record->v_deblock ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_DIAGONAL, record->diagonal ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK deblock_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        vdf::dialog_store_instance(dlg, lparam);
        init_dialog(dlg, reinterpret_cast<DeblockRecord*>(lparam));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    DeblockRecord* record = vdf::dialog_instance<DeblockRecord>(dlg);
    switch (LOWORD(wparam)) {
    case IDOK:
        EndDialog(dlg, 0);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, 1);
        return TRUE;
    case IDC_U_DEBLOCK:
        record->u_deblock = checked(dlg, IDC_U_DEBLOCK);
        redraw(record);
        return TRUE;
    case IDC_V_DEBLOCK:
        record->v_deblock = checked(dlg, IDC_V_DEBLOCK);
        redraw(record);
        return TRUE;
    case IDC_DIAGONAL:
        record->diagonal = checked(dlg, IDC_DIAGONAL); // the corner pass is not previewed
        return TRUE;
    case IDC_PREVIEW:
        if (record->preview) record->preview->Toggle(dlg);
        return TRUE;
    case IDC_HOME:
        // A fixed address opened with the default handler. Shown normally: a hidden start
        // could leave the browser window invisible.
        ShellExecuteW(dlg, nullptr, kHomePage, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int deblock_config_dialog(FilterActivation* fa, HWND parent) {
    auto* record = static_cast<DeblockRecord*>(fa->filter_data);
    const DeblockRecord saved = *record;
    record->preview = fa->ifp;
    INT_PTR result = vdf::run_dialog(fa, parent, IDD_DEBLOCK, deblock_dialog_proc,
                                     reinterpret_cast<LPARAM>(record));
    if (result == 0) return 0;
    // Cancel, or a dialog that could not be opened: the settings go back to the saved copy. The
    // run's planes and counters stay as they are now: a preview may have started or ended a run
    // meanwhile, and the saved pointers could name planes already freed.
    record->preview = saved.preview;
    record->u_deblock = saved.u_deblock;
    record->v_deblock = saved.v_deblock;
    record->diagonal = saved.diagonal;
    record->defaults_flag = saved.defaults_flag;
    return 1;
}
