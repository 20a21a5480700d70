// The system's open and save dialogs.
#pragma once

#include <windows.h>

#include <string>

namespace winui {

class Control;

class FileDialog {
  public:
    enum class Mode { open, save };
    // `filter` is a '|'-separated list of description and pattern pairs.
    FileDialog(Control& owner, Mode mode, std::wstring filter);

    std::wstring initial_folder;
    std::wstring title;
    std::wstring default_extension;

    // Runs the dialog; true with the chosen full path when the user confirmed. Options: the
    // read-only check box hidden, the folder must exist, an opened file must exist, an
    // overwritten file is confirmed first.
    bool execute(std::wstring& path);

  private:
    Control& owner_;
    Mode mode_;
    std::wstring filter_;
};

} // namespace winui
