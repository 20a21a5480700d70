// Windows that hold other controls: forms (top-level windows), plain panels, the tab control
// with its pages and the vertically scrolling panel.
#pragma once

#include "control.h"

#include <vector>

namespace winui {

class Menu;

// A child window that holds controls and paints its background colour.
class Panel : public Control {
  public:
    Panel(Control& parent, int x, int y, int width, int height, DWORD extra_style = 0);

  protected:
    explicit Panel(Control* parent) : Control(parent) {}
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
};

struct FormStyle {
    bool minimize_box = true;
    bool maximize_box = false;
};

// A top-level window with a fixed size.
class Form : public Panel {
  public:
    // `owner` is the window this one belongs to (modal windows), or null for a main window.
    Form(const std::wstring& caption, int x, int y, int client_width, int client_height,
         FormStyle style = {}, Form* owner = nullptr);
    ~Form() override;

    void centre_on_screen();
    void show();
    // Shows the form modally: its owner is disabled until the form is closed. Returns when the
    // form has been closed (it is hidden, not destroyed).
    void show_modal();
    void close() { PostMessageW(handle(), WM_CLOSE, 0, 0); }
    // The form's message-loop hook: accelerators, then keyboard navigation among its controls.
    bool translate(MSG& message);

    void set_menu(Menu* menu); // keeps the client area's size
    void set_default_button(Control* button);
    // A main form ends the application's message loop when it is closed.
    bool is_main = false;

  protected:
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

  private:
    void set_menu_bar_space();
    Form* owner_;
    Menu* menu_ = nullptr;
    Control* default_button_ = nullptr;
    bool modal_ = false;
    bool closed_ = false;
    SIZE client_size_;
    SIZE fixed_size_{};
};

// A tab control whose pages are panels; choosing a tab shows its page and fires its shown event.
class TabControl : public Control {
  public:
    TabControl(Control& parent, int x, int y, int width, int height);
    Panel& add_page(const std::wstring& title);
    Panel& page(int index) { return *pages_.at(static_cast<size_t>(index)); }
    int selected() const;
    void select(int index);

  protected:
    bool handle_notify(const NMHDR& header, LRESULT& result) override;

  private:
    void show_selected_page();
    std::vector<Panel*> pages_;
};

// A panel with a vertical scroll bar over contents taller than itself.
class ScrollPanel : public Panel {
  public:
    ScrollPanel(Control& parent, int x, int y, int width, int height, int line_step);
    // The scrollable height of the contents.
    void set_content_height(int height);
    int scroll_position() const;
    void set_scroll_position(int position);
    // Moves the contents by `dy` pixels (negative: up), children included.
    void scroll_content(int dy);

  protected:
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

  private:
    void update_scroll_bar();
    int line_step_;
    int content_height_ = 0;
};

} // namespace winui
