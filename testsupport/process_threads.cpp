/*
 * Counts the current process's threads. On Windows the count comes from a Toolhelp snapshot
 * filtered by owner process; elsewhere it comes from the entries of /proc/self/task. Either way -1
 * means the source could not be opened. settled_process_thread_count polls until that count stops
 * changing.
 */
#include "process_threads.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: the Toolhelp header needs its types.
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

#include <chrono>
#include <thread>

namespace testing_support {

#ifdef _WIN32

int process_thread_count() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD process = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    // The snapshot lists the threads of every process, so only those owned by this process are
    // counted.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process) ++count;
    CloseHandle(snapshot);
    return count;
}

#else

int process_thread_count() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    // This skips the "." and ".." entries; every other entry is one thread.
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

#endif

int settled_process_thread_count() {
    int count = process_thread_count();
    // The loop stops after five equal reads in a row, 10 ms apart, or after 500 tries (about 5 s).
    // It returns the last count read, and a -1 read is compared like any other count.
    for (int unchanged = 0, tries = 0; unchanged < 5 && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = process_thread_count();
        unchanged = now == count ? unchanged + 1 : 0;
        count = now;
    }
    return count;
}

} // namespace testing_support
