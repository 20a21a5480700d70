/*
 * Implements the main-window fixture and the helpers that drive modal windows. SetUp builds a real
 * main window on the test thread, brings it to the front and pumps. Each action helper then sends
 * the messages a user's action would cause and pumps again, so follow-up work has run before the
 * test checks anything. Files a test needs live in a folder created on first use and removed in
 * TearDown. A modal window blocks the test thread inside its own loop, so drive_owned_window finds
 * it from a second thread by polling top-level windows and acts on it by posting messages.
 */
#include "window_fixture.h"

#include <shellapi.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ratewise_test {

void MainWindowTest::SetUp() {
    window_ = std::make_unique<ratewise::MainWindow>(app_);
    window_->show();
    // Foreground and active status let focus and keyboard messages reach the new window as they
    // would for a user.
    SetForegroundWindow(window_->handle());
    SetActiveWindow(window_->handle());
    pump();
}

void MainWindowTest::TearDown() {
    // The window is destroyed first and its remaining messages drained before the folder is
    // removed.
    window_.reset();
    pump();
    if (!folder_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void MainWindowTest::pump() {
    winui::pump_messages();
}

void MainWindowTest::type(winui::Edit& box, const std::wstring& text) {
    // Selecting everything (0 to −1) makes the typed characters replace the old text. For empty
    // input, one backspace deletes the selection.
    SendMessageW(box.handle(), EM_SETSEL, 0, -1);
    if (text.empty()) {
        SendMessageW(box.handle(), WM_CHAR, VK_BACK, 0);
    } else {
        for (wchar_t c : text)
            SendMessageW(box.handle(), WM_CHAR, c, 1);
    }
    pump();
}

void MainWindowTest::click_into(winui::Control& control) {
    // (3,3) is a point just inside the control's client area.
    SendMessageW(control.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(control.handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // A drop-down list opens on the click; close it again as a second click would.
    if (SendMessageW(control.handle(), CB_GETDROPPEDSTATE, 0, 0))
        SendMessageW(control.handle(), CB_SHOWDROPDOWN, FALSE, 0);
    pump();
}

void MainWindowTest::choose(winui::ComboBox& list, int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification a real click would send to the
    // parent is built by hand.
    SendMessageW(list.handle(), CB_SETCURSEL, index, 0);
    SendMessageW(GetParent(list.handle()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(list.handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list.handle()));
    pump();
}

void MainWindowTest::press(winui::Control& button) {
    SendMessageW(button.handle(), BM_CLICK, 0, 0);
    pump();
}

void MainWindowTest::menu_click(int item) {
    // Notification code 0 in the high word marks the command as coming from a menu.
    SendMessageW(w().handle(), WM_COMMAND, MAKEWPARAM(winui::Menu::command_of(item), 0), 0);
    pump();
}

void MainWindowTest::show_tab(int index) {
    HWND tabs = w().tabs->handle();
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the parent gets a hand-built notification. The
    // stack NMHDR stays valid because SendMessageW waits for the handler to return.
    SendMessageW(tabs, TCM_SETCURSEL, index, 0);
    NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), TCN_SELCHANGE};
    SendMessageW(GetParent(tabs), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    pump();
}

void MainWindowTest::key_up(winui::Control& control, WORD key) {
    // Bits 30 and 31 set mark a released key that was down before; the low word is a repeat count
    // of 1.
    SendMessageW(control.handle(), WM_KEYUP, key, 0xC0000001);
    pump();
}

void MainWindowTest::wheel(winui::Control& control, int delta) {
    // The delta goes in the high word of wParam. Going through short keeps its sign, so −120
    // arrives as 0xFF88.
    SendMessageW(control.handle(), WM_MOUSEWHEEL,
                 MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
    pump();
}

void MainWindowTest::drop_files(winui::Control& control, const std::vector<std::wstring>& paths) {
    // The shell hands over the names as one block: a header, then the names, each ended by a
    // NUL, and one more NUL at the end.
    size_t chars = 1;
    for (const auto& path : paths)
        chars += path.size() + 1;
    // GHND allocates movable, zero-filled memory, so the closing NUL after the last name is
    // already in place.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // `pFiles` is the offset of the first name from the start of the block; `fWide` marks the
    // names as UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const auto& path : paths) {
        // Copies each name with its NUL, then moves past both.
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    GlobalUnlock(memory);
    SendMessageW(control.handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    pump();
}

std::wstring MainWindowTest::temp_folder() {
    if (folder_.empty()) {
        wchar_t base[MAX_PATH] = {};
        // The temp path returned by GetTempPathW ends with a backslash, so the folder name is
        // appended directly.
        GetTempPathW(MAX_PATH, base);
        // The process id in the name keeps test processes running at the same time out of each
        // other's folders.
        folder_ = std::wstring(base) + L"ratewise_test_" + std::to_wstring(GetCurrentProcessId());
        std::filesystem::create_directories(folder_);
    }
    return folder_;
}

std::wstring MainWindowTest::make_file(const std::wstring& name, size_t bytes) {
    std::wstring path = temp_folder() + L"\\" + name;
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    // The file holds `bytes` copies of 'a', so its size is exactly what was asked for.
    std::string block(bytes, 'a');
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
    return path;
}

namespace {

struct OwnedSearch {
    HWND owner;
    HWND found;
};

// Skips windows of other processes, hidden windows, windows with a different owner and tooltips,
// which can also be owned by the window. The first match is stored, and returning FALSE stops the
// walk.
BOOL CALLBACK find_owned(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    if (GetWindow(window, GW_OWNER) != search->owner) return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == TOOLTIPS_CLASSW) return TRUE;
    search->found = window;
    return FALSE;
}

// EnumChildWindows also visits nested children. Each text is cut at 1023 characters.
BOOL CALLBACK collect_text(HWND window, LPARAM param) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
    return TRUE;
}

} // namespace

HWND wait_for_owned_window(HWND owner, int timeout_ms) {
    // Polls every 20 ms. Time spent enumerating is not counted, so the real wait can be longer
    // than `timeout_ms`.
    for (int waited = 0; waited < timeout_ms; waited += 20) {
        OwnedSearch search{owner, nullptr};
        EnumWindows(find_owned, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(150); // let it finish painting
            return search.found;
        }
        Sleep(20);
    }
    return nullptr;
}

bool drive_owned_window(HWND owner, const std::function<void()>& open,
                        const std::function<void(HWND)>& drive) {
    bool seen = false;
    // The lambda captures by reference; every captured object outlives it because the thread is
    // joined before the function returns.
    std::thread driver([&] {
        HWND window = wait_for_owned_window(owner);
        if (!window) return;
        seen = true;
        drive(window);
        // Closes a window the drive step left open, so that `open` can return.
        if (IsWindow(window) && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    });
    // Runs on the calling thread, which owns `owner`, so the modal loop handles the messages the
    // driver thread posts.
    open();
    driver.join();
    return seen;
}

void confirm_file_dialog(HWND dialog, const std::wstring& path) {
    // The file name box of the system dialog: an edit, or a combo box with one.
    constexpr int kFileNameEdit = 0x480, kFileNameCombo = 0x47c;
    // SetDlgItemTextW fails when the dialog has no such control; the combo box is then tried
    // instead.
    if (!SetDlgItemTextW(dialog, kFileNameEdit, path.c_str()))
        SetDlgItemTextW(dialog, kFileNameCombo, path.c_str());
    // Posted rather than sent, so the driving thread does not wait while the dialog handles the
    // confirmation.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

std::vector<std::wstring> child_texts(HWND window) {
    std::vector<std::wstring> texts;
    EnumChildWindows(window, collect_text, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::wstring texts_of(const std::vector<winui::Control*>& controls, const wchar_t* separator) {
    std::wstring all;
    // The separator goes only between texts, so an empty list gives an empty string and one
    // control gives its text alone.
    for (size_t i = 0; i < controls.size(); ++i) {
        if (i) all += separator;
        all += controls[i]->text();
    }
    return all;
}

} // namespace ratewise_test
