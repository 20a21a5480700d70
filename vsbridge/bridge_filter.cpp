/*
 * Makes a VapourSynth video filter node that runs a plug-in's filter through a FilterRunner.
 * create_bridge_filter checks that the clip is 8-bit planar RGB of one size and that the preroll
 * is in range. It loads the module under module_lock, builds the runner, and passes a BridgeFilter
 * to the core as instance data, which free_filter deletes. get_frame first requests frame n and up
 * to preroll frames before it. Once they are ready, the runner produces frame n, converting each
 * source frame it asks for into its buffer and the result into a new frame.
 */
#include "bridge_filter.h"

#include "catalog.h"
#include "frame_convert.h"
#include "host_error.h"
#include "module_lock.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace vsb {
namespace {

struct BridgeFilter {
    const VSAPI* vsapi = nullptr;
    VSNode* source = nullptr;
    VSVideoInfo info{}; // of the output
    int in_w = 0, in_h = 0;
    std::string label;
    int preroll = 0;
    std::unique_ptr<fh::PluginModule> module;
    std::unique_ptr<FilterRunner> runner;
    // Held for the whole of each frame, because the runner's state carries from frame to frame
    // even though the node allows parallel requests.
    std::mutex mutex; // one frame of this filter at a time

    ~BridgeFilter() {
        runner.reset(); // joins the run's thread before the module goes
        // The module is released under the same lock that guards its loading.
        std::lock_guard<std::mutex> lock(module_lock());
        module.reset();
    }
};

RgbPlanes planes_of(const VSFrame* frame, const VSAPI* vsapi) {
    RgbPlanes planes{};
    for (int p = 0; p < 3; ++p) {
        // The cast only fits RgbPlanes; these planes are passed only as the source of
        // planes_to_host.
        planes.plane[p] = const_cast<std::uint8_t*>(vsapi->getReadPtr(frame, p));
        planes.stride[p] = vsapi->getStride(frame, p);
    }
    return planes;
}

RgbPlanes writable_planes_of(VSFrame* frame, const VSAPI* vsapi) {
    RgbPlanes planes{};
    for (int p = 0; p < 3; ++p) {
        planes.plane[p] = vsapi->getWritePtr(frame, p);
        planes.stride[p] = vsapi->getStride(frame, p);
    }
    return planes;
}

// The one input the plug-ins take: 8-bit planar RGB of one size. The message names the
// conversion to add.
std::string clip_problem(const VSVideoInfo& vi, const VSAPI* vsapi) {
    const VSVideoFormat& f = vi.format;
    const bool rgb24 = f.colorFamily == cfRGB && f.sampleType == stInteger &&
                       f.bitsPerSample == 8 && f.subSamplingW == 0 && f.subSamplingH == 0;
    // An undefined format or a zero size means the format or size varies across the clip.
    if (f.colorFamily == cfUndefined || vi.width <= 0 || vi.height <= 0)
        return "the clip must have one format and one frame size throughout (RGB24)";
    if (rgb24) return {};
    char name[32] = "?";
    vsapi->getVideoFormatName(&f, name);
    // RGB of another depth needs only a change of depth; any other family also needs a matrix,
    // given here as 709.
    const std::string conversion = f.colorFamily == cfRGB
                                       ? "core.resize.Point(clip, format=vs.RGB24)"
                                       : "core.resize.Bicubic(clip, format=vs.RGB24, "
                                         "matrix_in_s=\"709\")";
    return std::string("the clip is ") + name + "; the filters take RGB24: add " + conversion;
}

const VSFrame* VS_CC get_frame(int n, int reason, void* data, void**, VSFrameContext* context,
                               VSCore* core, const VSAPI* vsapi) {
    auto* filter = static_cast<BridgeFilter*>(data);
    if (reason == arInitial) {
        // With preroll=5, n=2 requests frames 0 to 2 and n=10 requests 5 to 10.
        for (int i = std::max(0, n - filter->preroll); i <= n; ++i)
            vsapi->requestFrameFilter(i, filter->source, context);
        return nullptr;
    }
    // Any other reason, such as a failed request, gives no frame.
    if (reason != arAllFramesReady) return nullptr;
    std::lock_guard<std::mutex> lock(filter->mutex);
    try {
        // The runner calls back with the index of each source frame it needs and where to put it;
        // each index lies among the frames requested above.
        const VFBitmap& out = filter->runner->produce(
            n, filter->preroll, [&](int index, std::uint8_t* base, std::ptrdiff_t pitch) {
                const VSFrame* frame = vsapi->getFrameFilter(index, filter->source, context);
                planes_to_host(planes_of(frame, vsapi), filter->in_w, filter->in_h, base, pitch);
                vsapi->freeFrame(frame);
            });
        // The output carries the properties of its own source frame.
        const VSFrame* source = vsapi->getFrameFilter(n, filter->source, context);
        VSFrame* frame = vsapi->newVideoFrame(&filter->info.format, out.w, out.h, source, core);
        vsapi->freeFrame(source);
        host_to_planes(reinterpret_cast<const std::uint8_t*>(out.data), out.pitch, out.w, out.h,
                       writable_planes_of(frame, vsapi));
        return frame;
    } catch (const std::exception& e) {
        vsapi->setFilterError((filter->label + ": " + e.what()).c_str(), context);
        return nullptr;
    }
}

void VS_CC free_filter(void* data, VSCore*, const VSAPI* vsapi) {
    auto* filter = static_cast<BridgeFilter*>(data);
    // The filter took over the clip reference, so it is freed here before the filter is deleted.
    vsapi->freeNode(filter->source);
    delete filter;
}

} // namespace

void create_bridge_filter(const CallRequest& request, VSNode* clip, VSMap* out, VSCore* core,
                          const VSAPI* vsapi) {
    auto filter = std::make_unique<BridgeFilter>();
    filter->vsapi = vsapi;
    filter->source = clip;
    filter->label = request.label;
    try {
        filter->info = *vsapi->getVideoInfo(clip);
        const std::string problem = clip_problem(filter->info, vsapi);
        if (!problem.empty()) throw fh::HostError(problem);
        // kMaxPreroll bounds the preroll, and so the number of frames requested for each output
        // frame.
        if (request.preroll && (*request.preroll < 0 || *request.preroll > kMaxPreroll))
            throw fh::HostError("preroll takes a whole number from 0 to " +
                                std::to_string(kMaxPreroll) + ", not " +
                                std::to_string(*request.preroll));
        {
            std::lock_guard<std::mutex> lock(module_lock());
            filter->module = std::make_unique<fh::PluginModule>(request.path);
        }
        const fh::RegisteredFilter& registered = filter->module->filter(request.setup.filter);
        // An explicit preroll wins; otherwise the default comes from the definition's name, with a
        // null name treated as empty.
        filter->preroll =
            request.preroll
                ? static_cast<int>(*request.preroll)
                : default_preroll(registered.definition->name ? registered.definition->name : "");
        filter->in_w = filter->info.width;
        filter->in_h = filter->info.height;
        filter->runner = std::make_unique<FilterRunner>(*filter->module, request.setup,
                                                        filter->in_w, filter->in_h, request.label);
    } catch (const std::exception& e) {
        vsapi->mapSetError(out, (request.label + ": " + e.what()).c_str());
        filter.reset(); // frees the clip reference with the rest
        vsapi->freeNode(clip);
        return;
    }
    // Taken from the runner, because the output size can differ from the input size kept in in_w
    // and in_h.
    filter->info.width = filter->runner->output_width();
    filter->info.height = filter->runner->output_height();
    VSFilterDependency dependency{filter->source, rpGeneral};
    // Copied before release(), after which the core owns the filter and free_filter deletes it.
    const VSVideoInfo info = filter->info;
    vsapi->createVideoFilter(out, request.label.c_str(), &info, get_frame, free_filter,
                             fmParallelRequests, &dependency, 1, filter.release(), core);
}

} // namespace vsb
