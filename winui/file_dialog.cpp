/*
 * Runs the system's open or save dialog for an owner control. execute turns the stored
 * '|'-separated filter into the NUL-separated form the system needs, fills an OPENFILENAMEW from
 * the public fields, and picks the open or save call by mode.
 */
#include "file_dialog.h"

#include "control.h"

#include <commdlg.h>

#include <vector>

namespace winui {

FileDialog::FileDialog(Control& owner, Mode mode, std::wstring filter)
    : owner_(owner), mode_(mode), filter_(std::move(filter)) {}

bool FileDialog::execute(std::wstring& path) {
    // The system wants the pairs separated by NUL characters and ended by two.
    std::wstring filter = filter_;
    // For example, "Text|*.txt|All|*.*" becomes four NUL-terminated strings followed by the
    // closing empty string.
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    // The zero-filled buffer starts the dialog with an empty file name; its size is passed as
    // nMaxFile.
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner_.handle();
    dialog.lpstrFilter = filter.c_str();
    // Filter indices count from 1, so the first description and pattern pair is chosen.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrDefExt = default_extension.empty() ? nullptr : default_extension.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
    BOOL confirmed;
    if (mode_ == Mode::open) {
        dialog.Flags |= OFN_FILEMUSTEXIST;
        confirmed = GetOpenFileNameW(&dialog);
    } else {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
        confirmed = GetSaveFileNameW(&dialog);
    }
    // Cancelling, or any failure of the dialog, returns false and leaves path unchanged.
    if (!confirmed) return false;
    path = file.data();
    return true;
}

} // namespace winui
