/*
 * Implements the standard controls on top of Control. Each constructor calls create with a system
 * window class and style flags, then adjusts the native window. Each class turns the WM_COMMAND
 * codes that its parent hands back into the base class's events. Labels and radio buttons measure
 * their text with the window's font to size themselves, and edit boxes hold back the system's own
 * change notification while the program writes. Link labels open their target through shell_open,
 * whose process-wide handler lets a program put its own function in place of ShellExecuteW.
 */
#include "controls.h"

#include <commctrl.h>
#include <shellapi.h>

namespace winui {

namespace {

// The height of a single-line edit box or closed drop-down when the program gives none.
constexpr int kDefaultBoxHeight = 22;
// How far a drop-down list opens below its box.
constexpr int kDropDownHeight = 260;

// A function-local static, so the handler exists from first use; it stays empty until
// set_shell_handler stores one.
std::function<INT_PTR(const std::wstring&)>& shell_handler() {
    static std::function<INT_PTR(const std::wstring&)> handler;
    return handler;
}

} // namespace

// ---- Label

Label::Label(Control& parent, const std::wstring& text, int x, int y, int width, int height)
    : Control(&parent), auto_size_(width == 0 && height == 0) {
    // An auto-sized label is created with zero width and height, and fit_to_text then gives it its
    // real size.
    create(L"STATIC", text, WS_VISIBLE | SS_LEFT, 0, x, y, width, height);
    if (auto_size_) fit_to_text();
}

void Label::set_text(const std::wstring& text) {
    Control::set_text(text);
    if (auto_size_) fit_to_text();
    // Labels are drawn transparently, so the old text has to be painted over by the parent.
    RECT rect = bounds();
    // bounds() is in the parent's client coordinates, which is what InvalidateRect on the parent's
    // window expects.
    if (parent()) InvalidateRect(parent()->handle(), &rect, TRUE);
}

void Label::set_word_wrap(bool wrap) {
    // Both word-wrap bits are cleared before one is put back, so the two settings never end up
    // combined in the style.
    LONG style = GetWindowLongW(handle(), GWL_STYLE) & ~(SS_LEFTNOWORDWRAP | SS_LEFT);
    SetWindowLongW(handle(), GWL_STYLE, style | (wrap ? SS_LEFT : SS_LEFTNOWORDWRAP));
    // Changing the style does not repaint by itself, so the text is redrawn with the new wrapping.
    InvalidateRect(handle(), nullptr, TRUE);
}

void Label::fit_to_text() {
    HDC dc = GetDC(handle());
    // The label's own font is selected into the device context so that the measurement matches
    // what the control draws.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(handle(), WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring content = text();
    RECT rect{0, 0, 0, 0};
    // Empty text is measured as one space, so an empty label keeps a line's height instead of
    // collapsing to zero. DT_CALCRECT only fills rect, starting from the 0,0 origin, so right and
    // bottom are the width and height.
    DrawTextW(dc, content.empty() ? L" " : content.c_str(), -1, &rect,
              DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(handle(), dc);
    SetWindowPos(handle(), nullptr, 0, 0, rect.right, rect.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A new face or height changes the text's extent, so an auto-sized label measures itself again.
void Label::font_changed() {
    if (auto_size_) fit_to_text();
}

// The static control sends these codes only with SS_NOTIFY, which LinkLabel adds. A double click
// fires on_click as well.
void Label::handle_command(WORD code) {
    if (code == STN_CLICKED || code == STN_DBLCLK) fire(on_click);
}

HBRUSH Label::paint_colours(HDC dc) {
    HBRUSH brush = Control::paint_colours(dc);
    SetBkMode(dc, TRANSPARENT);
    // GetSysColorBrush returns a shared system brush that the caller does not delete.
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

// ---- LinkLabel

LinkLabel::LinkLabel(Control& parent, const std::wstring& text, int x, int y, int width, int height)
    : Label(parent, text, x, y, width, height) {
    // Plain labels let the mouse through to their parent; a link takes it.
    SetWindowLongW(handle(), GWL_STYLE, GetWindowLongW(handle(), GWL_STYLE) | SS_NOTIFY);
    set_cursor(IDC_HAND);
    set_text_colour(COLOR_WINDOWTEXT);
    // Hovering only swaps the text colour index; the cursor comes from set_cursor above.
    on_mouse_enter = [this] { set_text_colour(COLOR_HIGHLIGHT); };
    on_mouse_leave = [this] { set_text_colour(COLOR_WINDOWTEXT); };
    on_click = [this] {
        // target is read at click time, so a program may set or change it at any point after
        // construction. ShellExecuteW's result is above 32 on success.
        INT_PTR result = shell_open(target);
        if (on_opened) on_opened(result);
    };
}

INT_PTR shell_open(const std::wstring& target) {
    if (shell_handler()) return shell_handler()(target);
    return reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

void set_shell_handler(std::function<INT_PTR(const std::wstring&)> handler) {
    shell_handler() = std::move(handler);
}

// ---- Edit

Edit::Edit(Control& parent, const std::wstring& text, int x, int y, int width, int height,
           EditStyle style)
    : Control(&parent) {
    // A multi-line box gets no ES_AUTOHSCROLL, so long lines wrap instead of scrolling sideways.
    DWORD window_style = WS_VISIBLE | WS_TABSTOP;
    if (style.multi_line)
        window_style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
    else
        window_style |= ES_AUTOHSCROLL;
    if (style.digits) window_style |= ES_NUMBER;
    if (style.read_only) window_style |= ES_READONLY;
    if (style.centred) window_style |= ES_CENTER;
    // Height 0 falls back to kDefaultBoxHeight, 22 pixels.
    create(L"EDIT", text, window_style, style.border ? WS_EX_CLIENTEDGE : 0, x, y, width,
           height ? height : kDefaultBoxHeight);
}

void Edit::set_text(const std::wstring& text) {
    // The control's own EN_CHANGE is held back so that one write gives exactly one change event
    // on every system.
    writing_ = true;
    Control::set_text(text);
    writing_ = false;
    fire(on_change);
}

void Edit::handle_command(WORD code) {
    if (code == EN_CHANGE && !writing_) fire(on_change);
}

void Edit::set_max_length(int length) {
    SendMessageW(handle(), EM_LIMITTEXT, length, 0);
}
int Edit::max_length() const {
    return static_cast<int>(SendMessageW(handle(), EM_GETLIMITTEXT, 0, 0));
}

// ---- ComboBox

ComboBox::ComboBox(Control& parent, int x, int y, int width, bool editable, bool integral_height)
    : Control(&parent) {
    // The base class's focus handling is switched off because CBN_SETFOCUS in handle_command fires
    // on_enter.
    enter_on_focus_message_ = false;
    DWORD style = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL |
                  (editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
    if (!integral_height) style |= CBS_NOINTEGRALHEIGHT;
    // A combo box's creation height covers the opened list, so kDropDownHeight sets how far the
    // list drops. With CBS_NOINTEGRALHEIGHT the list keeps that height exactly instead of being
    // cut to whole items.
    create(WC_COMBOBOXW, L"", style, 0, x, y, width, kDropDownHeight);
}

void ComboBox::add_item(const std::wstring& text) {
    SendMessageW(handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboBox::set_item_text(int index, const std::wstring& text) {
    // An index outside 0..count-1 leaves the list unchanged.
    if (index < 0 || index >= item_count()) return;
    int selection = selected();
    // There is no message to rename an item, so it is deleted and a new one inserted at the same
    // index. Deleting can lose the selection, which is saved first and restored afterwards. For
    // example, with A, B, C and 1 selected, renaming 1 to X gives A, X, C with 1 still selected.
    // With nothing selected, -1 is restored, which keeps nothing selected.
    SendMessageW(handle(), CB_DELETESTRING, index, 0);
    SendMessageW(handle(), CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(handle(), CB_SETCURSEL, selection, 0);
}

std::wstring ComboBox::item_text(int index) const {
    // The reported length excludes the terminator, so the buffer gets one extra character and is
    // cut back after the copy. A bad index gives CB_ERR and an empty string.
    LRESULT length = SendMessageW(handle(), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

int ComboBox::item_count() const {
    return static_cast<int>(SendMessageW(handle(), CB_GETCOUNT, 0, 0));
}
int ComboBox::selected() const {
    // Returns CB_ERR, that is -1, when nothing is selected.
    return static_cast<int>(SendMessageW(handle(), CB_GETCURSEL, 0, 0));
}
void ComboBox::select(int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so no change event follows.
    SendMessageW(handle(), CB_SETCURSEL, index, 0);
}

void ComboBox::handle_command(WORD code) {
    // CBN_EDITCHANGE arrives only from an editable box, when the user types.
    if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) fire(on_change);
    if (code == CBN_SETFOCUS) fire(on_enter);
}

// ---- Buttons

Button::Button(Control& parent, const std::wstring& caption, int x, int y, int width, int height)
    : Control(&parent) {
    create(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, width, height);
}

void Button::set_default(bool is_default) {
    // The final TRUE makes the button redraw with its new border.
    SendMessageW(handle(), BM_SETSTYLE, is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void Button::handle_command(WORD code) {
    if (code == BN_CLICKED) fire(on_click);
}

RadioButton::RadioButton(Control& parent, const std::wstring& caption, int x, int y, int width,
                         int height)
    : Control(&parent) {
    // BS_RADIOBUTTON, unlike the automatic style, never checks itself; handle_command does the
    // checking. Height 0 becomes 17.
    create(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 0, x, y, width,
           height ? height : 17);
    if (width == 0) {
        // Auto width: the text plus the round box in front of it.
        HDC dc = GetDC(handle());
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(handle(), WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(handle(), dc);
        // 24 pixels are added for the round box and the gap before the text. For example, a
        // caption 50 pixels wide gives a width of 74.
        set_bounds(x, y, size.cx + 24, height ? height : 17);
    }
}

bool RadioButton::checked() const {
    return SendMessageW(handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void RadioButton::set_checked(bool checked) {
    SendMessageW(handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioButton::handle_command(WORD code) {
    if (code != BN_CLICKED) return;
    // All native children of the parent window are visited. Windows not made by this library, and
    // controls of other kinds, fail the cast and are skipped, so the set of exclusive buttons is
    // exactly the radio buttons sharing one parent window.
    for (HWND sibling = GetWindow(GetParent(handle()), GW_CHILD); sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (auto* radio = dynamic_cast<RadioButton*>(from_handle(sibling)); radio && radio != this)
            radio->set_checked(false);
    }
    set_checked(true);
    fire(on_click);
}

HBRUSH RadioButton::paint_colours(HDC dc) {
    HBRUSH brush = Control::paint_colours(dc);
    SetBkMode(dc, TRANSPARENT);
    return brush;
}

GroupBox::GroupBox(Control& parent, const std::wstring& caption, int x, int y, int width,
                   int height, bool caption_centred)
    : Control(&parent) {
    // WS_CLIPCHILDREN keeps the background fill from painting over the controls inside.
    // WS_EX_CONTROLPARENT lets tab navigation move into them.
    create(L"BUTTON", caption,
           WS_VISIBLE | WS_CLIPCHILDREN | BS_GROUPBOX | (caption_centred ? BS_CENTER : 0),
           WS_EX_CONTROLPARENT, x, y, width, height);
}

bool GroupBox::handle_message(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    if (message == WM_ERASEBKGND) {
        // A plain group box leaves its inside to the parent; this one covers the parent's
        // area, so it paints the inside itself.
        RECT rect{};
        GetClientRect(handle(), &rect);
        int back = background();
        // Uses the box's own or an inherited colour, and COLOR_BTNFACE when none is set. TRUE
        // tells Windows the background is already erased.
        FillRect(reinterpret_cast<HDC>(wparam), &rect,
                 GetSysColorBrush(back >= 0 ? back : COLOR_BTNFACE));
        result = TRUE;
        return true;
    }
    if (message == WM_NCHITTEST) {
        // A plain group box is transparent to the mouse; this one holds controls.
        result = HTCLIENT;
        return true;
    }
    return false;
}

HBRUSH GroupBox::paint_colours(HDC dc) {
    HBRUSH brush = Control::paint_colours(dc);
    SetBkMode(dc, TRANSPARENT);
    return brush;
}

// ---- Spin

Spin::Spin(Control& parent, Edit& buddy, int x, int y, int width, int height, int minimum,
           int maximum)
    : Control(&parent) {
    // The box's bounds are read before attaching, because attaching changes them.
    RECT box = buddy.bounds();
    // UDS_SETBUDDYINT makes the control write its position into the edit box as text, with no
    // thousands separators.
    create(UPDOWN_CLASSW, L"",
           WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT, 0, x, y,
           width, height);
    SendMessageW(handle(), UDM_SETRANGE32, minimum, maximum);
    SendMessageW(handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy.handle()), 0);
    // Attaching moves the spin into the box and narrows the box; put both where they belong.
    buddy.set_bounds(box.left, box.top, box.right - box.left, box.bottom - box.top);
    set_bounds(x, y, width, height);
}

int Spin::position() const {
    return static_cast<int>(SendMessageW(handle(), UDM_GETPOS32, 0, 0));
}

} // namespace winui
