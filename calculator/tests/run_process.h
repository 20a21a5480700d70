// Runs a program of this build with arguments and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;
    std::string out; // standard output, bytes as written
    std::string err; // standard error
};

// `program` is a file name in the test's own folder (".exe" is added on Windows); `args` are
// UTF-8 and reach the program unchanged, also on Windows through the wide command line.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args);
