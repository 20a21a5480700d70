// Windows-only helpers for plug-in dialogs: the instance pointer kept with the dialog window,
// and running a dialog from the module that holds the plug-in's resources.
#pragma once

#include "vdf.h"

#include <windows.h>

namespace vdf {

// Keeps the dialog's parameter (WM_INITDIALOG's lParam) with the window.
inline void dialog_store_instance(HWND dlg, LPARAM param) {
    SetWindowLongPtrW(dlg, DWLP_USER, param);
}

template <class T> T* dialog_instance(HWND dlg) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(dlg, DWLP_USER));
}

// The module handle the host filled in for this filter: it holds the dialog resources.
inline HINSTANCE module_instance(const FilterActivation* fa) {
    return static_cast<HINSTANCE>(fa->filter->module->hInstModule);
}

// Runs dialog `id` of the plug-in modally over `parent` with `param`; the dialog's result, or
// -1 when it could not be created. Makes sure the common controls (track bars, up-down
// controls) are registered first.
INT_PTR run_dialog(const FilterActivation* fa, HWND parent, int id, DLGPROC proc, LPARAM param);

// Text of a dialog item as an integer ("%d"), written the same way everywhere.
void set_item_int(HWND dlg, int id, int value);

} // namespace vdf
