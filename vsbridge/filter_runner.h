// One filter instance of the bridge and its current run. Frames are fed one at a time, in
// order; output frame n is always the last output of a run begun at some frame s no later than
// max(0, n - preroll) and fed every frame from s to n. When the frame to be fed does not follow
// the last one fed closely enough for that, the run is ended and a new one started.
#pragma once

#include "filter_instance.h"
#include "plugin_module.h"
#include "run_thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vsb {

// What a call asks for: the plug-in's filter, its Config line and its settings as NAME=VALUE,
// applied in this order.
struct FilterSetup {
    std::string filter; // empty: the module's first filter
    std::string config_line;
    std::vector<std::string> settings;
};

// Writes source frame `index` into the host buffer whose bottom row is at `base`.
using FrameLoader = std::function<void(int index, std::uint8_t* base, std::ptrdiff_t pitch)>;

class FilterRunner {
  public:
    // Creates the instance, applies the setup and starts the first run on w × h frames. Throws
    // fh::HostError or fh::SettingError for a filter that cannot be made as asked; a startProc
    // that refuses is only reported by produce(). `label` names the filter in messages.
    FilterRunner(const fh::PluginModule& module, const FilterSetup& setup, int w, int h,
                 const std::string& label);
    ~FilterRunner(); // ends the run and frees the instance; no thread of it is left
    FilterRunner(const FilterRunner&) = delete;
    FilterRunner& operator=(const FilterRunner&) = delete;

    int output_width() const { return out_w_; }
    int output_height() const { return out_h_; }

    // Output frame n, fed as the rule above says; the result stays valid until the next call.
    // Throws fh::HostError when the run cannot start or a frame fails.
    const VFBitmap& produce(int n, int preroll, const FrameLoader& load);

    // Calls convert(first, count) for row spans that together cover rows 0 … rows − 1 once.
    // When the run may use more than one thread (TOOLKIT_THREADS when it started, else the
    // processors, as the plug-ins read it) and the frame is big enough to pay for the
    // hand-over, the upper half goes to the run thread, which waits idle between runProc calls,
    // beside the lower half on the calling thread. Only for work that keeps nothing per thread:
    // the conversions of frames in and out.
    void split_rows(int rows, int width, const std::function<void(int first, int count)>& convert);

    // Starts writing source frame n (`rows` rows) into the host buffer on the run thread and
    // returns at once, when n follows the last frame fed to a run that is going on (else does
    // nothing). Nothing is fed: produce() feeds it when n is the next frame it feeds, and drops
    // it when the run is restarted instead. The rows are taken in small spans, and settle()
    // takes the ones still left beside the run thread, so the caller never waits for work it
    // could do itself. `fill` writes rows first … first + count − 1 and must stay valid until
    // settle() or the next other call.
    using SourceFill =
        std::function<void(std::uint8_t* base, std::ptrdiff_t pitch, int first, int count)>;
    void prefetch(int n, int rows, SourceFill fill);
    // Finishes a prefetch; every other call does this first.
    void settle();
    int last_fed() const { return last_fed_; }

  private:
    void restart();

    std::unique_ptr<fh::FilterInstance> instance_;
    std::unique_ptr<RunThread> thread_;
    int w_, h_;
    int out_w_ = 0, out_h_ = 0;
    bool open_ = false; // a run is started and every frame fed to it succeeded
    int last_fed_ = -1;
    bool split_ = false; // the run may use more than one thread: conversions are split
    std::string start_error_;
    // A prefetch: the frame in the host's source buffer not yet fed (−1: none), and the job
    // that takes its spans until none is left, on the run thread and in settle().
    int prefetched_ = -1;
    std::function<void()> prefetch_spans_;
    std::atomic<int> next_span_{0};
    bool prefetching_ = false;
};

} // namespace vsb
