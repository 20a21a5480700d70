/*
 * Gives the worker pool its system layer, with one build for Windows and one for other systems. It
 * provides auto-reset events built from a lock, a condition variable and a flag, and threads
 * started on a plain function and argument. It also provides a tick counter with its frequency,
 * the usable processor count, physical memory, and bounded environment reads. A thread is joined
 * with join_thread and its handle released with close_thread.
 */
#include "threads.h"

#ifdef _WIN32
#include <new>
#include <windows.h>
#else
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <sched.h>
#include <unistd.h>
#endif

namespace vdf::sys {

#ifdef _WIN32

namespace {

// An auto-reset event from a slim lock and a condition variable: both stay in the process
// (an event object costs a round trip to the system, or to Wine's server, per set and per wait,
// several per frame between the worker and the pool's threads).
struct Event {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE signal = CONDITION_VARIABLE_INIT;
    // The flag is one bool, not a count: two sets before a wait let only one wait through.
    bool set = false;
};

} // namespace

EventHandle create_event() {
    return new (std::nothrow) Event;
}
void set_event(EventHandle handle) {
    if (!handle) return;
    auto* event = static_cast<Event*>(handle);
    AcquireSRWLockExclusive(&event->lock);
    event->set = true;
    ReleaseSRWLockExclusive(&event->lock);
    // Waking a single waiter matches the auto-reset, because only one wait can consume the flag.
    WakeConditionVariable(&event->signal);
}
bool wait_event(EventHandle handle) {
    if (!handle) return false;
    auto* event = static_cast<Event*>(handle);
    AcquireSRWLockExclusive(&event->lock);
    // The loop rechecks the flag after each wake, since a condition variable may wake without a
    // set. With an infinite timeout the sleep fails only on error; then the lock is dropped and
    // false is answered.
    while (!event->set) {
        if (!SleepConditionVariableSRW(&event->signal, &event->lock, INFINITE, 0)) {
            ReleaseSRWLockExclusive(&event->lock);
            return false;
        }
    }
    event->set = false; // auto-reset: this wait consumes the signal
    ReleaseSRWLockExclusive(&event->lock);
    return true;
}
void close_event(EventHandle handle) {
    delete static_cast<Event*>(handle);
}

namespace {
struct StartInfo {
    ThreadFunction function;
    void* argument;
};
DWORD WINAPI thread_entry(LPVOID parameter) {
    // The start info is copied out and freed before the function runs, so the block does not live
    // as long as the thread. HeapFree matches the HeapAlloc in start_thread.
    StartInfo info = *static_cast<StartInfo*>(parameter);
    HeapFree(GetProcessHeap(), 0, parameter);
    info.function(info.argument);
    return 0;
}
} // namespace

ThreadHandle start_thread(ThreadFunction function, void* argument) {
    auto* info = static_cast<StartInfo*>(HeapAlloc(GetProcessHeap(), 0, sizeof(StartInfo)));
    if (!info) return nullptr;
    info->function = function;
    info->argument = argument;
    HANDLE thread = CreateThread(nullptr, 0, thread_entry, info, 0, nullptr);
    // On success the new thread owns info and frees it. Only when no thread started is it freed
    // here, and the null handle signals failure.
    if (!thread) HeapFree(GetProcessHeap(), 0, info);
    return thread;
}
// This only waits; the handle stays open until close_thread, so join first and close after.
void join_thread(ThreadHandle thread) {
    if (thread) WaitForSingleObject(thread, INFINITE);
}
void close_thread(ThreadHandle thread) {
    if (thread) CloseHandle(thread);
}

std::int64_t counter() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}
std::int64_t counter_frequency() {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

int processor_count() {
    DWORD_PTR process = 0, system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        // Clearing the lowest set bit on each pass counts the set bits. A mask of 0b1011 takes
        // three passes, so it answers three processors.
        for (; process; process &= process - 1)
            ++count;
    }
    return count > 0 ? count : 1;
}

std::uint64_t physical_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

bool read_environment(const char* name, char* value, int size) {
    if (size <= 0) return false;
    DWORD n = GetEnvironmentVariableA(name, value, static_cast<DWORD>(size));
    // The call answers 0 when the variable is not set. When the value does not fit, it answers the
    // size needed including the terminator, so n >= size means too long: with size 8, an
    // 8-character value answers 9. In both cases value is left empty.
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        value[0] = '\0';
        return false;
    }
    return true;
}

#else

namespace {
struct Event {
    std::mutex mutex;
    std::condition_variable signal;
    bool set = false;
};
struct Thread {
    std::thread thread;
};
} // namespace

EventHandle create_event() {
    return new (std::nothrow) Event;
}
void set_event(EventHandle handle) {
    if (!handle) return;
    auto* event = static_cast<Event*>(handle);
    {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->set = true;
    }
    // The notify comes after the lock is dropped. Because the flag was written under the lock, a
    // waiter that has not yet slept still sees it, so the wake is not lost.
    event->signal.notify_one();
}
bool wait_event(EventHandle handle) {
    if (!handle) return false;
    auto* event = static_cast<Event*>(handle);
    std::unique_lock<std::mutex> lock(event->mutex);
    event->signal.wait(lock, [event] { return event->set; });
    event->set = false; // auto-reset: this wait consumes the signal
    return true;
}
void close_event(EventHandle handle) {
    delete static_cast<Event*>(handle);
}

ThreadHandle start_thread(ThreadFunction function, void* argument) {
    auto* thread = new (std::nothrow) Thread;
    if (!thread) return nullptr;
    try {
        thread->thread = std::thread(function, argument);
    } catch (...) {
        delete thread;
        return nullptr;
    }
    return thread;
}
void join_thread(ThreadHandle handle) {
    auto* thread = static_cast<Thread*>(handle);
    if (thread && thread->thread.joinable()) thread->thread.join();
}
void close_thread(ThreadHandle handle) {
    auto* thread = static_cast<Thread*>(handle);
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join(); // never leave a running thread behind
    delete thread;
}

std::int64_t counter() {
    // Counts nanoseconds of a steady clock, so counter() / counter_frequency() gives seconds on
    // both systems.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::int64_t counter_frequency() {
    return 1000000000;
}

int processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 reads the calling thread's mask, so only the processors it may run on are counted.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

std::uint64_t physical_memory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

bool read_environment(const char* name, char* value, int size) {
    if (size <= 0) return false;
    value[0] = '\0';
    const char* text = std::getenv(name);
    // A length of at least size leaves no room for the terminator: size 8 takes at most 7
    // characters. Otherwise value stays empty and false is answered.
    if (!text || std::strlen(text) >= static_cast<size_t>(size)) return false;
    std::strcpy(value, text);
    return true;
}

#endif

} // namespace vdf::sys
