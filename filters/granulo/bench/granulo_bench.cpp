// Times the noise filter with any mix of its kinds. The filter keeps its settings only in its
// instance (it has no script call), so `filterhost bench` can time only a new instance's
// defaults; this program sets the record the way the dialog would and times runProc the same
// way: a clip of eight generated frames, two warm-up frames, the median of the rest.
//   granulo_bench PLUGIN --size WxH [--frames N] [--white] [--pink] [--no-stains]
//                 [--stain-size S] [--out FILE]
// With --out, every frame the filter returns (warm-up frames included) is written to FILE as
// raw 32-bit BGRA, top row first, so the outputs of two builds can be compared byte for byte.
#include "filter_instance.h"
#include "frame_io.h"
#include "granulo_record.h"
#include "plugin_module.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string plugin, out;
    int w = 0, h = 0, frames = 50, stain_size = 9;
    bool white = false, pink = false, stains = true;
};

int whole_number(const std::string& option, const char* text, int low, int high) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < low || value > high)
        throw std::runtime_error(option + " takes a whole number from " + std::to_string(low) +
                                 " to " + std::to_string(high));
    return static_cast<int>(value);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--size") {
            const std::string size = value();
            const std::size_t x = size.find('x');
            if (x == std::string::npos) throw std::runtime_error("--size takes WIDTHxHEIGHT");
            o.w = whole_number("--size width", size.substr(0, x).c_str(), 1, 65536);
            o.h = whole_number("--size height", size.substr(x + 1).c_str(), 1, 65536);
        } else if (arg == "--frames")
            o.frames = whole_number(arg, value(), 1, 100000);
        else if (arg == "--stain-size")
            o.stain_size = whole_number(arg, value(), -2147483647, 2147483647);
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--white")
            o.white = true;
        else if (arg == "--pink")
            o.pink = true;
        else if (arg == "--no-stains")
            o.stains = false;
        else if (!arg.empty() && arg[0] == '-')
            throw std::runtime_error("unknown option " + arg);
        else if (o.plugin.empty())
            o.plugin = arg;
        else
            throw std::runtime_error("one plug-in file only");
    }
    if (o.plugin.empty() || o.w == 0)
        throw std::runtime_error("needs a plug-in file and --size WxH");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        fh::PluginModule module(o.plugin);
        fh::FilterInstance instance(module);
        GranuloRecord* r = instance.record<GranuloRecord>();
        r->white_noise = o.white, r->pink_noise = o.pink, r->stains = o.stains;
        r->stain_size = o.stain_size;
        if (instance.start(o.w, o.h) != 0) throw std::runtime_error("the filter cannot start");
        std::vector<std::vector<std::uint8_t>> clip;
        for (int i = 0; i < 8; ++i)
            clip.push_back(fh::generate_frame(o.w, o.h, i, 1));
        // Wall time as filterhost bench measures it, and the processor time of the process
        // (on a busy machine the second shows what the filter itself costs).
        std::vector<double> times, cpu_times;
        std::FILE* out = o.out.empty() ? nullptr : fh::open_file(o.out, "wb");
        if (!o.out.empty() && !out) throw std::runtime_error("cannot write " + o.out);
        for (int i = 0; i < o.frames + 2; ++i) {
            instance.load_source(clip[static_cast<std::size_t>(i % 8)].data());
            const std::clock_t cpu_begin = std::clock();
            const auto begin = std::chrono::steady_clock::now();
            if (instance.run() != 0) throw std::runtime_error("the filter failed on a frame");
            const auto end = std::chrono::steady_clock::now();
            const std::clock_t cpu_end = std::clock();
            if (out) {
                const auto frame = instance.read_destination();
                if (std::fwrite(frame.data(), 1, frame.size(), out) != frame.size())
                    throw std::runtime_error("cannot write " + o.out);
            }
            if (i < 2) continue;
            times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
            cpu_times.push_back(1000.0 * static_cast<double>(cpu_end - cpu_begin) / CLOCKS_PER_SEC);
        }
        instance.end();
        if (out && std::fclose(out) != 0) throw std::runtime_error("cannot write " + o.out);
        auto median_of = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        };
        const double median = median_of(times);
        const double cpu_median = median_of(cpu_times);
        std::printf("white=%d pink=%d stains=%d stain_size=%d %dx%d, %d frames, runProc only\n",
                    o.white, o.pink, o.stains, o.stain_size, o.w, o.h, o.frames);
        std::printf("processor time per frame: median %.3f ms\n", cpu_median);
        std::printf("median_ms=%.4f fps=%.1f\n", median, median > 0 ? 1000.0 / median : 0.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "granulo_bench: %s\n", e.what());
        return 2;
    }
}
