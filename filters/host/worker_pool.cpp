#include "worker_pool.h"

#include <cstdlib>

namespace vdf {

namespace {

// How long a thread with nothing to do keeps polling before it sleeps on its event: a frame
// runs several passes one after another, and between two of them a helper is back within a
// few microseconds, where waking a sleeping thread costs tens (more under Wine). About 20 to
// 200 microseconds, depending on the processor's pause.
constexpr int kSpins = 3000;

inline void relax() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

} // namespace

WorkerPool::WorkerPool(int threads) : helpers_(static_cast<size_t>(threads > 1 ? threads - 1 : 0)) {
    done_ = helpers_.empty() ? nullptr : sys::create_event();
    if (!helpers_.empty() && !done_) {
        // Without the caller's event no helper may start: the pool runs everything itself.
        ok_ = false;
        return;
    }
    for (size_t i = 0; i < helpers_.size(); ++i) {
        Helper& helper = helpers_[i];
        helper.pool = this;
        helper.worker = static_cast<int>(i) + 1;
        helper.start = sys::create_event();
        if (helper.start) helper.thread = sys::start_thread(helper_main, &helper);
        if (helper.thread)
            ++started_;
        else
            ok_ = false;
    }
}

WorkerPool::~WorkerPool() {
    quit_ = true;
    generation_.fetch_add(1);
    for (Helper& helper : helpers_) {
        if (helper.thread) {
            sys::set_event(helper.start);
            sys::join_thread(helper.thread);
            sys::close_thread(helper.thread);
        }
        sys::close_event(helper.start);
    }
    sys::close_event(done_);
}

// Returns the generation of the next run once there is one. Every access here is sequentially
// consistent: the helper announces `sleeping` before it looks at the generation a last time, and
// run() moves the generation before it looks at `sleeping`, so at least one of them sees the
// other and no wake-up is lost. A set event the helper did not need wakes it once for nothing;
// it then finds the same generation and waits again.
unsigned WorkerPool::wait_for_run(Helper& helper, unsigned seen) {
    for (int spin = 0; spin < kSpins; ++spin) {
        const unsigned now = generation_.load();
        if (now != seen) return now;
        relax();
    }
    for (;;) {
        helper.sleeping.store(true);
        const unsigned now = generation_.load();
        if (now != seen) {
            helper.sleeping.store(false);
            return now;
        }
        const bool woken = sys::wait_event(helper.start);
        helper.sleeping.store(false);
        if (!woken) return seen; // cannot happen with a live event; the caller stops
    }
}

void WorkerPool::helper_main(void* argument) {
    auto* helper = static_cast<Helper*>(argument);
    WorkerPool* pool = helper->pool;
    unsigned seen = 0;
    for (;;) {
        const unsigned now = pool->wait_for_run(*helper, seen);
        // The generation's change orders everything: the caller writes the run before it
        // moves the generation, and reads results only after `unfinished_` reached 0.
        if (now == seen || pool->quit_) break;
        seen = now;
        pool->take_tasks(helper->worker);
        if (pool->unfinished_.fetch_sub(1) == 1 && pool->caller_sleeping_.load())
            sys::set_event(pool->done_);
    }
}

void WorkerPool::take_tasks(int worker) {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1))
        task_(context_, i, worker);
}

// The same spin-then-sleep handshake as wait_for_run, the other way round.
void WorkerPool::wait_for_helpers() {
    for (int spin = 0; spin < kSpins; ++spin) {
        if (unfinished_.load() == 0) return;
        relax();
    }
    caller_sleeping_.store(true);
    // Never return while a helper still works on the run, even if the wait itself failed.
    while (unfinished_.load() != 0)
        if (!sys::wait_event(done_)) relax();
    caller_sleeping_.store(false);
}

void WorkerPool::run(int count, Task task, void* context) {
    if (count <= 0) return;
    count_ = count;
    task_ = task;
    context_ = context;
    next_.store(0);
    // Few tasks need no helpers.
    const bool share = count > 1 && started_ > 0;
    if (share) {
        unfinished_.store(started_);
        generation_.fetch_add(1);
        for (Helper& helper : helpers_)
            if (helper.thread && helper.sleeping.load()) sys::set_event(helper.start);
    }
    take_tasks(0);
    if (share) wait_for_helpers();
}

void run_tasks(WorkerPool* pool, int count, WorkerPool::Task task, void* context) {
    if (pool) {
        pool->run(count, task, context);
        return;
    }
    for (int i = 0; i < count; ++i)
        task(context, i, 0);
}

int thread_count() {
    constexpr int kMaxThreads = 64;
    char text[16];
    if (sys::read_environment("TOOLKIT_THREADS", text, sizeof text)) {
        const int value = std::atoi(text);
        if (value >= 1 && value <= kMaxThreads) return value;
    }
    const int count = sys::processor_count();
    return count > kMaxThreads ? kMaxThreads : count;
}

Band band_of(int rows, int bands, int index) {
    // The first rows % bands bands get one row more.
    const int base = rows / bands, extra = rows % bands;
    return {index * base + (index < extra ? index : extra), base + (index < extra ? 1 : 0)};
}

int band_count(const WorkerPool* pool, int rows) {
    if (!pool || rows <= 1) return 1;
    // A few bands per thread: a thread the system runs late takes fewer of them, and the others
    // do not wait for it with nothing to do.
    const int bands = kBandsPerThread * pool->threads();
    return bands < rows ? bands : rows;
}

} // namespace vdf
