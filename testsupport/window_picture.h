// Pictures of one window for the test artifacts (Windows builds): what the window itself draws,
// whatever lies over it on the screen, and a check that a picture really is of that window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // width × height pixels, top row first
};

// Has the window repaint its frame, client area and every child now, then copies what it drew
// (frame included). Callable from any thread; the window's thread must be handling messages.
WindowPicture capture_window(HWND window);

// Empty when the picture's caption bar shows exactly this window's caption as the system draws
// it alone (text and icon, active or not); otherwise what is wrong. A picture of another
// window, or of the screen before this window appeared there, fails it.
std::string caption_mismatch(HWND window, const WindowPicture& picture);

// Captures the window and saves it as a PNG under the build's artifacts folder. Returns the
// path, or an empty string, with the reason as a test failure, when the picture is not of this
// window or could not be written.
std::string save_window_png(HWND window, const std::string& name);

} // namespace testing_support
