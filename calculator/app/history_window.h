// The modal History window: the program's version history in a read-only text box.
#pragma once

#include "containers.h"
#include "controls.h"

#include <string>

namespace ratewise {

// The history text: ten entries, newest first, each closed by a line of 136 '-' (the text
// also opens with one); every line ends with CR LF.
std::wstring HistoryText();

class HistoryWindow : public winui::Form {
  public:
    explicit HistoryWindow(winui::Form& owner);
    winui::Edit* HistoryBox = nullptr;
};

} // namespace ratewise
