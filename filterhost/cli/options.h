// The command line of filterhost.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace fh {

// Bad words on the command line: the program prints the message and the usage, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One filter of a chain with the options that follow its plug-in file.
struct Stage {
    std::string plugin;
    std::string filter;
    std::string config;
    std::vector<std::string> sets; // NAME=VALUE, applied in order after the config line
    bool no_mmx = false;
    bool in_place = false; // one buffer for a filter without paramProc
};

struct Options {
    std::string command;       // info, run, bench, gen
    std::vector<Stage> stages; // run and bench: one or more (--then), info: one
    bool has_size = false;
    int w = 0, h = 0;
    bool copy = false;    // bench: time a plain frame copy instead of a plug-in
    bool restart = false; // run, bench: endProc and startProc before every frame but the first
    bool fresh = false;   // run: a new instance of every filter before every frame but the first
    std::string input;    // bench: raw frames to time instead of generated ones
    int pitch_pad = 0;
    int frames = -1; // -1: not given
    unsigned seed = 1;
    std::vector<std::string> files;
};

Options parse_options(int argc, char** argv);
const char* usage_text();

} // namespace fh
