// The console side of ratewise-cli: the command line as UTF-8 and UTF-8 output that reads well
// in a console window as well as in a pipe or a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ratewise_cli {

// The program's arguments (without the program name) as UTF-8; on Windows taken from the wide
// command line, so names in any script reach the program intact.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Writes UTF-8 text to standard output or standard error. A Windows console gets the text as
// wide characters; pipes and files get the UTF-8 bytes unchanged (line ends stay LF).
void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

} // namespace ratewise_cli
