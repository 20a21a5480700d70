// A menu bar built from a template, with accelerators.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace winui {

class Form;

class Menu {
  public:
    // The template lists the items in order; "(" opens the sub-menu of the item before it and
    // ")" closes it; "-" is a separator. Items are numbered in template order without brackets.
    Menu(Form& form, const std::vector<std::wstring>& menu_template);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    void set_enabled(int item, bool enabled);
    bool enabled(int item) const;
    // `modifiers` are FCONTROL, FALT, FSHIFT; `key` a virtual-key code.
    void set_accelerator(int item, BYTE modifiers, WORD key);
    HACCEL accelerators() const { return accelerators_; }

    // Runs the item's action; true when `command` is one of this menu's items.
    bool run_command(WORD command);
    std::function<void(int item)> on_item;
    // The command identifier of an item, as a menu click or accelerator sends it.
    static WORD command_of(int item) { return static_cast<WORD>(kFirstCommand + item); }

  private:
    static constexpr int kFirstCommand = 1000;
    HMENU bar_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::vector<ACCEL> accelerator_list_;
    int item_count_ = 0;
};

} // namespace winui
