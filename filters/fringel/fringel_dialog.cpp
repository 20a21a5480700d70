// The settings dialog of the border smear filter (Windows builds).
#include "dialog_util.h"
#include "fringel_help.h"
#include "fringel_record.h"
#include "fringel_resource.h"
#include "plugin_util.h"

#include <commctrl.h>

#include <cstddef>

namespace {

struct Spinner {
    int edit;
    int spin;
    std::int32_t FringelRecord::*setting;
    bool up_lowers; // the top spinners count towards the edge
};

const Spinner kSpinners[] = {
    {IDC_TOP_BLACK, IDC_TOP_BLACK_SPIN, &FringelRecord::top_black, true},
    {IDC_TOP_SMEAR, IDC_TOP_SMEAR_SPIN, &FringelRecord::top_smear, true},
    {IDC_TOP_FADE, IDC_TOP_FADE_SPIN, &FringelRecord::top_fade, true},
    {IDC_BOTTOM_BLACK, IDC_BOTTOM_BLACK_SPIN, &FringelRecord::bottom_black, false},
    {IDC_BOTTOM_SMEAR, IDC_BOTTOM_SMEAR_SPIN, &FringelRecord::bottom_smear, false},
    {IDC_BOTTOM_FADE, IDC_BOTTOM_FADE_SPIN, &FringelRecord::bottom_fade, false},
    {IDC_STRETCH, IDC_STRETCH_SPIN, &FringelRecord::stretch, false},
};

constexpr int kSpinnerLowest = 0;
constexpr int kSpinnerHighest = 255;

void init_spinners(HWND dlg, const FringelRecord& record) {
    for (const Spinner& s : kSpinners) {
        HWND spin = GetDlgItem(dlg, s.spin);
        if (s.up_lowers)
            SendMessageW(spin, UDM_SETRANGE32, kSpinnerHighest, kSpinnerLowest);
        else
            SendMessageW(spin, UDM_SETRANGE32, kSpinnerLowest, kSpinnerHighest);
        SendMessageW(spin, UDM_SETPOS32, 0, record.*s.setting);
        // A script may have set a value outside the spinner's range: the field shows the
        // setting as it is, and the first spinner step brings it into range.
        vdf::set_item_int(dlg, s.edit, record.*s.setting);
    }
}

void spinner_moved(HWND dlg, HWND spin) {
    auto* record = vdf::dialog_instance<FringelRecord>(dlg);
    for (const Spinner& s : kSpinners) {
        if (GetDlgItem(dlg, s.spin) != spin) continue;
        BOOL failed = FALSE;
        const auto position = static_cast<std::int32_t>(
            SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
        if (record->*s.setting != position) {
            record->*s.setting = position;
            if (record->preview) record->preview->RedoFrame();
        }
        return;
    }
}

// The full path of a module; false when there is none or it would be cut short.
bool module_path(HMODULE module, wchar_t (&path)[MAX_PATH + 1]) {
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH + 1);
    return n != 0 && n <= MAX_PATH;
}

// Opens the help file in the text editor: Fringel.txt beside this plug-in when it is there (the
// release packages install both into the plug-in folder of their width), else plugins\Fringel.txt
// in the host program's folder. The editor is started by its full path from the system folder
// and the help file's path is one quoted argument, so nothing in the path can name another
// program or add a command. Failures are ignored.
void open_help(HMODULE plugin) {
    wchar_t path[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    const UINT k = GetSystemDirectoryW(system, MAX_PATH + 1);
    if (k == 0 || k > MAX_PATH) return;
    fringel::HelpLaunch launch;
    const bool beside = plugin && module_path(plugin, path) &&
                        fringel::build_help_launch_beside(path, system, launch) &&
                        GetFileAttributesW(launch.help_file) != INVALID_FILE_ATTRIBUTES;
    if (!beside &&
        !(module_path(nullptr, path) && fringel::build_help_launch(path, system, launch)))
        return;

    // The path and a line feed for a debugger; help_file holds at most kMaxHelpPath characters.
    wchar_t line[fringel::kMaxHelpPath + 2] = {};
    std::size_t length = 0;
    while (launch.help_file[length] && length < fringel::kMaxHelpPath) {
        line[length] = launch.help_file[length];
        ++length;
    }
    line[length] = L'\n';
    OutputDebugStringW(line);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(launch.application, launch.command_line, nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

INT_PTR CALLBACK fringel_dialog_proc(HWND dlg, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        vdf::dialog_store_instance(dlg, lparam);
        auto* record = reinterpret_cast<FringelRecord*>(lparam);
        if (record->preview) record->preview->Toggle(dlg);
        init_spinners(dlg, *record);
        if (record->preview) record->preview->InitButton(GetDlgItem(dlg, IDC_PREVIEW));
        return TRUE;
    }
    case WM_VSCROLL:
        spinner_moved(dlg, reinterpret_cast<HWND>(lparam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_PREVIEW: {
            auto* record = vdf::dialog_instance<FringelRecord>(dlg);
            if (record->preview) record->preview->Toggle(dlg);
            return TRUE;
        }
        case IDC_HELP_BUTTON:
            // The dialog was made from the plug-in's own module.
            open_help(reinterpret_cast<HMODULE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE)));
            return TRUE;
        case IDOK:
            EndDialog(dlg, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

int fringel_config_dialog(FilterActivation* fa, HWND parent) {
    auto* record = vdf::instance<FringelRecord>(fa);
    const FringelRecord saved = *record;
    record->preview = fa->ifp;
    const INT_PTR result = vdf::run_dialog(fa, parent, IDD_FRINGEL, fringel_dialog_proc,
                                           reinterpret_cast<LPARAM>(record));
    if (result == 0) return 0;
    // Cancel, or a dialog that could not be opened: every field as it was before.
    *record = saved;
    return 1;
}
