// A set of tooltips for controls of one window.
#pragma once

#include "control.h"

namespace winui {

class Tooltips {
  public:
    explicit Tooltips(Control& owner);
    ~Tooltips();
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;

    void add(Control& control, const std::wstring& text);
    std::wstring text_of(Control& control) const;
    void set_background(int system_colour);
    HWND handle() const { return window_; }

  private:
    HWND owner_;
    HWND window_ = nullptr;
};

} // namespace winui
