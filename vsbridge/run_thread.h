// The thread one run of a filter lives on: startProc, every runProc and endProc of the run are
// called on it, one at a time, as the host program calls them on its one processing thread. A
// plug-in that keeps state per calling thread (Granulo's noise generator) therefore starts
// every run afresh, as it does in a new filterhost process.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vsb {

class RunThread {
  public:
    RunThread();
    ~RunThread(); // joins the thread
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    // Runs `job` on the thread and waits for it; an exception it throws is thrown here.
    void call(const std::function<void()>& job);

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
    bool quit_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

} // namespace vsb
