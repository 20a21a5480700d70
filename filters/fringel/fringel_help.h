// The command that opens the help file in the text editor, built without any way to run past
// its buffers or to let the path become part of another command.
#pragma once

#include <cstddef>

namespace fringel {

// Paths longer than this are refused rather than cut.
constexpr std::size_t kMaxHelpPath = 255;

struct HelpLaunch {
    wchar_t help_file[kMaxHelpPath + 1];   // the help file's full path
    wchar_t application[kMaxHelpPath + 1]; // the text editor, started by its full path
    // "Notepad " then the help file in quotes; the editor reads its argument after its name.
    wchar_t command_line[8 + kMaxHelpPath + 3];
};

// Fills `out` from the full path of the host's executable (the help file is plugins\Fringel.txt
// in its folder) and the system folder that holds the
// text editor. Returns false, and nothing is to be started, when the executable's path has no
// folder, when a path would be longer than kMaxHelpPath, or when a path holds a character that
// cannot stand inside quotes (a quote or a control character).
bool build_help_launch(const wchar_t* host_program, const wchar_t* system_folder, HelpLaunch& out);

// The same for the help file beside the plug-in itself (`plugin_file` is the full path of the
// .vdf): the release packages put both into the host's plug-in folder of their width.
bool build_help_launch_beside(const wchar_t* plugin_file, const wchar_t* system_folder,
                              HelpLaunch& out);

} // namespace fringel
