// ratewise-cli's work, apart from the process: the command line in, text and a report file out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ratewise_cli {

// Where the results go. The program writes to its standard streams and saves the report to the
// named file; tests and the fuzzer collect them instead.
struct CliSinks {
    std::function<void(std::string_view)> Out;
    std::function<void(std::string_view)> Err;
    // Saves the report bytes; false with a one-line reason in `error` when it could not.
    std::function<bool(const std::string& path, std::string_view bytes, std::string& error)>
        WriteReport;
};

// Runs the command line (without the program name). Returns the exit status: 0 results printed,
// 1 no result or report not saved (reason on Err), 2 bad command line (reason and usage on Err).
int RunCommandLine(const std::vector<std::string>& args, const CliSinks& io);

} // namespace ratewise_cli
