/*
 * Implements the bench and gen commands. bench either times a plain memcpy of one frame buffer as
 * a baseline, or runs each frame of a clip through a FilterChain, timing the runProc calls and,
 * with --restart, the restarts. Both kinds drop the first two frames as warm-up and report through
 * print_figures, whose last line is meant for scripts. gen writes generated frames as raw bytes or
 * as one .bmp, through an OutputFile committed only after every frame is written.
 */
#include "commands.h"

#include "frame_io.h"
#include "prepare.h"
#include "host_error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fh {

namespace {

// Sorts in place, so afterwards front and back are the minimum and maximum that print_figures
// prints. An even count averages the two middle values: 1,2,3,4 gives 2.5. The vector must not be
// empty; each bench records at least one frame, since frames is at least 1.
double median_of(std::vector<double>& times) {
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// The last line is what scripts read: median_ms=X fps=Y, then restart_ms=Z when restarts
// were timed.
void print_figures(std::vector<double>& times, std::vector<double>& restarts) {
    double median = median_of(times);
    std::printf("ms per frame: median %.3f, min %.3f, max %.3f\n", median, times.front(),
                times.back());
    double restart = 0;
    if (!restarts.empty()) {
        restart = median_of(restarts);
        std::printf("ms per restart (endProc + startProc): median %.3f, min %.3f, max %.3f\n",
                    restart, restarts.front(), restarts.back());
    }
    // fps is 1000 divided by the median in ms, so a 4 ms median gives 250.0. A zero median prints
    // 0 rather than dividing by zero.
    std::printf("median_ms=%.4f fps=%.1f", median, median > 0 ? 1000.0 / median : 0.0);
    if (!restarts.empty()) std::printf(" restart_ms=%.4f", restart);
    std::printf("\n");
}

// The floor the filters are measured against: one plain copy of a whole frame buffer.
int bench_copy(const Options& options) {
    // parse_options accepts --frames only from 1 upward, so 0 means it was not given and 100 is
    // used.
    const int frames = options.frames > 0 ? options.frames : 100;
    // Each row holds 4 bytes per pixel plus pitch_pad bytes. For example, 640x480 with a pad of 16
    // gives (2560+16)*480 = 1236480 bytes.
    size_t bytes = (4 * static_cast<size_t>(options.w) + static_cast<size_t>(options.pitch_pad)) *
                   static_cast<size_t>(options.h);
    std::vector<std::uint8_t> src = generate_frame(options.w, options.h, 0, options.seed);
    // resize brings the generated frame to the padded size; any added bytes are zero.
    src.resize(bytes);
    std::vector<std::uint8_t> dst(bytes);
    std::vector<double> times;
    for (int i = 0; i < frames + 2; ++i) {
        // Flips one byte of the source before each copy, the byte at i modulo the buffer size.
        src[static_cast<size_t>(i) % bytes] ^= 1;
        auto begin = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), src.data(), bytes);
        auto finish = std::chrono::steady_clock::now();
        // The first two copies are warm-up and are not recorded.
        if (i >= 2)
            times.push_back(std::chrono::duration<double, std::milli>(finish - begin).count());
    }
    // Reading a byte of dst through a volatile makes the copied data used after the loop.
    volatile std::uint8_t sink = dst[bytes / 2];
    (void)sink;
    std::printf("plain frame copy %dx%d, %d frames\n", options.w, options.h, frames);
    std::vector<double> no_restarts;
    print_figures(times, no_restarts);
    return 0;
}

} // namespace

int command_bench(const Options& options) {
    // A --copy bench has no stage, because parse_options creates none for it.
    if (options.copy) return bench_copy(options);
    // The frames are read or made before any filter starts.
    const std::vector<std::vector<std::uint8_t>> clip =
        bench_clip(options.input, options.w, options.h, options.seed);
    FilterChain chain(options.stages, options.w, options.h, options.pitch_pad);
    const int frames = options.frames > 0 ? options.frames : 100;

    // A chain's time per frame is the sum of its runProcs; with --restart, the endProc and
    // startProc calls before each frame are timed apart from them.
    std::vector<double> times, restarts;
    const int warm_up = 2;
    // Warm-up frames run but their times are dropped. Restarts begin at the second frame (i > 0),
    // as in run.
    for (int i = 0; i < frames + warm_up; ++i) {
        double ms = 0, restart_ms = 0;
        if (options.restart && i > 0) chain.restart(i, &restart_ms);
        // The clip is used in turn, wrapping with the modulo, so a 3-frame clip serves frames 0,
        // 1, 2, 0, 1 and so on.
        chain.run(clip[static_cast<size_t>(i) % clip.size()].data(), i, &ms);
        if (i < warm_up) continue;
        times.push_back(ms);
        if (options.restart) restarts.push_back(restart_ms);
    }
    chain.end();
    // Names each stage's plug-in file and filter name on one line, joined by "then"; a filter
    // without a name prints empty quotes.
    for (size_t i = 0; i < chain.size(); ++i) {
        const FilterDefinition& d = chain.instance(i).definition();
        std::printf("%s%s \"%s\"", i ? " then " : "", options.stages[i].plugin.c_str(),
                    d.name ? d.name : "");
    }
    std::printf(" %dx%d, %d frames%s, runProc only\n", options.w, options.h, frames,
                options.input.empty() ? " (generated)" : (" from " + options.input).c_str());
    print_figures(times, restarts);
    return 0;
}

int command_gen(const Options& options) {
    // gen makes one frame unless --frames is given.
    const int frames = options.frames > 0 ? options.frames : 1;
    const std::string& out_name = options.files[0];
    bool bmp = out_name != "-" && has_extension(out_name, ".bmp");
    // Checked before the OutputFile is made, so a refused request creates no file.
    if (bmp && frames != 1) throw HostError("a .bmp output holds one frame");
#ifdef _WIN32
    // On Windows, standard output is switched to binary so frame bytes pass without newline
    // translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    OutputFile out(out_name);
    for (int i = 0; i < frames; ++i) {
        auto frame = generate_frame(options.w, options.h, i, options.seed);
        if (bmp)
            write_bmp(out.stream(), Image{options.w, options.h, frame});
        else
            out.write(frame.data(), frame.size());
    }
    // Only now does the output appear under its final name.
    out.commit();
    return 0;
}

} // namespace fh
