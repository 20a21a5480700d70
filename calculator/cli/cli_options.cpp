/*
 * Turns ratewise-cli's argument list into CliOptions and formats user text for its messages.
 * ParseCommandLine first scans every argument for a help request. It then walks the arguments
 * once, sending each option name either to the single audio source or to one of three optional
 * string slots. Only after the walk does it check that the required options arrived. OneLine keeps
 * a quoted argument on one line, both in these error messages and in RunCommandLine's.
 */
#include "cli_options.h"

namespace ratewise_cli {

// Each byte below 0x20 and DEL become \xNN with two upper-case hex digits, so a line feed shows as
// \x0A and a tab as \x09. Bytes from 0x80 up pass through unchanged, which keeps UTF-8 names
// readable.
std::string OneLine(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string UsageText() {
    return "Usage: ratewise-cli --size MB --duration H:M:S\n"
           "                    (--audio-bitrate KBPS | --audio-size MB | --audio-file PATH)\n"
           "                    [--report FILE] [--bitrate-only]\n"
           "Computes the video bitrate that makes a film fill a target file size.\n"
           "  --size MB             target file size in MB (1 MB = 8192 kbit; 700 for a 700 MB "
           "CD)\n"
           "  --duration H:M:S      film duration; hours above 100 count as 100, minutes and\n"
           "                        seconds above 59 as 59\n"
           "  --audio-bitrate KBPS  audio track bitrate in kbit/s\n"
           "  --audio-size MB       audio track size in MB\n"
           "  --audio-file PATH     audio track size taken from a file (whole MB)\n"
           "  --report FILE         also save the report to FILE (Windows-1251 text, CR LF)\n"
           "  --bitrate-only        print only the video bitrate, as a whole number\n"
           "  --help                show this help\n"
           "Prints five lines: video bitrate, video track, audio track, 4:3 and 16:9 frame size.\n"
           "Exit status: 0 result printed, 1 no result or report not written (reason on standard\n"
           "error), 2 bad command line.\n";
}

std::optional<CliOptions> ParseCommandLine(const std::vector<std::string>& args,
                                           std::string& error) {
    CliOptions options;
    // Help wins over everything else. Any argument equal to --help or -h returns at once with only
    // Help set and nothing else checked, even one standing where another option's value would go.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Only an argument starting with -- is split, at its first '='. So --size=700 gives name
        // --size and value 700, and --size= gives an empty value.
        if (const std::size_t eq = name.find('=');
            name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--bitrate-only") {
            if (inline_value) {
                error = "--bitrate-only takes no value";
                return std::nullopt;
            }
            options.BitrateOnly = true;
            continue;
        }
        // Each name maps to at most one of these two: an audio source or a pointer to a slot in
        // options. If it maps to neither, the option is unknown.
        AudioSource audio = name == "--audio-bitrate" ? AudioSource::Bitrate
                            : name == "--audio-size"  ? AudioSource::Size
                            : name == "--audio-file"  ? AudioSource::File
                                                      : AudioSource::None;
        std::optional<std::string>* slot = name == "--size"       ? &options.Size
                                           : name == "--duration" ? &options.Duration
                                           : name == "--report"   ? &options.Report
                                                                  : nullptr;
        if (audio == AudioSource::None && slot == nullptr) {
            error = "unknown option " + OneLine(args[i]);
            return std::nullopt;
        }
        std::string value;
        if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = name + " needs a value";
            return std::nullopt;
        }
        if (audio != AudioSource::None) {
            // A second audio option is refused even when it repeats the first one.
            if (options.Audio != AudioSource::None) {
                error = "give only one of --audio-bitrate, --audio-size and --audio-file";
                return std::nullopt;
            }
            options.Audio = audio;
            options.AudioValue = value;
        } else {
            if (slot->has_value()) {
                error = name + " is given twice";
                return std::nullopt;
            }
            *slot = value;
        }
    }
    // Only the first missing option is reported, checked in the order size, duration, audio.
    if (!options.Size)
        error = "--size is missing";
    else if (!options.Duration)
        error = "--duration is missing";
    else if (options.Audio == AudioSource::None)
        error = "one of --audio-bitrate, --audio-size and --audio-file is missing";
    if (!error.empty()) return std::nullopt;
    return options;
}

} // namespace ratewise_cli
