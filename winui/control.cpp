/*
 * Wraps Win32 windows in Control objects and routes their messages to virtual handlers. create
 * makes the window, stores the object pointer as a window property for from_handle and subclasses
 * the window with subclass_proc. dispatch sends children's commands, notifications and colour
 * requests to the child's handlers, fires the event callbacks and then calls handle_message, which
 * subclasses override. Fonts are kept as descriptions copied from the parent, while background
 * colours are looked up through the parents at paint time. init_common_controls registers
 * kPanelClass, which Panel and Form need before they create windows.
 */
#include "control.h"

#include <commctrl.h>
#include <shellapi.h>

namespace winui {

const wchar_t kPanelClass[] = L"WinuiPanel";

namespace {

const wchar_t kControlProperty[] = L"winui.control";
// Any constant works here, as long as setting and removing the subclass use the same one.
constexpr UINT_PTR kSubclassId = 1;

} // namespace

void init_common_controls() {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES |
                                                ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&init);
    // InitCommonControlsEx runs on every call; the class is registered only until registration
    // succeeds.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_DBLCLKS;
    // Behaviour comes from the subclass procedure installed on each window, not from the class.
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The icon comes from the module's MAINICON resource, and it is null when that resource is
    // absent.
    window_class.hIcon = LoadIconW(window_class.hInstance, L"MAINICON");
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kPanelClass;
    registered = RegisterClassExW(&window_class) != 0;
}

Control::Control(Control* parent) : parent_(parent) {
    // The child copies the parent's font description once, so later font changes on the parent do
    // not reach it.
    if (parent_) font_ = parent_->font_;
}

Control::~Control() {
    children_.clear();
    if (handle_) {
        HWND window = handle_;
        // Detaching first removes the subclass and the property, so messages sent during
        // DestroyWindow do not reach this object while it is being destroyed.
        detach();
        DestroyWindow(window);
    }
    // The font is deleted only after the window that used it is gone.
    if (font_handle_) DeleteObject(font_handle_);
}

Control* Control::from_handle(HWND window) {
    // This gives null for a null handle and for windows that Control::create did not make, since
    // they have no property.
    return window ? static_cast<Control*>(GetPropW(window, kControlProperty)) : nullptr;
}

void Control::create(const wchar_t* window_class, const std::wstring& text, DWORD style,
                     DWORD ex_style, int x, int y, int width, int height, HWND owner) {
    // A control with no parent becomes a top-level window, owned by `owner`.
    HWND parent_window = parent_ ? parent_->handle_ : owner;
    if (parent_) style |= WS_CHILD;
    // Child windows get distinct identifiers, so dialog keys can name a default button.
    static UINT_PTR next_id = 100;
    // Top-level windows get no identifier, because for them this argument is a menu handle.
    HMENU id = parent_ ? reinterpret_cast<HMENU>(next_id++) : nullptr;
    handle_ = CreateWindowExW(ex_style, window_class, text.c_str(), style, x, y, width, height,
                              parent_window, id, GetModuleHandleW(nullptr), nullptr);
    // On failure handle_ stays null and no exception is thrown.
    if (!handle_) return;
    // The property and subclass are set only after CreateWindowExW returns, so messages sent
    // during creation reach just the default procedure.
    SetPropW(handle_, kControlProperty, this);
    SetWindowSubclass(handle_, subclass_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    apply_font();
}

void Control::detach() {
    if (!handle_) return;
    RemoveWindowSubclass(handle_, subclass_proc, kSubclassId);
    RemovePropW(handle_, kControlProperty);
    handle_ = nullptr;
}

LRESULT CALLBACK Control::subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                        UINT_PTR, DWORD_PTR self) {
    auto* control = reinterpret_cast<Control*>(self);
    LRESULT result = 0;
    // WM_NCDESTROY is the window's last message; detaching clears handle_, so the destructor does
    // not destroy the window a second time.
    if (message == WM_NCDESTROY) {
        control->detach();
        return DefSubclassProc(window, message, wparam, lparam);
    }
    if (control->dispatch(message, wparam, lparam, result)) return result;
    return DefSubclassProc(window, message, wparam, lparam);
}

bool Control::dispatch(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        // A control's command carries its handle in lParam; menus and accelerators have lParam 0,
        // so they fall through to handle_message.
        if (Control* child = from_handle(reinterpret_cast<HWND>(lparam)); child && child != this) {
            child->handle_command(HIWORD(wparam));
            return true;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (Control* child = from_handle(header->hwndFrom); child && child != this)
            return child->handle_notify(*header, result);
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        // A combo box's own edit and list ask the combo box itself.
        Control* child = from_handle(reinterpret_cast<HWND>(lparam));
        // The colours come from the child's own settings.
        if (!child) child = this;
        // A null brush leaves the default colours.
        if (HBRUSH brush = child->paint_colours(reinterpret_cast<HDC>(wparam))) {
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        break;
    }
    case WM_SETFOCUS:
        if (!enter_on_focus_message_) break;
        // Default processing runs first, so the window already has the focus when on_enter runs;
        // only controls that set enter_on_focus_message_ take this path.
        result = DefSubclassProc(handle_, message, wparam, lparam);
        fire(on_enter);
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // The message still goes on to handle_message and the default procedure.
        fire(on_mouse_down);
        break;
    case WM_KEYUP:
        result = DefSubclassProc(handle_, message, wparam, lparam);
        fire(on_key_up);
        return true;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wparam);
        std::vector<std::wstring> names;
        // 0xFFFFFFFF asks for the number of files; each length leaves out the terminator, hence
        // the +1 buffer and the resize.
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            UINT length = DragQueryFileW(drop, i, nullptr, 0);
            std::wstring name(length + 1, L'\0');
            DragQueryFileW(drop, i, name.data(), length + 1);
            name.resize(length);
            names.push_back(std::move(name));
        }
        // The drop handle is freed even when there is no on_drop callback.
        DragFinish(drop);
        if (on_drop && !names.empty()) on_drop(names);
        return true;
    }
    case WM_MOUSEMOVE:
        if (!tracking_mouse_) {
            // TME_LEAVE asks for one WM_MOUSELEAVE, and tracking_mouse_ keeps on_mouse_enter to
            // once per entry until that leave clears it.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, handle_, 0};
            tracking_mouse_ = TrackMouseEvent(&track) != FALSE;
            fire(on_mouse_enter);
        }
        break;
    case WM_MOUSELEAVE:
        tracking_mouse_ = false;
        fire(on_mouse_leave);
        break;
    case WM_MOUSEWHEEL:
        if (on_mouse_wheel) on_mouse_wheel(wparam, lparam);
        break;
    case WM_SETCURSOR:
        // wparam names the window under the cursor, so a child keeps its own cursor.
        if (cursor_ && reinterpret_cast<HWND>(wparam) == handle_) {
            SetCursor(LoadCursorW(nullptr, cursor_));
            result = TRUE;
            return true;
        }
        break;
    default:
        break;
    }
    return handle_message(message, wparam, lparam, result);
}

bool Control::handle_message(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

// The text colour applies whenever it is set; a negative background leaves the default brush.
HBRUSH Control::paint_colours(HDC dc) {
    if (text_colour_ >= 0) SetTextColor(dc, GetSysColor(text_colour_));
    int back = background();
    if (back < 0) return nullptr;
    SetBkColor(dc, GetSysColor(back));
    return GetSysColorBrush(back);
}

int Control::background() const {
    // The nearest ancestor with a colour wins; the result is -1 when none is set.
    for (const Control* c = this; c; c = c->parent_)
        if (c->background_ >= 0) return c->background_;
    return -1;
}

void Control::set_bounds(int x, int y, int width, int height) {
    SetWindowPos(handle_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Control::bounds() const {
    RECT rect{};
    GetWindowRect(handle_, &rect);
    // GetWindowRect gives screen coordinates; a child's rect is turned into its parent's client
    // coordinates, and a top-level rect stays on the screen.
    if (HWND parent = GetParent(handle_); parent && (GetWindowLongW(handle_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Control::set_text(const std::wstring& text) {
    SetWindowTextW(handle_, text.c_str());
}

std::wstring Control::text() const {
    int length = GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(handle_, text.data(), length + 1);
    // The text is trimmed to what was copied, since the length reported first can exceed it.
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

void Control::set_enabled(bool enabled) {
    EnableWindow(handle_, enabled);
}
bool Control::enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void Control::set_visible(bool visible) {
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}
bool Control::visible() const {
    return (GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::bring_to_front() {
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void Control::send_to_back() {
    SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Control::focus() {
    SetFocus(handle_);
}

bool Control::focused() const {
    HWND focus = GetFocus();
    // This is true when the focus is on this window or on any window inside it.
    return focus && (focus == handle_ || IsChild(handle_, focus));
}

void Control::set_font(const Font& font) {
    font_ = font;
    apply_font();
}
void Control::set_bold(bool bold) {
    font_.bold = bold;
    apply_font();
}
void Control::set_font_height(int height) {
    font_.height = height;
    apply_font();
}
void Control::set_font_face(const std::wstring& face) {
    font_.face = face;
    apply_font();
}
void Control::set_underline(bool underline) {
    font_.underline = underline;
    apply_font();
}

void Control::apply_font() {
    HFONT font =
        CreateFontW(font_.height, 0, 0, 0, font_.bold ? FW_BOLD : FW_NORMAL, FALSE, font_.underline,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font_.face.c_str());
    // If the font cannot be created, the old one stays in use.
    if (!font) return;
    // The new font is set before the old one is deleted, so the window never holds a deleted font.
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (font_handle_) DeleteObject(font_handle_);
    font_handle_ = font;
    if (handle_) font_changed();
}

void Control::set_text_colour(int system_colour) {
    text_colour_ = system_colour;
    // The repaint makes the parent's colour messages run again, which read the new value through
    // paint_colours.
    InvalidateRect(handle_, nullptr, TRUE);
}
void Control::set_background(int system_colour) {
    background_ = system_colour;
    InvalidateRect(handle_, nullptr, TRUE);
}

void Control::accept_dropped_files() {
    DragAcceptFiles(handle_, TRUE);
}

} // namespace winui
