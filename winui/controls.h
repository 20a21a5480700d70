// The standard controls: labels, link labels, edit boxes, drop-down lists, buttons, radio
// buttons, group boxes and spin controls.
#pragma once

#include "control.h"

#include <functional>

namespace winui {

class Label : public Control {
  public:
    // Width and height 0 make the label size itself to its text (and keep doing so).
    Label(Control& parent, const std::wstring& text, int x, int y, int width = 0, int height = 0);
    void set_text(const std::wstring& text) override;
    // Word-wrapping labels break long texts over several lines within their width.
    void set_word_wrap(bool wrap);

  protected:
    void font_changed() override;
    void handle_command(WORD code) override;
    HBRUSH paint_colours(HDC dc) override;
    void fit_to_text();

  private:
    bool auto_size_;
};

// A label that acts as a web link: highlight colour and hand cursor under the mouse, window-text
// colour otherwise; a click opens its target through the shell.
class LinkLabel : public Label {
  public:
    LinkLabel(Control& parent, const std::wstring& text, int x, int y, int width = 0,
              int height = 0);
    std::wstring target;
    // Called with the shell's result after a click opened the target.
    std::function<void(INT_PTR)> on_opened;
};

// Opens `target` with the shell's "open" verb (no parameters, no folder, normal window) and
// returns the shell's result. Tests put a handler of their own in place so nothing is launched.
INT_PTR shell_open(const std::wstring& target);
void set_shell_handler(std::function<INT_PTR(const std::wstring&)> handler);

struct EditStyle {
    bool digits = false;
    bool read_only = false;
    bool centred = false;
    bool border = true;
    bool multi_line = false; // with a vertical scroll bar and no horizontal scrolling
};

class Edit : public Control {
  public:
    // Height 0 gives the default height of a single-line box.
    Edit(Control& parent, const std::wstring& text, int x, int y, int width, int height,
         EditStyle style = {});
    // A program's own write fires the change event exactly as typing does.
    void set_text(const std::wstring& text) override;
    void set_max_length(int length);
    int max_length() const;

  protected:
    void handle_command(WORD code) override;

  private:
    bool writing_ = false;
};

class ComboBox : public Control {
  public:
    // editable: a drop-down with editable text; otherwise a plain drop-down list.
    ComboBox(Control& parent, int x, int y, int width, bool editable = false,
             bool integral_height = true);
    void add_item(const std::wstring& text);
    void set_item_text(int index, const std::wstring& text); // keeps the selection
    std::wstring item_text(int index) const;
    int item_count() const;
    int selected() const;
    void select(int index); // from code: fires no change event

  protected:
    void handle_command(WORD code) override;
};

class Button : public Control {
  public:
    Button(Control& parent, const std::wstring& caption, int x, int y, int width, int height);
    void set_default(bool is_default);

  protected:
    void handle_command(WORD code) override;
};

// A radio button; clicking it checks it and unchecks the other radio buttons of its parent.
class RadioButton : public Control {
  public:
    RadioButton(Control& parent, const std::wstring& caption, int x, int y, int width = 0,
                int height = 0);
    bool checked() const;
    void set_checked(bool checked);

  protected:
    void handle_command(WORD code) override;
    HBRUSH paint_colours(HDC dc) override;
};

class GroupBox : public Control {
  public:
    GroupBox(Control& parent, const std::wstring& caption, int x, int y, int width, int height,
             bool caption_centred = false);

  protected:
    bool handle_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    HBRUSH paint_colours(HDC dc) override;
};

// An up-down control attached to an edit box: it writes its integer value into the box, and the
// box's value moves it.
class Spin : public Control {
  public:
    Spin(Control& parent, Edit& buddy, int x, int y, int width, int height, int minimum,
         int maximum);
    int position() const;
};

} // namespace winui
