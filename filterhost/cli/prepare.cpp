/*
 * Builds the filters of a run. prepare_instance creates one instance, applies its config line and
 * then its --set values, sets MMX and the buffer mode, and starts it. FilterChain loads every
 * module and then prepares each stage on the size of the previous stage's destination, with one
 * output buffer per stage. run passes each stage's output on to the next, and renew rebuilds every
 * instance from its stored stage and input size.
 */
#include "prepare.h"

#include "host_error.h"
#include "named_settings.h"

#include <chrono>

namespace fh {

std::unique_ptr<FilterInstance> prepare_instance(const PluginModule& module, const Stage& stage,
                                                 int w, int h, int pitch_pad) {
    // The constructor has already called initProc, so a refusal is caught here, before any setting
    // touches the record.
    auto instance = std::make_unique<FilterInstance>(module, stage.filter);
    if (instance->init_result() != 0)
        throw HostError("the filter refused to be created (initProc returned " +
                        std::to_string(instance->init_result()) + ")");
    if (!stage.config.empty()) instance->apply_script(stage.config);
    const RegisteredFilter& filter = module.filter(stage.filter);
    // Named settings are applied after the config line, in the order they were given.
    for (const std::string& set : stage.sets)
        apply_named_setting(*instance, module.settings(filter), set, stage.plugin);
    instance->set_mmx_enabled(!stage.no_mmx);
    // Both values must be set before start(), which reads the buffer mode when it lays out the
    // frames.
    instance->set_buffer_mode(stage.in_place ? BufferMode::in_place : BufferMode::separate);
    int started = instance->start(w, h, pitch_pad);
    if (started != 0)
        throw HostError("the filter cannot run on " + std::to_string(w) + "x" + std::to_string(h) +
                        " frames (startProc returned " + std::to_string(started) + ")");
    return instance;
}

FilterChain::FilterChain(const std::vector<Stage>& stages, int w, int h, int pitch_pad)
    : stages_(stages), pitch_pad_(pitch_pad) {
    // Every plug-in is loaded first: a missing one is reported before any filter starts.
    for (const Stage& stage : stages)
        modules_.push_back(std::make_unique<PluginModule>(stage.plugin));
    for (size_t i = 0; i < stages.size(); ++i) {
        // The input size is kept so that renew() can start a replacement on the same size.
        input_sizes_.emplace_back(w, h);
        instances_.push_back(prepare_instance(*modules_[i], stages[i], w, h, pitch_pad));
        names_.push_back(stages[i].plugin);
        // The next stage starts on whatever size this stage's paramProc chose: a filter that turns
        // 640x480 into 320x240 makes the next stage start at 320x240, with an output buffer of 4 ×
        // 320 × 240 = 307200 bytes.
        const VFBitmap& out = instances_.back()->dst();
        w = out.w;
        h = out.h;
        outputs_.emplace_back(4 * static_cast<size_t>(w) * static_cast<size_t>(h));
    }
}

const std::vector<std::uint8_t>& FilterChain::run(const std::uint8_t* pixels, long long frame,
                                                  double* run_ms) {
    for (size_t i = 0; i < instances_.size(); ++i) {
        FilterInstance& instance = *instances_[i];
        // Stage 0 reads the caller's frame, and each later stage reads the top-row-first BGRA that
        // the stage before it wrote into its output buffer.
        instance.load_source(i == 0 ? pixels : outputs_[i - 1].data());
        // Only runProc is timed; the copies in and out are not.
        const auto begin = std::chrono::steady_clock::now();
        const int code = instance.run();
        if (run_ms)
            *run_ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
        // The plug-in name is added only when the chain has more than one stage.
        if (code != 0)
            throw HostError("the filter " +
                            (instances_.size() > 1 ? names_[i] + " " : std::string()) +
                            "failed on frame " + std::to_string(frame) + " (runProc returned " +
                            std::to_string(code) + ")");
        instance.read_destination(outputs_[i].data());
    }
    // The returned buffer belongs to the chain, and the next run overwrites its contents.
    return outputs_.back();
}

void FilterChain::restart(long long frame, double* restart_ms) {
    for (size_t i = 0; i < instances_.size(); ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const int code = instances_[i]->restart();
        if (restart_ms)
            *restart_ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
        if (code != 0)
            throw HostError("the filter " +
                            (instances_.size() > 1 ? names_[i] + " " : std::string()) +
                            "cannot start again before frame " + std::to_string(frame) +
                            " (startProc returned " + std::to_string(code) + ")");
    }
}

void FilterChain::renew() {
    for (size_t i = 0; i < instances_.size(); ++i) {
        // end() clears started, so the destructor that reset() triggers only calls deinitProc, and
        // the old instance is gone before the new one's initProc runs.
        instances_[i]->end();
        instances_[i].reset();
        // The module stays loaded, and the new instance gets the same config line, settings and
        // input size as the first.
        instances_[i] = prepare_instance(*modules_[i], stages_[i], input_sizes_[i].first,
                                         input_sizes_[i].second, pitch_pad_);
    }
}

void FilterChain::end() {
    for (auto& instance : instances_)
        instance->end();
}

} // namespace fh
