// The filters of a run: one plug-in or a chain of them, each started on the frame size the one
// before hands on, as the host program's filter chain does.
#pragma once

#include "filter_instance.h"
#include "options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fh {

// A new instance of the stage's filter with its config line and then its named settings,
// started on w × h frames. Throws HostError when the filter refuses to be created or to start,
// SettingError for a bad --set.
std::unique_ptr<FilterInstance> prepare_instance(const PluginModule& module, const Stage& stage,
                                                 int w, int h, int pitch_pad);

class FilterChain {
  public:
    // Loads and starts every stage on the size the stage before passes on (w × h for the first).
    FilterChain(const std::vector<Stage>& stages, int w, int h, int pitch_pad);
    FilterChain(const FilterChain&) = delete;
    FilterChain& operator=(const FilterChain&) = delete;

    size_t size() const { return instances_.size(); }
    FilterInstance& instance(size_t i) { return *instances_[i]; }
    const VFBitmap& output() const { return instances_.back()->dst(); }

    // Runs one frame (BGRA, top row first) through every filter in order and returns the last
    // filter's output in the same form. `frame` numbers the frame in error messages;
    // `run_ms`, when given, gets the milliseconds spent in the runProcs added.
    const std::vector<std::uint8_t>& run(const std::uint8_t* pixels, long long frame,
                                         double* run_ms = nullptr);
    // endProc and startProc of every filter, as before a frame that is not the next one;
    // `restart_ms`, when given, gets the milliseconds they took added.
    void restart(long long frame, double* restart_ms = nullptr);
    // Ends every filter and puts a new instance of it in its place, made, configured and
    // started as the first was.
    void renew();
    void end();

  private:
    std::vector<Stage> stages_;
    std::vector<std::pair<int, int>> input_sizes_; // the frame size each stage is started on
    int pitch_pad_;
    std::vector<std::string> names_; // for messages: the plug-in file of each stage
    std::vector<std::unique_ptr<PluginModule>> modules_;
    std::vector<std::unique_ptr<FilterInstance>> instances_;
    std::vector<std::vector<std::uint8_t>> outputs_; // each stage's output frame
};

} // namespace fh
