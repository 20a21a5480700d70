// vdfbridge-bench PLUGIN [--config "Config(...)"] [--set NAME=VALUE]... --size WxH [--frames N]
//                 [--input CLIP]
// vdfbridge-bench --core-invert --size WxH [--frames N] [--input CLIP]
// Times frames through the bridge in the real core: the frames of CLIP (raw 32-bit B, G, R, X
// frames of WxH, top row first, as `filterhost bench --input` reads them), else eight generated
// ones, are held in the core's memory as RGB24 first, then frames 0 to N-1 are asked for in order
// on a core of one thread. --core-invert times the core's own std.Invert on the same frames
// instead: what the core itself spends on a frame that a filter reads and writes once. Each frame's
// time is what the core spends on it (the bridge's conversions and copies and the plug-in's
// runProc). The last line is `median_ms=X fps=Y`, as filterhost bench prints.
#include "core_loader.h"

#include "frame_io.h"
#include "named_settings.h"
#include "plugin_module.h"
#include "script_call.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct HeldFrames {
    std::vector<const VSFrame*> frames;
};

const VSFrame* VS_CC held_frame(int n, int reason, void* data, void**, VSFrameContext*, VSCore*,
                                const VSAPI* api) {
    if (reason != arInitial) return nullptr;
    const auto& held = static_cast<HeldFrames*>(data)->frames;
    return api->addFrameRef(held[static_cast<size_t>(n) % held.size()]);
}

void VS_CC free_held(void* data, VSCore*, const VSAPI* api) {
    auto* held = static_cast<HeldFrames*>(data);
    for (const VSFrame* f : held->frames)
        api->freeFrame(f);
    delete held;
}

VSNode* held_clip(const VSAPI* api, VSCore* core, int w, int h, int frames,
                  const std::string& input) {
    auto* held = new HeldFrames;
    VSVideoInfo info{};
    api->queryVideoFormat(&info.format, cfRGB, stInteger, 8, 0, 0, core);
    for (const std::vector<std::uint8_t>& bgra : fh::bench_clip(input, w, h, 1)) {
        VSFrame* frame = api->newVideoFrame(&info.format, w, h, nullptr, core);
        for (int p = 0; p < 3; ++p) {
            std::uint8_t* row = api->getWritePtr(frame, p);
            for (int y = 0; y < h; ++y, row += api->getStride(frame, p))
                for (int x = 0; x < w; ++x)
                    row[x] = bgra[4 * (static_cast<size_t>(y) * w + x) + 2 - p];
        }
        held->frames.push_back(frame);
    }
    info.fpsNum = 25;
    info.fpsDen = 1;
    info.width = w;
    info.height = h;
    info.numFrames = frames;
    return api->createVideoFilter2("HeldFrames", &info, held_frame, free_held, fmParallel, nullptr,
                                   0, held, core);
}

// The call's arguments from filterhost's options, each setting typed as the plug-in declares it.
void set_options(const VSAPI* api, VSMap* args, const std::string& plugin,
                 const std::vector<std::string>& sets, const std::string& config) {
    if (!config.empty()) {
        const fh::ScriptCall call = fh::parse_script_call(config);
        std::vector<std::int64_t> values(call.args.begin(), call.args.end());
        api->mapSetIntArray(args, "config", values.data(), static_cast<int>(values.size()));
    }
    fh::PluginModule module(plugin);
    const auto declared = fh::settings_list(module.settings(module.filter()));
    for (const std::string& set : sets) {
        const size_t equals = set.find('=');
        const std::string name = set.substr(0, equals);
        const auto s = std::find_if(declared.begin(), declared.end(),
                                    [&](const VdfSetting* d) { return name == d->name; });
        if (equals == std::string::npos || s == declared.end())
            throw std::runtime_error("no setting " + set);
        const std::string value = set.substr(equals + 1);
        if ((*s)->value_type == kVdfDecimal)
            api->mapSetFloat(args, name.c_str(), std::strtod(value.c_str(), nullptr), maReplace);
        else
            api->mapSetInt(args, name.c_str(), std::strtoll(value.c_str(), nullptr, 10), maReplace);
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::string plugin, config, input;
        std::vector<std::string> sets;
        int w = 0, h = 0, frames = 100;
        bool core_invert = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const bool has_value = i + 1 < argc;
            if (arg == "--config" && has_value)
                config = argv[++i];
            else if (arg == "--set" && has_value)
                sets.push_back(argv[++i]);
            else if (arg == "--size" && has_value && std::sscanf(argv[++i], "%dx%d", &w, &h) == 2)
                continue;
            else if (arg == "--input" && has_value)
                input = argv[++i];
            else if (arg == "--core-invert")
                core_invert = true;
            else if (arg == "--frames" && has_value)
                frames = std::atoi(argv[++i]);
            else if (plugin.empty() && arg.rfind("--", 0) != 0)
                plugin = arg;
            else
                throw std::runtime_error("unknown argument " + arg);
        }
        if (plugin.empty() == !core_invert || w < 1 || h < 1 || frames < 1)
            throw std::runtime_error(
                "usage: vdfbridge-bench PLUGIN [--config \"Config(...)\"] "
                "[--set NAME=VALUE]... --size WxH [--frames N] [--input CLIP], or "
                "vdfbridge-bench --core-invert --size WxH [--frames N] [--input CLIP]");
        const std::filesystem::path self = std::filesystem::absolute(argv[0]).parent_path();
        const VSAPI* api = vsb_tools::load_core(VAPOURSYNTH_CORE_PATH);
        VSCore* core = vsb_tools::core_with_bridge(api, (self / BRIDGE_FILE).string(), 1);
        VSNode* source = held_clip(api, core, w, h, frames, input);
        VSMap* args = api->createMap();
        api->mapConsumeNode(args, "clip", source, maReplace);
        VSMap* result = nullptr;
        if (core_invert) {
            result = api->invoke(api->getPluginByNamespace("std", core), "Invert", args);
        } else {
            set_options(api, args, plugin, sets, config);
            const std::string function = std::filesystem::path(plugin).stem().string();
            result = api->invoke(api->getPluginByNamespace("vdf", core), function.c_str(), args);
        }
        if (const char* error = api->mapGetError(result)) throw std::runtime_error(error);
        VSNode* node = api->mapGetNode(result, "clip", 0, nullptr);
        std::vector<double> ms;
        for (int n = 0; n < frames; ++n) {
            char error[512] = "";
            const auto begin = std::chrono::steady_clock::now();
            const VSFrame* frame = api->getFrame(n, node, error, sizeof error);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count());
            if (!frame) throw std::runtime_error(error);
            api->freeFrame(frame);
        }
        api->freeNode(node);
        api->freeMap(result);
        api->freeMap(args);
        api->freeCore(core);
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        std::printf("median_ms=%.3f fps=%.1f\n", median, 1000.0 / median);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdfbridge-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
