// Threads, auto-reset events and the high-resolution counter of the plug-ins that work on more
// than one thread. On Windows these are the system's own (events made of a slim lock and a
// condition variable); elsewhere std::thread, a condition variable and the steady clock stand in
// for them. Handles are opaque pointers, null when creation failed.
#pragma once

#include <cstdint>

namespace vdf::sys {

using EventHandle = void*;
using ThreadHandle = void*;
using ThreadFunction = void (*)(void* argument);

// An auto-reset event, initially not set: one wait returns per set.
EventHandle create_event();
void set_event(EventHandle event);
// Waits without a time limit; false when the wait itself failed (a null handle).
bool wait_event(EventHandle event);
void close_event(EventHandle event);

// Starts `function(argument)` on a new thread.
ThreadHandle start_thread(ThreadFunction function, void* argument);
// Waits without a time limit until the thread has ended.
void join_thread(ThreadHandle thread);
// Frees the handle of an ended (joined) thread.
void close_thread(ThreadHandle thread);

// The high-resolution counter and its ticks per second.
std::int64_t counter();
std::int64_t counter_frequency();

// Processors this process may run on (its affinity mask; at least 1).
int processor_count();
// Physical memory of the machine in bytes (0 when unknown).
std::uint64_t physical_memory();

// An environment variable of the process as the system holds it now; empty when unset.
// (Windows DLLs read the live environment, not their C runtime's copy made at load.)
bool read_environment(const char* name, char* value, int size);

} // namespace vdf::sys
