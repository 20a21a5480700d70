// Pictures of windows: what lies over a window stays out of its picture, and the caption check
// refuses every picture that is not of the window it names.
#include "window_picture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

using testing_support::caption_mismatch;
using testing_support::capture_window;
using testing_support::WindowPicture;

HWND make_window(const wchar_t* caption, int x, int y, DWORD ex_style) {
    HWND window = CreateWindowExW(ex_style, L"#32770", caption,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 320, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    CreateWindowW(L"STATIC", caption, WS_CHILD | WS_VISIBLE, 10, 10, 280, 20, window, nullptr,
                  GetModuleHandleW(nullptr), nullptr);
    CreateWindowW(L"BUTTON", L"Ok", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 50, 90, 25, window,
                  nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

// The picture the screen would give of `below`: `above`'s picture over it where they overlap.
WindowPicture overlaid(const WindowPicture& below, HWND below_window, const WindowPicture& above,
                       HWND above_window) {
    RECT b{}, a{};
    GetWindowRect(below_window, &b);
    GetWindowRect(above_window, &a);
    WindowPicture out = below;
    for (int y = 0; y < above.height; ++y)
        for (int x = 0; x < above.width; ++x) {
            int tx = a.left - b.left + x, ty = a.top - b.top + y;
            if (tx < 0 || ty < 0 || tx >= out.width || ty >= out.height) continue;
            std::memcpy(&out.bgra[(static_cast<size_t>(ty) * out.width + tx) * 4],
                        &above.bgra[(static_cast<size_t>(y) * above.width + x) * 4], 4);
        }
    return out;
}

class WindowPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = make_window(L"Picture of this window", 40, 40, 0);
        // Topmost, over the caption and part of the first window.
        cover_ = make_window(L"Another window on top", 120, 20, WS_EX_TOPMOST);
        pump();
    }
    void TearDown() override {
        DestroyWindow(cover_);
        DestroyWindow(window_);
    }
    static void pump() {
        for (int i = 0; i < 20; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
    }

    HWND window_ = nullptr;
    HWND cover_ = nullptr;
};

TEST_F(WindowPictures, WhatLiesOverTheWindowStaysOutOfItsPicture) {
    WindowPicture covered = capture_window(window_);
    ASSERT_FALSE(covered.bgra.empty());
    EXPECT_EQ(caption_mismatch(window_, covered), "");
    EXPECT_EQ(caption_mismatch(cover_, capture_window(cover_)), "");
    // Moved away without a change of the active window, which would change the caption.
    SetWindowPos(cover_, nullptr, 600, 600, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
    pump();
    WindowPicture alone = capture_window(window_);
    EXPECT_EQ(alone.width, covered.width);
    EXPECT_EQ(alone.height, covered.height);
    EXPECT_TRUE(alone.bgra == covered.bgra) << "the covering window changed the picture";
}

TEST_F(WindowPictures, CaptionCheckRefusesPicturesOfAnythingElse) {
    const WindowPicture own = capture_window(window_);
    const WindowPicture other = capture_window(cover_);
    ASSERT_EQ(caption_mismatch(window_, own), "");
    WindowPicture blank = own; // the window's place before it is drawn
    std::memset(blank.bgra.data(), 0xF0, blank.bgra.size());
    WindowPicture cropped = own;
    cropped.height -= 1;
    cropped.bgra.resize(cropped.bgra.size() - static_cast<size_t>(cropped.width) * 4);
    const struct {
        const char* what;
        WindowPicture picture;
    } cases[] = {
        {"another window", other},
        {"the screen with another window over this one", overlaid(own, window_, other, cover_)},
        {"an empty place", blank},
        {"a picture of another size", cropped},
    };
    for (const auto& c : cases)
        EXPECT_NE(caption_mismatch(window_, c.picture), "") << c.what;
    // The same window once its caption has changed is no longer the window of that picture.
    SetWindowTextW(window_, L"Picture of this window, renamed");
    EXPECT_NE(caption_mismatch(window_, own), "");
}

} // namespace
