/*
 * Parses the command line into Options and supplies the usage text. The command is the first
 * argument. Every command except gen and bench --copy then takes a plug-in file, which starts the
 * first Stage; each --then starts another, so per-filter options go to the stage named last before
 * them. Other options set values for the whole run, and any other argument, including a lone '-',
 * becomes a file name. The number of file names and the presence of --size are checked after all
 * arguments are read, and every mistake is thrown as a UsageError naming the option.
 */
#include "options.h"

#include "filter_instance.h"

#include <cerrno>
#include <cstdlib>

namespace fh {
namespace {

// Accepts only a complete base-10 number from low to high. The text must be non-empty, strtoll
// must stop at its end, and errno catches values too large for long long, so "12x", "" and
// "99999999999999999999" are refused. strtoll itself still accepts leading spaces and a sign.
int parse_count(const std::string& option, const std::string& text, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw UsageError(option + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(value);
}

void parse_size(const std::string& text, Options& options) {
    // The first x or X splits the text, so 640x480 gives 640 and 480, while 480x2 after the split
    // is refused as a height.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) throw UsageError("--size takes WIDTHxHEIGHT, not \"" + text + "\"");
    options.w = parse_count("--size width", text.substr(0, x), 1, kMaxFrameSide);
    options.h = parse_count("--size height", text.substr(x + 1), 1, kMaxFrameSide);
    options.has_size = true;
}

} // namespace

const char* usage_text() {
    return "usage:\n"
           "  filterhost info PLUGIN\n"
           "  filterhost run PLUGIN [FILTER OPTIONS] [--then PLUGIN [FILTER OPTIONS]]...\n"
           "                 [--size WxH] [--pitch-pad BYTES] [--frames N] [--restart|--fresh]\n"
           "                 IN OUT\n"
           "  filterhost bench PLUGIN [FILTER OPTIONS] [--then PLUGIN ...] --size WxH [--frames "
           "N]\n"
           "                   [--input FILE] [--restart]\n"
           "  filterhost bench --copy --size WxH [--frames N] [--pitch-pad BYTES]\n"
           "  filterhost gen --size WxH [--frames N] [--seed S] OUT\n"
           "FILTER OPTIONS: [--filter NAME] [--config \"Config(...)\"] [--set NAME=VALUE]...\n"
           "                [--no-mmx] [--in-place]\n"
           "--set is applied after --config; 'filterhost info PLUGIN' lists the settings.\n"
           "--then adds the next filter of a chain: each frame goes through them in order.\n"
           "Frames are raw 32-bit BGRA, top row first; '-' is standard input or output;\n"
           "a .bmp file holds one frame (its size is read from the file).\n"
           "A filter without paramProc gets separate source and destination buffers, as in\n"
           "the host program; --in-place hands it one buffer as both instead.\n"
           "--restart calls endProc and startProc before every frame but the first, as hosts\n"
           "do after a seek; bench then also times the restarts (restart_ms=). run --fresh\n"
           "makes, configures and starts a new instance of every filter instead.\n"
           "bench --input FILE times raw frames of --size from FILE (in turn, from the first\n"
           "again after the last) instead of generated ones.\n";
}

Options parse_options(int argc, char** argv) {
    Options options;
    if (argc < 2) throw UsageError("no command given");
    options.command = argv[1];
    if (options.command != "info" && options.command != "run" && options.command != "bench" &&
        options.command != "gen")
        throw UsageError("unknown command \"" + options.command + "\"");
    // i is the next argument to read; it starts after the plug-in file when there is one.
    int i = 2;
    // --copy counts only directly after bench, and then argv[2] is not taken as a plug-in.
    bool copy_bench = options.command == "bench" && argc > 2 && std::string(argv[2]) == "--copy";
    if (options.command != "gen" && !copy_bench) {
        if (argc < 3) throw UsageError(options.command + " needs a plug-in file");
        options.stages.push_back(Stage{});
        options.stages.back().plugin = argv[2];
        i = 3;
    }
    // Options of a filter belong to the last plug-in named before them.
    auto stage = [&](const std::string& arg) -> Stage& {
        // Only gen and bench --copy have no stage, so filter options given to them fail here.
        if (options.stages.empty()) throw UsageError(arg + " belongs to a plug-in");
        return options.stages.back();
    };
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value again.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--size")
            parse_size(value(), options);
        else if (arg == "--filter")
            stage(arg).filter = value();
        else if (arg == "--config")
            stage(arg).config = value();
        else if (arg == "--set")
            stage(arg).sets.push_back(value());
        else if (arg == "--no-mmx")
            stage(arg).no_mmx = true;
        else if (arg == "--in-place")
            stage(arg).in_place = true;
        else if (arg == "--then" && options.command != "info" && !options.stages.empty()) {
            // --then is recognised only for run and bench with a first stage; elsewhere it falls
            // through to the unknown-option error.
            if (i + 1 >= argc) throw UsageError("--then needs a plug-in file");
            options.stages.push_back(Stage{});
            options.stages.back().plugin = argv[++i];
        } else if (arg == "--copy" && copy_bench)
            options.copy = true;
        else if (arg == "--restart" && options.command != "info" && !options.stages.empty())
            options.restart = true;
        else if (arg == "--fresh" && options.command == "run")
            options.fresh = true;
        else if (arg == "--input" && options.command == "bench" && !options.stages.empty())
            options.input = value();
        else if (arg == "--pitch-pad")
            options.pitch_pad = parse_count(arg, value(), 0, 4096);
        else if (arg == "--frames")
            options.frames = parse_count(arg, value(), 1, 1000000);
        else if (arg == "--seed")
            options.seed = static_cast<unsigned>(parse_count(arg, value(), 0, 2147483647));
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-")
            throw UsageError("unknown option " + arg);
        else
            options.files.push_back(arg);
    }
    // run takes IN and OUT, gen takes OUT, and info and bench take no file name.
    size_t wanted = options.command == "run" ? 2 : options.command == "gen" ? 1 : 0;
    if (options.files.size() != wanted)
        throw UsageError(options.command + " takes " + std::to_string(wanted) + " file name" +
                         (wanted == 1 ? "" : "s") + " after its options");
    // run is not checked here, since a .bmp input supplies its own size; command_run checks raw
    // input.
    if ((options.command == "bench" || options.command == "gen") && !options.has_size)
        throw UsageError(options.command + " needs --size WxH");
    return options;
}

} // namespace fh
