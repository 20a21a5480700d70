#include "window_picture.h"

#include "png_writer.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace testing_support {
namespace {

// A 32-bit top-down bitmap selected into a memory device context.
class Canvas {
  public:
    Canvas(int width, int height) : width_(width), height_(height) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ReleaseDC(nullptr, screen);
        if (bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        if (bitmap_) {
            SelectObject(dc_, old_);
            DeleteObject(bitmap_);
        }
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }
    WindowPicture picture() const {
        GdiFlush();
        WindowPicture p{width_, height_, {}};
        const auto* bytes = static_cast<const std::uint8_t*>(bits_);
        p.bgra.assign(bytes, bytes + static_cast<size_t>(width_) * height_ * 4);
        return p;
    }

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

std::string utf8(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::wstring caption_text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Pixels that differ between `bar` (width × height) and the picture's area of that size at
// (left, top), over the first `columns` columns.
long differing_pixels(const WindowPicture& bar, const WindowPicture& picture, int left, int top,
                      int columns) {
    long count = 0;
    for (int y = 0; y < bar.height; ++y) {
        const std::uint8_t* a = &bar.bgra[static_cast<size_t>(y) * bar.width * 4];
        const std::uint8_t* b =
            &picture.bgra[(static_cast<size_t>(top + y) * picture.width + left) * 4];
        for (int x = 0; x < columns; ++x)
            count += std::memcmp(a + x * 4, b + x * 4, 3) != 0; // the fourth byte is unused
    }
    return count;
}

bool single_colour(const WindowPicture& bar, int columns) {
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < columns; ++x)
            if (std::memcmp(&bar.bgra[(static_cast<size_t>(y) * bar.width + x) * 4], &bar.bgra[0],
                            3) != 0)
                return false;
    return true;
}

} // namespace

WindowPicture capture_window(HWND window) {
    // Painting is sent to the window's thread and done before RedrawWindow returns.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT rect{};
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width < 1 || height < 1) return {};
    Canvas canvas(width, height);
    if (!canvas.ok()) return {};
    // The window's own device context, not the screen's: under Wine, where these tests run, a
    // top-level window draws into a surface of its own that other top-level windows do not
    // clip, so nothing lying over it on the screen shows, and nothing depends on when the
    // display server shows it. PrintWindow or WM_PRINT would be the usual way, but Wine's
    // default WM_PRINT handling draws neither the frame nor the child controls.
    HDC source = GetWindowDC(window);
    bool copied = source && BitBlt(canvas.dc(), 0, 0, width, height, source, 0, 0, SRCCOPY);
    if (source) ReleaseDC(window, source);
    return copied ? canvas.picture() : WindowPicture{};
}

std::string caption_mismatch(HWND window, const WindowPicture& picture) {
    const std::string caption = utf8(caption_text(window));
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return "the window has no caption bar to compare";
    if (caption.empty()) return "the window has no caption text to compare";
    RECT rect{};
    GetWindowRect(window, &rect);
    if (picture.width != rect.right - rect.left || picture.height != rect.bottom - rect.top)
        return "the picture is " + std::to_string(picture.width) + "x" +
               std::to_string(picture.height) + ", the window " +
               std::to_string(rect.right - rect.left) + "x" +
               std::to_string(rect.bottom - rect.top);
    // The bar lies inside the frame, whose width depends on the window's style; it is found by
    // trying each width up to 8 pixels. The caption buttons at its right end are not compared,
    // and whether the system draws the icon and the active colours is tried both ways.
    const int bar_height = GetSystemMetrics(SM_CYCAPTION) - 1;
    const int buttons = 3 * GetSystemMetrics(SM_CXSIZE) + 2;
    long best = LONG_MAX;
    long compared = 0;
    for (int frame = 0; frame <= 8; ++frame) {
        const int bar_width = picture.width - 2 * frame;
        const int columns = bar_width - buttons;
        if (columns < GetSystemMetrics(SM_CXSIZE) || frame + bar_height > picture.height) break;
        for (UINT active : {UINT{DC_ACTIVE}, UINT{0}})
            for (UINT icon : {UINT{DC_ICON}, UINT{0}}) {
                Canvas canvas(bar_width, bar_height);
                if (!canvas.ok()) return "no memory for the caption bar";
                RECT bar_rect{0, 0, bar_width, bar_height};
                DrawCaption(window, canvas.dc(), &bar_rect, DC_TEXT | DC_GRADIENT | active | icon);
                WindowPicture bar = canvas.picture();
                if (single_colour(bar, columns)) continue; // the text would lie under the buttons
                long differing = differing_pixels(bar, picture, frame, frame, columns);
                if (differing == 0) return {};
                if (differing < best) {
                    best = differing;
                    compared = static_cast<long>(columns) * bar_height;
                }
            }
    }
    if (best == LONG_MAX) return "the window is too narrow to compare its caption bar";
    return "its caption bar does not show \"" + caption + "\" as drawn alone (at best " +
           std::to_string(best) + " of " + std::to_string(compared) + " pixels differ)";
}

std::string save_window_png(HWND window, const std::string& name) {
    WindowPicture picture = capture_window(window);
    if (picture.bgra.empty()) {
        ADD_FAILURE() << name << ": the window could not be captured";
        return {};
    }
    std::string path = artifact_dir() + "/" + name + ".png";
    if (!write_png(path, picture.width, picture.height, picture.bgra)) {
        ADD_FAILURE() << path << ": could not be written";
        return {};
    }
    // Written either way, so that a wrong picture can be looked at.
    if (std::string problem = caption_mismatch(window, picture); !problem.empty()) {
        ADD_FAILURE() << path << " is not a picture of its window: " << problem;
        return {};
    }
    return path;
}

} // namespace testing_support
