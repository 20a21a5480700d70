// How many threads this process has now, to show that a plug-in leaves none behind.
#pragma once

namespace testing_support {

// Threads of this process: the entries of /proc/self/task on Linux, a Toolhelp snapshot of the
// system's threads on Windows; -1 when the system does not tell.
int process_thread_count();

// The same once it has stopped changing (for at most about 5 seconds). A joined thread may
// still be listed for a moment while the system takes it down (under the qemu-i386 emulator
// the guest's join returns before the emulator's own thread has ended), so a count taken right
// after a join can be high.
int settled_process_thread_count();

} // namespace testing_support
