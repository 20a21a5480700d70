#include "fringel_help.h"

namespace fringel {
namespace {

constexpr std::size_t kAll = ~std::size_t{0};

// Appends `text` (up to `count` characters, or its end) to the zero-terminated `buf` of
// `capacity` characters; false when it would not fit.
bool append(wchar_t* buf, std::size_t capacity, const wchar_t* text, std::size_t count = kAll) {
    std::size_t length = 0;
    while (buf[length])
        ++length;
    for (std::size_t i = 0; i < count && text[i]; ++i) {
        if (length + 1 >= capacity) return false;
        buf[length++] = text[i];
    }
    buf[length] = 0;
    return true;
}

// A path that can stand inside quotes on a command line.
bool quotable(const wchar_t* text, std::size_t count = kAll) {
    for (std::size_t i = 0; i < count && text[i]; ++i) {
        if (text[i] == L'"' || text[i] < 0x20) return false;
    }
    return true;
}

// The help file `name` in the folder of the file at `path`, then the editor that opens it.
bool build_launch(const wchar_t* path, const wchar_t* name, const wchar_t* system_folder,
                  HelpLaunch& out) {
    out.help_file[0] = out.application[0] = out.command_line[0] = 0;
    if (!path || !system_folder || !system_folder[0]) return false;

    // The file's folder: its path up to and including the last separator.
    std::size_t folder = 0;
    for (std::size_t i = 0; path[i]; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') folder = i + 1;
    }
    if (folder == 0 || !quotable(path, folder) || !quotable(system_folder)) return false;
    if (!append(out.help_file, kMaxHelpPath + 1, path, folder) ||
        !append(out.help_file, kMaxHelpPath + 1, name))
        return false;

    if (!append(out.application, kMaxHelpPath + 1, system_folder)) return false;
    std::size_t length = 0;
    while (out.application[length])
        ++length;
    const wchar_t last = out.application[length - 1];
    if (last != L'\\' && last != L'/' && !append(out.application, kMaxHelpPath + 1, L"\\"))
        return false;
    if (!append(out.application, kMaxHelpPath + 1, L"notepad.exe")) return false;

    // The path sits in quotes, so spaces and characters such as & or ^ stay part of it.
    const std::size_t capacity = sizeof out.command_line / sizeof out.command_line[0];
    return append(out.command_line, capacity, L"Notepad \"") &&
           append(out.command_line, capacity, out.help_file) &&
           append(out.command_line, capacity, L"\"");
}

} // namespace

bool build_help_launch(const wchar_t* host_program, const wchar_t* system_folder, HelpLaunch& out) {
    return build_launch(host_program, L"plugins\\Fringel.txt", system_folder, out);
}

bool build_help_launch_beside(const wchar_t* plugin_file, const wchar_t* system_folder,
                              HelpLaunch& out) {
    return build_launch(plugin_file, L"Fringel.txt", system_folder, out);
}

} // namespace fringel
