/*
 * Drives one plug-in filter instance through runs of consecutive frames, and starts a new run
 * whenever the asked frame cannot be reached by feeding forward within the preroll. The start,
 * each runProc, the end and the instance's destruction all go through the run's RunThread, which
 * restart() replaces, so each run has its own thread. A prefetch fills the next source buffer on
 * that thread while the caller goes on; settle() completes it, and every public method calls
 * settle() first. open_, last_fed_ and prefetched_ together decide whether produce() continues the
 * run, skips loading a frame, or restarts.
 */
#include "filter_runner.h"

#include "host_error.h"
#include "named_settings.h"
#include "worker_pool.h"

#include <algorithm>

namespace vsb {
namespace {

// A prefetch's spans of 16 rows: small enough that the two threads end together, large enough
// that taking one costs nothing beside converting it.
constexpr int kSpanRows = 16;

} // namespace

FilterRunner::FilterRunner(const fh::PluginModule& module, const FilterSetup& setup, int w, int h,
                           const std::string& label)
    : w_(w), h_(h) {
    // The same steps as filterhost's: Config line, then the settings in order, then the start.
    instance_ = std::make_unique<fh::FilterInstance>(module, setup.filter);
    // A nonzero init result throws before any setting is applied or any run thread exists.
    if (instance_->init_result() != 0)
        throw fh::HostError("the filter refused to be created (initProc returned " +
                            std::to_string(instance_->init_result()) + ")");
    if (!setup.config_line.empty()) instance_->apply_script(setup.config_line);
    const VdfSettings* table = module.settings(module.filter(setup.filter));
    for (const std::string& setting : setup.settings)
        fh::apply_named_setting(*instance_, table, setting, label);
    // A refused start is not thrown here: open_ stays false and start_error_ waits for produce().
    // The output size is read only after this start, from what dst() then holds.
    restart();
    out_w_ = instance_->dst().w;
    out_h_ = instance_->dst().h;
}

FilterRunner::~FilterRunner() {
    // Without a run thread there is nothing to settle or end on it.
    if (!thread_) return;
    settle();
    // endProc (which ends a plug-in's worker threads) and deinitProc on the run's own thread.
    thread_->call([this] { instance_.reset(); });
    thread_.reset();
}

void FilterRunner::restart() {
    settle();
    prefetched_ = -1;
    if (thread_) {
        // The end runs only for a started instance, and on the old thread, which the reset then
        // joins before the new thread is made.
        if (instance_->started()) thread_->call([this] { instance_->end(); });
        thread_.reset();
    }
    open_ = false;
    last_fed_ = -1;
    // Whether conversions are split is decided again at each restart.
    split_ = vdf::thread_count() > 1;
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
    settle();
    // A negative preroll counts as 0. With n 10 and preroll 3, first_needed is 7: last_fed_ 8
    // gives first 9, so frames 9 and 10 are fed; last_fed_ 4 (first 5 < 7) or 12 (first 13 > n)
    // restarts and feeds 7 … 10.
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
        // A frame a prefetch already wrote is not loaded again; prefetched_ is cleared after the
        // first frame, so later frames load normally.
        if (i != prefetched_) {
            instance_->next_source();
            const VFBitmap& src = instance_->src();
            load(i, reinterpret_cast<std::uint8_t*>(src.data), src.pitch);
        }
        prefetched_ = -1;
        int code = 0;
        // RunThread::call rethrows on this thread anything the job throws.
        thread_->call([&] { code = instance_->run(); });
        if (code != 0)
            throw fh::HostError("the filter failed on frame " + std::to_string(i) +
                                " (runProc returned " + std::to_string(code) + ")");
        last_fed_ = i;
    }
    open_ = true;
    return instance_->dst();
}

void FilterRunner::split_rows(int rows, int width,
                              const std::function<void(int first, int count)>& convert) {
    settle();
    // Below about 128 × 128 pixels the two hand-overs cost more than half a conversion saves.
    constexpr long long kSplitPixels = 16384;
    // A 100 × 100 frame (10000 pixels) is converted whole; 200 × 100 (20000) is split.
    if (!thread_ || !split_ || rows < 2 || static_cast<long long>(rows) * width < kSplitPixels) {
        convert(0, rows);
        return;
    }
    const int half = rows / 2;
    // With rows 5, half is 2: the spans are (2, 3) and (0, 2).
    thread_->call_beside([&] { convert(half, rows - half); }, [&] { convert(0, half); });
}

void FilterRunner::prefetch(int n, int rows, SourceFill fill) {
    settle();
    // Only the frame right after the last one fed, in a run still open, with no prefetch pending.
    if (!open_ || !thread_ || n != last_fed_ + 1 || prefetched_ >= 0 || rows < 1) return;
    instance_->next_source();
    const VFBitmap& src = instance_->src();
    // Rounds up: rows 40 gives 3 spans, at 0, 16 and 32, the last with min(16, 8) = 8 rows.
    const int spans = (rows + kSpanRows - 1) / kSpanRows;
    next_span_.store(0);
    prefetch_spans_ = [this, fill = std::move(fill),
                       base = reinterpret_cast<std::uint8_t*>(src.data), pitch = src.pitch, rows,
                       spans] {
        // fetch_add gives each span index to exactly one taker, so the run thread and settle() can
        // both run this loop and every span is filled once.
        for (int k; (k = next_span_.fetch_add(1)) < spans;)
            fill(base, pitch, k * kSpanRows, std::min(kSpanRows, rows - k * kSpanRows));
    };
    prefetched_ = n;
    prefetching_ = true;
    thread_->begin(prefetch_spans_);
}

void FilterRunner::settle() {
    if (!prefetching_) return;
    // Cleared first, so a settle() that throws is not repeated by the next call.
    prefetching_ = false;
    // The caller takes the spans still left before waiting, and finish() then waits only for the
    // span the run thread holds.
    prefetch_spans_();
    thread_->finish();
}

} // namespace vsb
