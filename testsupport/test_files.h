// Where a test finds the plug-ins and writes its output, and reproducible test data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The folder of the running test program (the build's bin folder, where the plug-ins are).
std::string executable_dir();
// A plug-in file of this build, e.g. plugin_path("Stillo.vdf").
std::string plugin_path(const std::string& file_name);
// A folder under the build tree for files a test leaves for people to look at.
std::string artifact_dir();

// `count` bytes from a fixed generator; the same bytes on every system for the same seed.
std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed);

// Sets or clears (value null) an environment variable of this process.
void set_environment(const char* name, const char* value);

} // namespace testing_support
