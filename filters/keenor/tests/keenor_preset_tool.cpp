// A test-only companion of filterhost for the sharpening plug-in, which has no script call:
// it selects a preset in the instance record the way the dialog's preset list does, then
//   bench: times runProc exactly as `filterhost bench` does (generated clip, two warm-up
//          frames, median of the rest); with --restart, endProc + startProc before every
//          frame as well, timed apart from runProc, or
//   run:   filters raw BGRA frames from IN to OUT, for comparing builds byte for byte.
#include "filter_instance.h"
#include "frame_io.h"
#include "host_error.h"
#include "host_functions.h"
#include "keenor_presets.h"
#include "keenor_record.h"
#include "plugin_module.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: keenor_preset_tool bench|run PLUGIN --preset 0..5 --size WxH "
                      "[--frames N] [--restart] [IN OUT]";

// Holds the parsed command line. A preset of -1 and a width of 0 mean "not given", and parse
// rejects both at the end; frames is the number of measured frames.
struct Options {
    std::string command, plugin, in, out;
    int preset = -1, w = 0, h = 0, frames = 50;
    bool restart = false;
};

// Accepts only a whole decimal string within [low, high]: empty text, trailing characters ("12x")
// and out-of-range values all throw. The long from strtol is range-checked before it is narrowed
// to int.
int to_int(const std::string& text, int low, int high, const char* what) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high)
        throw fh::HostError(std::string(what) + " must be a number from " + std::to_string(low) +
                            " to " + std::to_string(high));
    return static_cast<int>(v);
}

Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Returns the argument after the current option and moves i past it, so the loop does not
        // read it again as a positional argument; an option given last throws.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw fh::HostError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--preset")
            o.preset = to_int(value(), 0, keenor::kPresetCount - 1, "--preset");
        else if (arg == "--frames")
            o.frames = to_int(value(), 1, 100000, "--frames");
        else if (arg == "--restart")
            o.restart = true;
        else if (arg == "--size") {
            std::string size = value();
            // Splits at the first 'x': "640x480" gives "640" and "480", while "640x480x2" fails
            // because "480x2" has trailing text.
            size_t x = size.find('x');
            if (x == std::string::npos) throw fh::HostError("--size takes WIDTHxHEIGHT");
            o.w = to_int(size.substr(0, x), 1, 16384, "the width");
            o.h = to_int(size.substr(x + 1), 1, 16384, "the height");
        } else
            files.push_back(arg);
    }
    if (files.size() < 2) throw fh::HostError(kUsage);
    o.command = files[0];
    o.plugin = files[1];
    if (o.command != "bench" && o.command != "run") throw fh::HostError(kUsage);
    if (o.command == "run") {
        // The positional arguments come in the order command, plugin, then IN and OUT, which run
        // needs exactly.
        if (files.size() != 4) throw fh::HostError(kUsage);
        o.in = files[2];
        o.out = files[3];
    }
    // Both --preset and --size are required; w stays 0 only without --size, because to_int makes
    // any given width at least 1.
    if (o.preset < 0 || o.w == 0) throw fh::HostError(kUsage);
    return o;
}

void start(fh::FilterInstance& instance, const Options& o) {
    // The preset is stored and applied to the record before start, so the filter starts with the
    // preset's settings, as the dialog would leave them.
    KeenorRecord* r = instance.record<KeenorRecord>();
    r->preset = o.preset;
    keenor_apply_preset(r, o.preset);
    if (instance.start(o.w, o.h) != 0) throw fh::HostError("the filter cannot run on this size");
}

int bench(const Options& o) {
    fh::PluginModule module(o.plugin);
    fh::FilterInstance instance(module);
    start(instance, o);
    std::vector<std::vector<std::uint8_t>> clip;
    // Eight generated frames are reused in turn; frame i loads clip[i % 8].
    for (int i = 0; i < 8; ++i)
        clip.push_back(fh::generate_frame(o.w, o.h, i, 1));
    std::vector<double> times, restarts;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // The first two passes are warm-ups and are not recorded: with the default 50 frames, there
    // are 52 passes and 50 timings.
    for (int i = 0; i < o.frames + 2; ++i) {
        instance.load_source(clip[static_cast<size_t>(i % 8)].data());
        // Frame 0 follows the start() call, so it gets no restart. The restart on warm-up frame 1
        // runs but is not recorded.
        if (o.restart && i > 0) {
            // The callbacks themselves, as a host calls them: the host's own frames stay.
            const FilterDefinition& d = instance.definition();
            FilterActivation& fa = instance.activation();
            auto begin = Clock::now();
            d.endProc(&fa, fh::host_functions());
            const int started = d.startProc(&fa, fh::host_functions());
            auto finish = Clock::now();
            // The result is checked after the clock is read, so the check stays outside the timed
            // span.
            if (started != 0) throw fh::HostError("the filter cannot restart");
            if (i >= 2) restarts.push_back(ms(begin, finish));
        }
        auto begin = Clock::now();
        if (instance.run() != 0) throw fh::HostError("the filter failed");
        auto finish = Clock::now();
        if (i >= 2) times.push_back(ms(begin, finish));
    }
    // Sorts in place, so front() and back() then give the minimum and maximum. An even count
    // averages the two middle values: {1, 2, 3, 4} gives 2.5. The vector is never empty, because
    // frames is at least 1.
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    const double run_median = median(times);
    std::printf("preset \"%s\" %dx%d, %d frames, runProc only\n", keenor::kPresets[o.preset].name,
                o.w, o.h, o.frames);
    std::printf("ms per frame: median %.3f, min %.3f, max %.3f\n", run_median, times.front(),
                times.back());
    std::printf("median_ms=%.4f fps=%.1f\n", run_median, 1000.0 / run_median);
    if (o.restart) {
        const double restart_median = median(restarts);
        // The last figure is the restart median over the runProc median; 0.5 means a restart costs
        // half a frame.
        std::printf("restart (endProc + startProc) ms: median %.3f, min %.3f, max %.3f; "
                    "%.3f of a frame\n",
                    restart_median, restarts.front(), restarts.back(), restart_median / run_median);
    }
    return 0;
}

int run(const Options& o) {
    fh::PluginModule module(o.plugin);
    fh::FilterInstance instance(module);
    start(instance, o);
    std::FILE* in = fh::open_file(o.in, "rb");
    if (!in) throw fh::HostError("cannot read " + o.in);
    std::FILE* out = fh::open_file(o.out, "wb");
    if (!out) {
        std::fclose(in);
        throw fh::HostError("cannot write " + o.out);
    }
    // The size is computed in size_t because 16384 × 16384 × 4 does not fit in an int.
    std::vector<std::uint8_t> frame(static_cast<size_t>(o.w) * o.h * 4);
    bool ok = true;
    // Stops at the first short read, which drops a trailing partial frame, or after the first
    // failure.
    while (ok && std::fread(frame.data(), 1, frame.size(), in) == frame.size()) {
        instance.load_source(frame.data());
        ok = instance.run() == 0;
        auto result = instance.read_destination();
        // After a failed run, the && skips the write and the loop ends.
        ok = ok && std::fwrite(result.data(), 1, result.size(), out) == result.size();
    }
    std::fclose(in);
    // Both files are closed whatever happened. A failed close of OUT, where buffered data can be
    // lost, also counts as failure.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) throw fh::HostError("filtering " + o.in + " failed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        Options o = parse(argc, argv);
        // Any command other than bench goes to run; parse has already limited it to these two.
        return o.command == "bench" ? bench(o) : run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keenor_preset_tool: %s\n", e.what());
        // Every error is reported on stderr with exit code 2; success returns 0.
        return 2;
    }
}
