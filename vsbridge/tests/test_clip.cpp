/*
 * Supplies the bridge tests with their source clip and their expected output. generated_clip
 * registers a parallel core filter whose frames come from fh::generate_frame with the fixed seed,
 * split into R, G and B planes and tagged with their number. reference_run feeds the same
 * generated frames, with the fourth byte zeroed as input_frame does, through a chain of
 * fh::FilterInstance on a new thread and returns packed B, G, R bytes. Because both sides draw on
 * the same generator and seed, the bridge's frames can be compared with the host's byte for byte.
 */
#include "test_clip.h"

#include "filter_instance.h"
#include "frame_io.h"
#include "named_settings.h"
#include "test_files.h"

#include <memory>
#include <stdexcept>
#include <thread>

namespace vsb_test {
namespace {

// The clip's size, owned by the core filter and deleted by free_clip.
struct ClipData {
    int w, h;
};

// Needs no upstream frames, so only the initial request is answered; the generated BGRA holds B at
// byte 0, so plane 0 (R) takes byte 2 and plane 2 (B) takes byte 0.
const VSFrame* VS_CC clip_frame(int n, int reason, void* data, void**, VSFrameContext*,
                                VSCore* core, const VSAPI* api) {
    if (reason != arInitial) return nullptr;
    const auto* clip = static_cast<const ClipData*>(data);
    VSVideoFormat format{};
    api->queryVideoFormat(&format, cfRGB, stInteger, 8, 0, 0, core);
    VSFrame* frame = api->newVideoFrame(&format, clip->w, clip->h, nullptr, core);
    const std::vector<std::uint8_t> bgra = fh::generate_frame(clip->w, clip->h, n, kSeed);
    for (int plane = 0; plane < 3; ++plane) {
        std::uint8_t* row = api->getWritePtr(frame, plane);
        // Rows advance by the plane's stride, which may be wider than w.
        for (int y = 0; y < clip->h; ++y, row += api->getStride(frame, plane)) {
            for (int x = 0; x < clip->w; ++x)
                row[x] = bgra[4 * (static_cast<size_t>(y) * clip->w + x) + 2 - plane];
        }
    }
    // The number lets get_frame report which source frame reached the output.
    api->mapSetInt(api->getFramePropertiesRW(frame), "TestFrame", n, maReplace);
    return frame;
}

void VS_CC free_clip(void* data, VSCore*, const VSAPI*) {
    delete static_cast<ClipData*>(data);
}

// Keeps bytes 0 to 2 of each four: a 2 by 1 frame of 8 bytes becomes 6.
std::vector<std::uint8_t> drop_fourth(const std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> bgr(bgra.size() / 4 * 3);
    for (size_t i = 0; i < bgra.size() / 4; ++i)
        for (int c = 0; c < 3; ++c)
            bgr[3 * i + c] = bgra[4 * i + c];
    return bgr;
}

} // namespace

// Each frame is made only when requested; the ClipData is deleted by free_clip.
VSNode* generated_clip(const Core& core, int w, int h, int frames) {
    const VSAPI* api = vs_api();
    VSVideoInfo info{};
    api->queryVideoFormat(&info.format, cfRGB, stInteger, 8, 0, 0, core.get());
    info.fpsNum = 25;
    info.fpsDen = 1;
    info.width = w;
    info.height = h;
    info.numFrames = frames;
    return api->createVideoFilter2("TestClip", &info, clip_frame, free_clip, fmParallel, nullptr, 0,
                                   new ClipData{w, h}, core.get());
}

std::vector<std::uint8_t> input_frame(int w, int h, int n) {
    std::vector<std::uint8_t> frame = fh::generate_frame(w, h, n, kSeed);
    // Zeroes bytes 3, 7, 11 and so on, the fourth byte of each pixel, as the bridge does before
    // handing a frame to a plug-in.
    for (size_t i = 3; i < frame.size(); i += 4)
        frame[i] = 0;
    return frame;
}

std::vector<std::vector<std::uint8_t>> reference_run(const std::vector<Stage>& chain, int w, int h,
                                                     int first, int last, int* out_w, int* out_h) {
    std::vector<std::vector<std::uint8_t>> outputs;
    std::exception_ptr error;
    // The run lives on a thread of its own so plug-ins that keep per-thread state start afresh;
    // any exception is caught there and rethrown here after join.
    std::thread run([&] {
        try {
            std::vector<std::unique_ptr<fh::PluginModule>> modules;
            std::vector<std::unique_ptr<fh::FilterInstance>> instances;
            // sw and sh follow each stage's output size, which becomes the next stage's input
            // size.
            int sw = w, sh = h;
            for (const Stage& stage : chain) {
                modules.push_back(
                    std::make_unique<fh::PluginModule>(testing_support::plugin_path(stage.plugin)));
                auto instance = std::make_unique<fh::FilterInstance>(*modules.back());
                // Config is applied before the named settings, the same order case_stage builds.
                if (!stage.config.empty()) instance->apply_script(stage.config);
                for (const std::string& set : stage.sets)
                    fh::apply_named_setting(*instance,
                                            modules.back()->settings(modules.back()->filter()), set,
                                            stage.plugin);
                if (instance->start(sw, sh) != 0) throw std::runtime_error("start refused");
                sw = instance->dst().w;
                sh = instance->dst().h;
                instances.push_back(std::move(instance));
            }
            if (out_w) *out_w = sw;
            if (out_h) *out_h = sh;
            for (int n = first; n <= last; ++n) {
                // Every frame is generated at the source size and passed through each instance in
                // turn; only the last stage's output is kept.
                std::vector<std::uint8_t> frame = input_frame(w, h, n);
                for (auto& instance : instances) {
                    instance->load_source(frame.data());
                    if (instance->run() != 0) throw std::runtime_error("runProc failed");
                    frame = instance->read_destination();
                }
                outputs.push_back(drop_fourth(frame));
            }
        } catch (...) {
            error = std::current_exception();
        }
    });
    run.join();
    if (error) std::rethrow_exception(error);
    return outputs;
}

} // namespace vsb_test
