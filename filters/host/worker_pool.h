// A fixed set of helper threads that share out numbered tasks with the calling thread. Built on
// our thread layer; the tasks decide nothing about which thread runs them, so results never
// depend on the number of threads. run() returns only when every task is done: no helper holds
// on to anything of a task after that.
#pragma once

#include "threads.h"

#include <atomic>
#include <exception>
#include <vector>

namespace vdf {

class WorkerPool {
  public:
    // `threads` counts the calling thread: 1 runs every task on the caller.
    explicit WorkerPool(int threads);
    ~WorkerPool(); // ends and joins every helper
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when a helper thread or event could not be created.
    bool ok() const { return ok_; }
    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // `worker` tells the threads apart (0 is the caller, 1 … threads() − 1 the helpers), so a
    // task can use scratch memory of its own thread without thread-local variables.
    using Task = void (*)(void* context, int index, int worker);
    // Runs task(context, i, worker) for every i in 0 … count − 1 and returns when all are done.
    // One caller at a time. A task that throws (memory that ran out, say) ends only itself: the
    // other tasks still run, and once all are done the first exception is thrown again here, on
    // the caller, so that nothing unwinds while a helper still works.
    void run(int count, Task task, void* context);

  private:
    struct Helper {
        WorkerPool* pool;
        int worker;
        sys::EventHandle start;
        sys::EventHandle done;
        sys::ThreadHandle thread;
    };
    static void helper_main(void* argument);
    void take_tasks(int worker);

    std::vector<Helper> helpers_;
    bool ok_ = true;
    bool quit_ = false;
    int count_ = 0;
    Task task_ = nullptr;
    void* context_ = nullptr;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_; // written by the thread that set failed_, read after `done`
};

// Runs task(context, i, worker) for every i in 0 … count − 1: shared out over the pool, or in
// order on the calling thread (worker 0) when there is none.
void run_tasks(WorkerPool* pool, int count, WorkerPool::Task task, void* context);

// The same with any callable taking the task index.
template <class Work> void run_tasks(WorkerPool* pool, int count, Work& work) {
    run_tasks(
        pool, count, [](void* context, int i, int) { (*static_cast<Work*>(context))(i); }, &work);
}

// Threads a run uses: TOOLKIT_THREADS when it is set to a number from 1 to 64 (even beyond the
// processors, so that any count can be tried), else every processor this process may use, at
// most 64. 1 runs today's single-threaded path: no helper thread is started.
int thread_count();

// Rows of one band of a frame cut into `bands` bands of nearly equal height, top to bottom in
// memory order: band `index` covers rows first … first + count − 1.
struct Band {
    int first, count;
};
Band band_of(int rows, int bands, int index);

// Bands for a frame of `rows` rows on the pool: kBandsPerThread per thread, no more than there
// are rows, and 1 without a pool.
constexpr int kBandsPerThread = 4;
int band_count(const WorkerPool* pool, int rows);

} // namespace vdf
