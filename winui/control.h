// The base of every window and control: one native window, the controls it owns, its font and
// colours, and the events a program hooks. Messages reach a control through a window subclass,
// and the notifications Windows sends to a parent (commands, notifies, colour requests) are
// handed back to the child they are about, so each control handles its own.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winui {

struct Font {
    std::wstring face = L"MS Sans Serif";
    int height = 10; // cell height in pixels
    bool bold = false;
    bool underline = false;
};

class Control {
  public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    HWND handle() const { return handle_; }
    Control* parent() const { return parent_; }
    // The control behind a native window made by this library, or null.
    static Control* from_handle(HWND window);

    // Creates a control owned by this one; it lives until this control is destroyed.
    template <class T, class... Args> T& add(Args&&... args) {
        auto child = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& result = *child;
        children_.push_back(std::move(child));
        return result;
    }

    void set_bounds(int x, int y, int width, int height);
    RECT bounds() const; // relative to the parent's client area
    virtual void set_text(const std::wstring& text);
    std::wstring text() const;
    void set_enabled(bool enabled);
    bool enabled() const;
    void set_visible(bool visible);
    bool visible() const;
    void bring_to_front();
    void send_to_back();
    void focus();
    // True while this control, or a window inside it, holds the keyboard focus.
    bool focused() const;

    const Font& font() const { return font_; }
    void set_font(const Font& font);
    void set_bold(bool bold);
    void set_font_height(int height);
    void set_font_face(const std::wstring& face);
    void set_underline(bool underline);
    // System colour indices (COLOR_WINDOW, ...); -1 takes the parent's or the system default.
    void set_text_colour(int system_colour);
    void set_background(int system_colour);
    int background() const; // own colour or the nearest ancestor's, -1 when none is set
    void set_cursor(LPCWSTR system_cursor) { cursor_ = system_cursor; }

    // Events. change: text or selection changed (a program's own write into an edit box counts,
    // choosing a list item from code does not); enter: receives the keyboard focus; mouse_down:
    // any mouse button pressed over it; click: button pressed; key_up: key released in it;
    // drop: files dropped on it; shown: made visible as a page.
    std::function<void()> on_change, on_enter, on_mouse_down, on_click, on_key_up, on_shown;
    std::function<void()> on_mouse_enter, on_mouse_leave;
    std::function<void(const std::vector<std::wstring>&)> on_drop;
    // Wheel: gets the message's parameters before the default handling.
    std::function<void(WPARAM, LPARAM)> on_mouse_wheel;

    void accept_dropped_files();

  protected:
    explicit Control(Control* parent);
    // Makes the native window (a child of the parent's window, or top-level without a parent).
    void create(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style,
                int x, int y, int width, int height, HWND owner = nullptr);
    void apply_font();
    static void fire(const std::function<void()>& event) {
        if (event) event();
    }

    // Messages of this control's own window; true when handled (result set).
    virtual bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    // WM_COMMAND notification codes about this control, sent to its parent.
    virtual void handle_command(WORD /*code*/) {}
    virtual bool handle_notify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    // WM_CTLCOLOR* for this control: sets up the device context, returns the background brush or
    // null for the default.
    virtual HBRUSH paint_colours(HDC dc);
    virtual void font_changed() {}

  private:
    static LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR, DWORD_PTR self);
    bool dispatch(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
    void detach();

    Control* parent_;
    HWND handle_ = nullptr;
    std::vector<std::unique_ptr<Control>> children_;
    Font font_;
    HFONT font_handle_ = nullptr;
    int text_colour_ = -1;
    int background_ = -1;
    LPCWSTR cursor_ = nullptr;
    bool tracking_mouse_ = false;

  protected:
    // Combo boxes report focus through CBN_SETFOCUS instead (their edit part takes the focus).
    bool enter_on_focus_message_ = true;
};

// Registers the library's own window class for forms and panels (once per process) and the
// common controls it uses; every program calls it before making windows.
void init_common_controls();
extern const wchar_t kPanelClass[];

} // namespace winui
