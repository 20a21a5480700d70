/*
 * Starts a program from the test executable's folder with the given arguments, sends its standard
 * output and standard error into two files in that folder, waits for it, then reads both files
 * back and deletes them. On Windows the UTF-8 arguments are widened and quoted into one command
 * line, and the child inherits the two file handles. Elsewhere posix_spawn opens the files on
 * descriptors 1 and 2 for the child. The exit code stays -1 when the program cannot be started,
 * and on POSIX also when it does not exit normally.
 */
#include "run_process.h"

#include "test_files.h"
#include "text_encoding.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Reads the whole file as raw bytes, then deletes it. A file that cannot be opened yields an empty
// string, and the error_code overload of remove keeps a failed removal from throwing.
std::string ReadAndRemove(const std::filesystem::path& path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

} // namespace

#ifdef _WIN32

namespace {

// One argument in the quoting CommandLineToArgvW reads back unchanged.
std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. Before a quote each one is doubled
        // and one more escapes the quote itself, so a\"b becomes a\\\"b. Before any other
        // character they pass through unchanged.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// Creates or truncates the file for writing with an inheritable handle (bInheritHandle TRUE), so
// the child can use it as a standard handle. The share flags let others read, write or delete the
// file while it is open.
HANDLE InheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    const std::filesystem::path dir =
        std::filesystem::path(ratewise::Utf8ToWide(testing_support::executable_dir()));
    const std::wstring exe = (dir / ratewise::Utf8ToWide(program + ".exe")).wstring();
    std::wstring command = Quote(exe);
    for (const std::string& a : args)
        command += L" " + Quote(ratewise::Utf8ToWide(a));
    // Together with the process id, this per-process counter gives every call its own pair of file
    // names.
    static int run = 0;
    const std::string stem =
        "process_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++run);
    const auto out_path = dir / (stem + "_out.txt");
    const auto err_path = dir / (stem + "_err.txt");
    HANDLE out = InheritableFile(out_path);
    HANDLE err = InheritableFile(err_path);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    ProcessResult result;
    // CreateProcessW may modify the command line buffer, so a writable one is passed.
    // bInheritHandles is TRUE so the child receives the handles named in si.
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &si, &pi)) {
        // The wait is limited to 120000 ms; the exit code is read whether or not the child
        // finished by then.
        WaitForSingleObject(pi.hProcess, 120000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        result.exit_code = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // The parent's copies of the handles are closed before the files are read back and removed.
    CloseHandle(out);
    CloseHandle(err);
    result.out = ReadAndRemove(out_path);
    result.err = ReadAndRemove(err_path);
    return result;
}

#else

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    // Unlike on Windows, no extension is added to the program name.
    const std::string exe = testing_support::executable_dir() + "/" + program;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
#ifdef TOOLKIT_TEST_EMULATOR
    // A build for another processor starts its programs under the emulator its tests run in.
    static char emulator[] = TOOLKIT_TEST_EMULATOR;
    // The emulator goes first, so posix_spawn starts it with the program path as its first
    // argument.
    argv.insert(argv.begin(), emulator);
#endif
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // argv must end with a null pointer.
    argv.push_back(nullptr);
    // The names use only the process id, so calls in one process reuse the same two files; each
    // call removes them before returning.
    const std::string stem =
        testing_support::executable_dir() + "/process_" + std::to_string(getpid());
    const std::string out_path = stem + "_out.txt", err_path = stem + "_err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts, opening the files onto descriptors
    // 1 and 2, created or truncated, with mode 0644.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ProcessResult result;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a full path; environ passes this
    // process's environment on.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status and is reported as -1.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAndRemove(out_path);
    result.err = ReadAndRemove(err_path);
    return result;
}

#endif
