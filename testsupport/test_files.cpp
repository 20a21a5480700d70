/*
 * Finds the running test program's folder and builds the plug-in and artifact paths from it. It
 * also makes pseudo-random bytes that repeat for a seed, and sets or clears environment variables.
 */
#include "test_files.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace testing_support {

std::string executable_dir() {
#ifdef _WIN32
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    // Three bytes for each UTF-16 unit, the most UTF-8 needs for one.
    char utf8[MAX_PATH * 12] = {};
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::string full = utf8;
    size_t slash = full.find_last_of("\\/");
    // A path with no separator gives ".".
    return slash == std::string::npos ? std::string(".") : full.substr(0, slash);
#else
    // canonical resolves the /proc link to the executable's real location.
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
#endif
}

std::string plugin_path(const std::string& file_name) {
    return executable_dir() + "/" + file_name;
}

std::string artifact_dir() {
    std::string dir = executable_dir() + "/../artifacts";
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    // The seed is mixed once, then a linear congruential step runs; the top byte is taken because
    // the low bits of such a generator repeat quickly.
    std::uint32_t state = seed * 747796405u + 2891336453u;
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
    // Sets both the system's copy of the environment and the C runtime's; an empty value removes
    // the variable from the runtime's copy.
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

} // namespace testing_support
