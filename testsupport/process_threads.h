// How many threads this process has now, to show that a plug-in leaves none behind.
#pragma once

namespace testing_support {

// Threads of this process: the entries of /proc/self/task on Linux, a Toolhelp snapshot of the
// system's threads on Windows; -1 when the system does not tell.
int process_thread_count();

} // namespace testing_support
