/*
 * Registers the common control classes a plug-in dialog uses before running it modally, and writes
 * integers into dialog items.
 */
#include "dialog_util.h"

#include <commctrl.h>
#include <cwchar>

namespace vdf {

INT_PTR run_dialog(const FilterActivation* fa, HWND parent, int id, DLGPROC proc, LPARAM param) {
    INITCOMMONCONTROLSEX icc{sizeof(icc),
                             ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    return DialogBoxParamW(module_instance(fa), MAKEINTRESOURCEW(id), parent, proc, param);
}

void set_item_int(HWND dlg, int id, int value) {
    wchar_t text[16];
    // Sixteen characters hold any int: INT_MIN takes eleven characters plus the terminator.
    std::swprintf(text, 16, L"%d", value);
    SetDlgItemTextW(dlg, id, text);
}

} // namespace vdf
