/*
 * Builds a form's menu bar from a flat template and maps each item to a command identifier of
 * kFirstCommand plus its number. The constructor keeps a stack of open menus: plain entries append
 * to the top menu, and brackets push or pop a sub-menu. Accelerators, enabling and run_command all
 * address items through command_of, and run_command is the point where commands from clicks or
 * accelerators reach on_item.
 */
#include "menu.h"

#include "containers.h"

namespace winui {

Menu::Menu(Form& form, const std::vector<std::wstring>& menu_template) {
    bar_ = CreateMenu();
    std::vector<HMENU> open{bar_};
    HMENU last_menu = nullptr;
    int last_item = -1;
    std::wstring last_text;
    for (const std::wstring& entry : menu_template) {
        // A "(" with no item before it is ignored. Brackets take no item number.
        if (entry == L"(") {
            // The item before becomes a sub-menu.
            if (last_item < 0) continue;
            HMENU sub = CreatePopupMenu();
            // MF_POPUP turns the existing item into the sub-menu's entry. For example, {"File",
            // "(", "Open", "-", "Exit", ")", "Help"} numbers File 0, Open 1, the separator 2, Exit
            // 3 and Help 4.
            ModifyMenuW(last_menu, command_of(last_item), MF_BYCOMMAND | MF_POPUP,
                        reinterpret_cast<UINT_PTR>(sub), last_text.c_str());
            open.push_back(sub);
            continue;
        }
        if (entry == L")") {
            // The bar itself is never popped, so an unmatched ")" is ignored.
            if (open.size() > 1) open.pop_back();
            continue;
        }
        int item = item_count_++;
        if (entry == L"-") {
            AppendMenuW(open.back(), MF_SEPARATOR, command_of(item), nullptr);
        } else {
            AppendMenuW(open.back(), MF_STRING, command_of(item), entry.c_str());
        }
        last_menu = open.back();
        last_item = item;
        last_text = entry;
    }
    SetMenu(form.handle(), bar_);
    form.set_menu(this);
}

Menu::~Menu() {
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

void Menu::set_enabled(int item, bool enabled) {
    // MF_BYCOMMAND also searches the sub-menus, so searching from the bar reaches any item.
    EnableMenuItem(bar_, command_of(item), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool Menu::enabled(int item) const {
    UINT state = GetMenuState(bar_, command_of(item), MF_BYCOMMAND);
    // GetMenuState returns 0xFFFFFFFF when no item has that command, which counts as disabled.
    return state != 0xFFFFFFFF && !(state & (MF_GRAYED | MF_DISABLED));
}

void Menu::set_accelerator(int item, BYTE modifiers, WORD key) {
    accelerator_list_.push_back(
        ACCEL{static_cast<BYTE>(modifiers | FVIRTKEY), key, command_of(item)});
    // An accelerator table cannot be changed once created, so each new accelerator rebuilds the
    // table from the whole list.
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    accelerators_ = CreateAcceleratorTableW(accelerator_list_.data(),
                                            static_cast<int>(accelerator_list_.size()));
}

bool Menu::run_command(WORD command) {
    int item = command - kFirstCommand;
    if (item < 0 || item >= item_count_) return false;
    // A disabled item does nothing, whether it was clicked, sent or reached by its accelerator.
    if (enabled(item) && on_item) on_item(item);
    // Returns true even for a disabled item, so the caller treats the command as this menu's and
    // does not pass it on.
    return true;
}

} // namespace winui
