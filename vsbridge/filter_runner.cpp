#include "filter_runner.h"

#include "host_error.h"
#include "named_settings.h"

#include <algorithm>

namespace vsb {

FilterRunner::FilterRunner(const fh::PluginModule& module, const FilterSetup& setup, int w, int h,
                           const std::string& label)
    : w_(w), h_(h) {
    // The same steps as filterhost's: Config line, then the settings in order, then the start.
    instance_ = std::make_unique<fh::FilterInstance>(module, setup.filter);
    if (instance_->init_result() != 0)
        throw fh::HostError("the filter refused to be created (initProc returned " +
                            std::to_string(instance_->init_result()) + ")");
    if (!setup.config_line.empty()) instance_->apply_script(setup.config_line);
    const VdfSettings* table = module.settings(module.filter(setup.filter));
    for (const std::string& setting : setup.settings)
        fh::apply_named_setting(*instance_, table, setting, label);
    restart();
    out_w_ = instance_->dst().w;
    out_h_ = instance_->dst().h;
}

FilterRunner::~FilterRunner() {
    if (!thread_) return;
    // endProc (which ends a plug-in's worker threads) and deinitProc on the run's own thread.
    thread_->call([this] { instance_.reset(); });
    thread_.reset();
}

void FilterRunner::restart() {
    if (thread_) {
        if (instance_->started()) thread_->call([this] { instance_->end(); });
        thread_.reset();
    }
    open_ = false;
    last_fed_ = -1;
    thread_ = std::make_unique<RunThread>();
    int result = 0;
    thread_->call([&] { result = instance_->start(w_, h_); });
    open_ = result == 0;
    start_error_ = open_ ? std::string()
                         : "the filter cannot run on " + std::to_string(w_) + "x" +
                               std::to_string(h_) + " frames (startProc returned " +
                               std::to_string(result) + ")";
}

const VFBitmap& FilterRunner::produce(int n, int preroll, const FrameLoader& load) {
    const int first_needed = std::max(0, n - std::max(0, preroll));
    int first = last_fed_ + 1;
    if (!open_ || first < first_needed || first > n) {
        restart();
        if (!open_) throw fh::HostError(start_error_);
        first = first_needed;
    }
    // A frame that fails leaves the run broken: the next request starts a new one.
    open_ = false;
    for (int i = first; i <= n; ++i) {
        instance_->next_source();
        const VFBitmap& src = instance_->src();
        load(i, reinterpret_cast<std::uint8_t*>(src.data), src.pitch);
        int code = 0;
        thread_->call([&] { code = instance_->run(); });
        if (code != 0)
            throw fh::HostError("the filter failed on frame " + std::to_string(i) +
                                " (runProc returned " + std::to_string(code) + ")");
        last_fed_ = i;
    }
    open_ = true;
    return instance_->dst();
}

} // namespace vsb
