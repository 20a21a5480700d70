// Driving real dialogs from a test (Windows builds): the dialog runs modally on the test's
// thread, as the host would run it, while a second thread finds it and works its controls with
// window messages.
#pragma once

#include "window_picture.h"

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// Calls `open` (which shows a modal dialog and returns when it ends) and, meanwhile on another
// thread, waits for a visible dialog with this caption in this process and calls `drive` with
// it. If the dialog is still open after `drive`, it is cancelled so the test cannot hang.
// Returns what `open` returned; `found` tells whether the dialog appeared.
int drive_modal_dialog(const std::wstring& caption, const std::function<int()>& open,
                       const std::function<void(HWND)>& drive, bool* found = nullptr);

// A user's click on a button (BM_CLICK, so the dialog gets the same notification).
void click(HWND dlg, int id);
// A user's move of a track bar to `position`: the position and the scroll notifications a
// drag sends (thumb position, then end of track).
void move_trackbar(HWND dlg, int id, int position, UINT scroll_message = WM_HSCROLL);
int trackbar_position(HWND dlg, int id);
std::wstring item_text(HWND dlg, int id);
bool is_checked(HWND dlg, int id);

} // namespace testing_support
