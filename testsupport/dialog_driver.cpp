/*
 * Lets a test work a modal dialog. drive_modal_dialog runs `open` on the calling thread while a
 * helper thread polls this process's top-level windows through find_dialog every 20 ms for up to
 * 30 s. On a caption match it hands the window to `drive`. The two atomics, `done` and `seen`, are
 * the only state the threads share besides the captured arguments. The remaining helpers send the
 * messages a user's action would cause.
 */
#include "dialog_driver.h"

#include <commctrl.h>

#include <atomic>
#include <thread>

namespace testing_support {
namespace {

// This struct carries the caption in and the match out through EnumWindows' single LPARAM.
struct Search {
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // Windows of other processes are skipped, so a same-captioned window elsewhere is never taken,
    // and so are hidden ones, so a dialog is not driven before it shows.
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (*search->caption == text) {
        search->found = window;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

} // namespace

int drive_modal_dialog(const std::wstring& caption, const std::function<int()>& open,
                       const std::function<void(HWND)>& drive, bool* found) {
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::thread driver([&] {
        // `waited` counts only the sleeps, not the time spent enumerating. The loop also ends as
        // soon as `open` has returned and set `done`.
        for (int waited = 0; waited < 30000 && !done; waited += 20) {
            Search search{&caption, nullptr};
            EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                seen = true;
                Sleep(100); // let the dialog finish painting
                drive(search.found);
                // The cancel is posted rather than sent so this thread does not block on the
                // dialog. The IsWindow check skips it when `drive` already closed the dialog.
                if (IsWindow(search.found)) PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(20);
        }
    });
    int result = open();
    // This is set before the join so a thread still polling for a dialog that never appeared stops
    // within 20 ms instead of after 30 s.
    done = true;
    driver.join();
    if (found) *found = seen;
    return result;
}

void click(HWND dlg, int id) {
    SendMessageW(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

void move_trackbar(HWND dlg, int id, int position, UINT scroll_message) {
    HWND bar = GetDlgItem(dlg, id);
    // TBM_SETPOS only moves the thumb. The dialog's scroll handler hears of the move solely
    // through the messages sent below.
    SendMessageW(bar, TBM_SETPOS, TRUE, position);
    SendMessageW(dlg, scroll_message, MAKEWPARAM(TB_THUMBTRACK, position),
                 reinterpret_cast<LPARAM>(bar));
    SendMessageW(dlg, scroll_message, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(bar));
    SendMessageW(dlg, scroll_message, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
}

int trackbar_position(HWND dlg, int id) {
    return static_cast<int>(SendDlgItemMessageW(dlg, id, TBM_GETPOS, 0, 0));
}

std::wstring item_text(HWND dlg, int id) {
    wchar_t text[512] = {};
    GetDlgItemTextW(dlg, id, text, 512);
    return text;
}

bool is_checked(HWND dlg, int id) {
    return SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace testing_support
