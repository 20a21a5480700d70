#include "worker_pool.h"

#include <cstdlib>

namespace vdf {

WorkerPool::WorkerPool(int threads) {
    const int helpers = threads > 1 ? threads - 1 : 0;
    helpers_.reserve(static_cast<size_t>(helpers));
    for (int i = 0; i < helpers; ++i) {
        Helper helper{this, i + 1, sys::create_event(), sys::create_event(), nullptr};
        if (!helper.start || !helper.done) {
            sys::close_event(helper.start);
            sys::close_event(helper.done);
            ok_ = false;
            break;
        }
        helpers_.push_back(helper);
    }
    // Threads start only once the vector no longer moves: each gets its own element.
    for (Helper& helper : helpers_) {
        helper.thread = sys::start_thread(helper_main, &helper);
        if (!helper.thread) ok_ = false;
    }
}

WorkerPool::~WorkerPool() {
    quit_ = true;
    for (Helper& helper : helpers_) {
        if (helper.thread) {
            sys::set_event(helper.start);
            sys::join_thread(helper.thread);
            sys::close_thread(helper.thread);
        }
        sys::close_event(helper.start);
        sys::close_event(helper.done);
    }
}

void WorkerPool::helper_main(void* argument) {
    auto* helper = static_cast<Helper*>(argument);
    // The events order everything: the caller writes the task before it sets `start` and
    // reads results only after `done`.
    while (sys::wait_event(helper->start)) {
        if (helper->pool->quit_) break;
        helper->pool->take_tasks(helper->worker);
        sys::set_event(helper->done);
    }
}

void WorkerPool::take_tasks(int worker) {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
        try {
            task_(context_, i, worker);
        } catch (...) {
            if (!failed_.exchange(true)) failure_ = std::current_exception();
        }
    }
}

void WorkerPool::run(int count, Task task, void* context) {
    if (count <= 0) return;
    count_ = count;
    task_ = task;
    context_ = context;
    next_.store(0);
    // Few tasks need no helpers.
    const bool share = count > 1;
    if (share) {
        for (Helper& helper : helpers_)
            if (helper.thread) sys::set_event(helper.start);
    }
    take_tasks(0);
    if (share) {
        for (Helper& helper : helpers_)
            if (helper.thread) sys::wait_event(helper.done);
    }
    if (failed_.load()) {
        failed_.store(false);
        std::exception_ptr failure = failure_;
        failure_ = nullptr;
        std::rethrow_exception(failure);
    }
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
