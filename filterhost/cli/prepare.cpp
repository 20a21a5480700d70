#include "prepare.h"

#include "host_error.h"

namespace fh {

std::unique_ptr<FilterInstance> prepare_instance(const PluginModule& module, const Options& options,
                                                 int w, int h) {
    auto instance = std::make_unique<FilterInstance>(module, options.filter);
    if (instance->init_result() != 0)
        throw HostError("the filter refused to be created (initProc returned " +
                        std::to_string(instance->init_result()) + ")");
    if (!options.config.empty()) instance->apply_script(options.config);
    instance->set_mmx_enabled(!options.no_mmx);
    instance->set_buffer_mode(options.in_place ? BufferMode::in_place : BufferMode::separate);
    int started = instance->start(w, h, options.pitch_pad);
    if (started != 0)
        throw HostError("the filter cannot run on " + std::to_string(w) + "x" + std::to_string(h) +
                        " frames (startProc returned " + std::to_string(started) + ")");
    return instance;
}

} // namespace fh
