// A real main window for each test, driven the way a user's actions reach it: characters typed
// into a box, clicks into controls, list choices notified as a click notifies them, radio and
// menu clicks, focus changes, wheel messages and dropped files.
#pragma once

#include "application.h"
#include "main_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ratewise_test {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the box's text by typing `text` (every character through the keyboard path, so
    // digit-only boxes refuse other characters and maximum lengths apply).
    void type(winui::Edit& box, const std::wstring& text);
    // A left click into a control: mouse down, then the focus moves there.
    void click_into(winui::Control& control);
    // A user's choice of a list item: the selection, then the notification a click sends.
    void choose(winui::ComboBox& list, int index);
    // A click on a push or radio button.
    void press(winui::Control& button);
    // A click on a menu item of the main window.
    void menu_click(int item);
    void show_tab(int index);
    void key_up(winui::Control& control, WORD key);
    void wheel(winui::Control& control, int delta);
    void drop_files(winui::Control& control, const std::vector<std::wstring>& paths);
    void pump();

    // A fresh empty folder for files a test makes; removed afterwards.
    std::wstring temp_folder();
    std::wstring make_file(const std::wstring& name, size_t bytes);

    winui::Application app_{ratewise::kProgramTitle};
    std::unique_ptr<ratewise::MainWindow> window_;
    ratewise::MainWindow& w() { return *window_; }

  private:
    std::wstring folder_;
};

// Runs `open` (which shows a modal window and returns when it closes) while another thread
// waits for a visible window of this process owned by `owner` and calls `drive` with it; a window
// still open afterwards is closed. Returns whether the window appeared.
bool drive_owned_window(HWND owner, const std::function<void()>& open,
                        const std::function<void(HWND)>& drive);
// Waits (on a driving thread) for a visible window owned by `owner`; null after `timeout_ms`.
HWND wait_for_owned_window(HWND owner, int timeout_ms = 20000);
// Answers a system file dialog: types `path` as the file name and confirms.
void confirm_file_dialog(HWND dialog, const std::wstring& path);
// The texts of a window's direct and nested children, in creation order.
std::vector<std::wstring> child_texts(HWND window);

// Texts as they show, for readable expectations.
std::wstring texts_of(const std::vector<winui::Control*>& controls, const wchar_t* separator);

} // namespace ratewise_test
