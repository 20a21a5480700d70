/*
 * Builds windows that hold other controls on the kPanelClass window class. Panel fills its
 * background with the colour it inherits. Form adds a fixed-size top-level window, a nested modal
 * loop that disables its owner, and a WM_CLOSE path that hides or destroys the window according to
 * modal_ and is_main. TabControl keeps one Panel per tab and shows only the selected one.
 * ScrollPanel keeps a vertical scroll bar in step with a content height and moves its children
 * when it scrolls. Every override falls back to Panel::handle_message for the messages it does not
 * take.
 */
#include "containers.h"

#include "application.h"
#include "menu.h"

#include <commctrl.h>

#include <algorithm>

namespace winui {

// ---- Panel

Panel::Panel(Control& parent, int x, int y, int width, int height, DWORD extra_style)
    : Control(&parent) {
    // WS_EX_CONTROLPARENT lets IsDialogMessageW move with Tab into the panel's children, and
    // WS_CLIPCHILDREN keeps the background fill from painting over them.
    create(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN | extra_style, WS_EX_CONTROLPARENT, x, y,
           width, height);
}

bool Panel::handle_message(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    // background() walks up to the first ancestor with a colour set; at -1 erasing is left to the
    // default procedure and the class brush.
    if (message == WM_ERASEBKGND && background() >= 0) {
        RECT rect{};
        GetClientRect(handle(), &rect);
        FillRect(reinterpret_cast<HDC>(wparam), &rect, GetSysColorBrush(background()));
        // A nonzero result tells Windows the background has been erased.
        result = TRUE;
        return true;
    }
    return false;
}

// ---- Form

Form::Form(const std::wstring& caption, int x, int y, int client_width, int client_height,
           FormStyle style, Form* owner)
    : Panel(nullptr), owner_(owner), client_size_{client_width, client_height} {
    // There is no WS_THICKFRAME, so the border gives no resize handle; WM_GETMINMAXINFO also pins
    // the size.
    DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (style.minimize_box) window_style |= WS_MINIMIZEBOX;
    if (style.maximize_box) window_style |= WS_MAXIMIZEBOX;
    RECT rect{0, 0, client_width, client_height};
    // The wanted client size is turned into the outer window size for this style, with no menu bar
    // yet; set_menu_bar_space redoes this with the menu counted.
    AdjustWindowRectEx(&rect, window_style, FALSE, WS_EX_CONTROLPARENT);
    create(kPanelClass, caption, window_style, WS_EX_CONTROLPARENT, x, y, rect.right - rect.left,
           rect.bottom - rect.top, owner ? owner->handle() : nullptr);
    // This is the outer size that WM_GETMINMAXINFO enforces from now on.
    fixed_size_ = {rect.right - rect.left, rect.bottom - rect.top};
}

Form::~Form() {
    // A modal form destroyed while still open would otherwise leave its owner disabled.
    if (modal_ && owner_ && !closed_) EnableWindow(owner_->handle(), TRUE);
}

void Form::set_menu_bar_space() {
    // The menu bar takes room from the client area; grow the window to keep the client size.
    RECT rect{0, 0, client_size_.cx, client_size_.cy};
    // Passing TRUE adds room for the menu bar, so client_size_ stays what the constructor was
    // given.
    AdjustWindowRectEx(&rect, GetWindowLongW(handle(), GWL_STYLE), TRUE,
                       GetWindowLongW(handle(), GWL_EXSTYLE));
    fixed_size_ = {rect.right - rect.left, rect.bottom - rect.top};
    SetWindowPos(handle(), nullptr, 0, 0, fixed_size_.cx, fixed_size_.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only the pointer is kept; the caller keeps the menu alive for as long as the form uses it for
// accelerators and commands.
void Form::set_menu(Menu* menu) {
    menu_ = menu;
    set_menu_bar_space();
}

// The whole window, frame included, is centred on the primary screen; x and y go negative when the
// window is larger than the screen.
void Form::centre_on_screen() {
    RECT rect{};
    GetWindowRect(handle(), &rect);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::show() {
    ShowWindow(handle(), SW_SHOW);
    UpdateWindow(handle());
}

// Runs a message loop nested inside the caller's, which returns only once WM_CLOSE has set closed_
// or the application is ending.
void Form::show_modal() {
    modal_ = true;
    closed_ = false;
    // While this loop runs, input can reach only this form and other enabled windows, not the
    // owner.
    if (owner_) EnableWindow(owner_->handle(), FALSE);
    show();
    SetForegroundWindow(handle());
    // closed_ is set by handle_message's WM_CLOSE case during DispatchMessageW.
    while (!closed_) {
        MSG message{};
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The application is ending: leave the quit request for the main loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (!translate_message(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // This is reached only when the loop left on WM_QUIT or an error; the form is then closed the
    // same way WM_CLOSE would close it.
    if (!closed_) {
        closed_ = true;
        if (owner_) EnableWindow(owner_->handle(), TRUE);
        ShowWindow(handle(), SW_HIDE);
    }
    modal_ = false;
}

// Accelerators come first, so shortcut keys reach the menu before IsDialogMessageW takes keys such
// as Tab, Enter and Escape.
bool Form::translate(MSG& message) {
    if (menu_ && menu_->accelerators() &&
        TranslateAcceleratorW(handle(), menu_->accelerators(), &message))
        return true;
    // IsDialogMessageW turns Enter into a command for the default button and Escape into IDCANCEL.
    return IsDialogMessageW(handle(), &message) != FALSE;
}

// Only one button has the default style: the previous one goes back to a plain push button, and
// passing null just clears it.
void Form::set_default_button(Control* button) {
    if (default_button_ && default_button_ != button)
        SendMessageW(default_button_->handle(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    default_button_ = button;
    if (button) SendMessageW(button->handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

bool Form::handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
    case WM_CLOSE:
        if (modal_) {
            // Enable the owner first, so that it takes the activation back.
            closed_ = true;
            if (owner_) EnableWindow(owner_->handle(), TRUE);
            ShowWindow(handle(), SW_HIDE);
        } else if (is_main) {
            DestroyWindow(handle());
        } else {
            ShowWindow(handle(), SW_HIDE);
        }
        result = 0;
        return true;
    case WM_DESTROY:
        if (is_main) PostQuitMessage(0);
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        // This is zero while CreateWindowExW runs, because WM_GETMINMAXINFO arrives before the
        // constructor sets fixed_size_; the system limits apply until then.
        if (fixed_size_.cx > 0) {
            // Equal minimum and maximum tracking sizes stop every resize.
            info->ptMinTrackSize = {fixed_size_.cx, fixed_size_.cy};
            info->ptMaxTrackSize = {fixed_size_.cx, fixed_size_.cy};
        }
        result = 0;
        return true;
    }
    // IsDialogMessageW asks which control Enter should press; DC_HASDEFID in the high word marks
    // the identifier as valid.
    case DM_GETDEFID:
        if (default_button_) {
            result = MAKELRESULT(GetDlgCtrlID(default_button_->handle()), DC_HASDEFID);
            return true;
        }
        break;
    case WM_COMMAND:
        // Menu items, accelerators and the dialog keys; controls were handled before.
        if (menu_ && menu_->run_command(LOWORD(wparam))) return true;
        // Escape arrives here as IDCANCEL; close() posts WM_CLOSE, so the form closes through the
        // case above.
        if (LOWORD(wparam) == IDCANCEL) {
            close();
            return true;
        }
        break;
    default:
        break;
    }
    return Panel::handle_message(message, wparam, lparam, result);
}

// ---- TabControl

TabControl::TabControl(Control& parent, int x, int y, int width, int height) : Control(&parent) {
    create(WC_TABCONTROLW, L"", WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
           WS_EX_CONTROLPARENT, x, y, width, height);
}

Panel& TabControl::add_page(const std::wstring& title) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    std::wstring text = title;
    item.pszText = text.data();
    int index = static_cast<int>(pages_.size());
    // New tabs are appended at the end, because the index equals the number of pages so far.
    SendMessageW(handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    RECT area{};
    GetClientRect(handle(), &area);
    // TCM_ADJUSTRECT with FALSE shrinks the client rect to the display area below the tabs, and
    // each page panel fills that area as a child of the tab control.
    SendMessageW(handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    Panel& page = add<Panel>(area.left, area.top, area.right - area.left, area.bottom - area.top);
    // Only the page whose index is already the current selection starts visible.
    page.set_visible(index == selected());
    pages_.push_back(&page);
    return page;
}

int TabControl::selected() const {
    // This is -1 when no tab is selected.
    return static_cast<int>(SendMessageW(handle(), TCM_GETCURSEL, 0, 0));
}

void TabControl::select(int index) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages are switched here directly.
    SendMessageW(handle(), TCM_SETCURSEL, index, 0);
    show_selected_page();
}

// This is reached through the parent's WM_NOTIFY routing in Control::dispatch.
bool TabControl::handle_notify(const NMHDR& header, LRESULT& result) {
    if (header.code != TCN_SELCHANGE) return false;
    show_selected_page();
    result = 0;
    return true;
}

void TabControl::show_selected_page() {
    int current = selected();
    // Every other page is hidden first, so at most one is visible; a selection of -1 leaves them
    // all hidden and fires nothing.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (static_cast<int>(i) != current) pages_[i]->set_visible(false);
    if (current < 0 || current >= static_cast<int>(pages_.size())) return;
    Panel& page = *pages_[static_cast<size_t>(current)];
    page.set_visible(true);
    if (page.on_shown) page.on_shown();
}

// ---- ScrollPanel

ScrollPanel::ScrollPanel(Control& parent, int x, int y, int width, int height, int line_step)
    : Panel(&parent), line_step_(line_step) {
    // SIF_DISABLENOSCROLL in update_scroll_bar keeps the bar shown but disabled while the contents
    // fit.
    create(kPanelClass, L"", WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, WS_EX_CONTROLPARENT, x, y,
           width, height);
    update_scroll_bar();
}

void ScrollPanel::set_content_height(int height) {
    content_height_ = height;
    update_scroll_bar();
}

void ScrollPanel::update_scroll_bar() {
    RECT client{};
    GetClientRect(handle(), &client);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range is 0 to height-1 with a page of the client height: content 1000 and client 300
    // allow positions 0 to 700.
    info.nMax = std::max(content_height_ - 1, 0);
    info.nPage = static_cast<UINT>(std::max<LONG>(client.bottom, 0));
    SetScrollInfo(handle(), SB_VERT, &info, TRUE);
}

int ScrollPanel::scroll_position() const {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    GetScrollInfo(handle(), SB_VERT, &info);
    return info.nPos;
}

// Only the thumb moves here; the caller also calls scroll_content with the difference to move the
// children.
void ScrollPanel::set_scroll_position(int position) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(handle(), SB_VERT, &info, TRUE);
}

void ScrollPanel::scroll_content(int dy) {
    // SW_SCROLLCHILDREN moves the child windows with the pixels, and SW_INVALIDATE with SW_ERASE
    // repaints the strip that is uncovered.
    ScrollWindowEx(handle(), 0, dy, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

bool ScrollPanel::handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    // A new client height changes the page size, so the bar is updated before anything else is
    // handled.
    if (message == WM_SIZE) update_scroll_bar();
    if (message != WM_VSCROLL) return Panel::handle_message(message, wparam, lparam, result);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(handle(), SB_VERT, &info);
    int page = static_cast<int>(info.nPage);
    // last is the greatest position that still shows a full page: 999 - 300 + 1 = 700, or 0 when
    // the contents fit.
    int last = std::max(info.nMax - page + 1, 0);
    int position = info.nPos;
    switch (LOWORD(wparam)) {
    case SB_LINEUP:
        position -= line_step_;
        break;
    case SB_LINEDOWN:
        position += line_step_;
        break;
    case SB_PAGEUP:
        position -= page;
        break;
    case SB_PAGEDOWN:
        position += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // nTrackPos holds the full 32-bit drag position, while HIWORD(wparam) carries only 16
        // bits.
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = last;
        break;
    default:
        break;
    }
    // The contents are scrolled by old minus new: moving from 100 to 140 scrolls by -40, which
    // moves the contents up.
    position = std::clamp(position, 0, last);
    if (position != info.nPos) {
        scroll_content(info.nPos - position);
        set_scroll_position(position);
    }
    result = 0;
    return true;
}

} // namespace winui
