/*
 * Wraps one tooltip window owned by a control's window. Tools are registered per child control,
 * keyed by that control's window handle, and the tooltip subclasses each control itself to see the
 * mouse. text_of and set_background then query or restyle the same window.
 */
#include "tooltips.h"

#include <commctrl.h>
#include <uxtheme.h>

namespace winui {

Tooltips::Tooltips(Control& owner) : owner_(owner.handle()) {
    // TTS_ALWAYSTIP shows tips even when the owner window is inactive. Because the tooltip is
    // owned by owner_, it is destroyed along with that window.
    window_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner_,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    // A themed tooltip ignores the background colour; this set keeps the classic look.
    if (window_) SetWindowTheme(window_, L"", L"");
}

Tooltips::~Tooltips() {
    // IsWindow guards the case where the owner's destruction has already taken the tooltip with
    // it.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

void Tooltips::add(Control& control, const std::wstring& text) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND makes uId the control's window handle. TTF_SUBCLASS has the tooltip watch that
    // window's mouse messages, so no messages need relaying.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = owner_;
    info.uId = reinterpret_cast<UINT_PTR>(control.handle());
    std::wstring copy = text;
    info.lpszText = copy.data();
    SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

std::wstring Tooltips::text_of(Control& control) const {
    wchar_t buffer[512] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner_;
    info.uId = reinterpret_cast<UINT_PTR>(control.handle());
    info.lpszText = buffer;
    // The wparam gives the buffer size in characters, 512 here.
    SendMessageW(window_, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&info));
    return buffer;
}

void Tooltips::set_background(int system_colour) {
    // GetSysColor turns the system colour index into the RGB value the message takes.
    SendMessageW(window_, TTM_SETTIPBKCOLOR, GetSysColor(system_colour), 0);
}

} // namespace winui
