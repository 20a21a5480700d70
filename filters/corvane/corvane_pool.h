// A fixed set of helper threads that share out numbered tasks with the calling thread. Built on
// our thread layer; the tasks decide nothing about which thread runs them, so results never
// depend on the number of threads.
#pragma once

#include "corvane_threads.h"

#include <atomic>
#include <vector>

namespace corvane {

class TaskPool {
  public:
    // `threads` counts the calling thread: 1 runs every task on the caller.
    explicit TaskPool(int threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // False when a helper thread or event could not be created.
    bool ok() const { return ok_; }
    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // `worker` tells the threads apart (0 is the caller, 1 … threads() − 1 the helpers), so a
    // task can use scratch memory of its own thread without thread-local variables.
    using Task = void (*)(void* context, int index, int worker);
    // Runs task(context, i, worker) for every i in 0 … count − 1 and returns when all are done.
    void run(int count, Task task, void* context);

  private:
    struct Helper {
        TaskPool* pool;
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
};

// Threads the CPU device uses: CORVANE_CPU_THREADS when set to 1 … 64, else every processor.
int cpu_thread_count();

} // namespace corvane
