/*
 * Runs jobs one at a time on one owned thread. call() hands a job over under the mutex and blocks
 * until the thread marks it done, then rethrows on the caller's thread any exception the job
 * threw.
 */
#include "run_thread.h"

namespace vsb {

RunThread::RunThread() : thread_([this] { loop(); }) {}

RunThread::~RunThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RunThread::call(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A pointer to the caller's function, valid because call() waits until the job is done.
    job_ = &job;
    done_ = false;
    error_ = nullptr;
    wake_.notify_all();
    wake_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(error_);
}

void RunThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
        // Exits only when no job is pending, so a job handed over before quit_ is set still runs.
        if (!job_) return;
        const std::function<void()>* job = job_;
        // Unlocked while the job runs, so call() can wait on the condition variable.
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        job_ = nullptr;
        error_ = error;
        done_ = true;
        wake_.notify_all();
    }
}

} // namespace vsb
