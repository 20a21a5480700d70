// The command line of ratewise-cli, read into plain values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ratewise_cli {

enum class AudioSource { None, Bitrate, Size, File };

struct CliOptions {
    bool Help = false;
    bool BitrateOnly = false;
    std::optional<std::string> Size;     // --size MB
    std::optional<std::string> Duration; // --duration H:M:S
    AudioSource Audio = AudioSource::None;
    std::string AudioValue;            // the value of the one audio option
    std::optional<std::string> Report; // --report FILE
};

// Reads the arguments (each option's value in the next argument or after '='). On a usage
// fault (unknown, repeated or incomplete option, two audio sources, a missing required option)
// returns nullopt and sets `error` to a one-line reason. --help needs nothing else.
std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error);

// User text as it can stand inside a one-line message: control characters (a line end in a file
// name, say) are shown as \xNN escapes, everything else is kept.
std::string OneLine(std::string_view text);

// The usage text, ending in a line end.
std::string UsageText();

} // namespace ratewise_cli
