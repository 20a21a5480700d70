/*
 * Gives ratewise-cli its arguments as UTF-8 and writes its UTF-8 output. _WIN32 selects between a
 * Windows implementation and one for other systems.
 */
#include "console.h"

#include "text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdio>
#endif

namespace ratewise_cli {

#ifdef _WIN32

std::vector<std::string> Utf8Arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    // argc and argv are ignored here. The wide command line is split again and entry 0, the
    // program name, is skipped; if splitting fails the list is empty. The array must be released
    // with LocalFree.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i)
        args.push_back(ratewise::WideToUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

namespace {
void WriteTo(DWORD which, std::string_view text) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, which gets the text as wide characters.
    // Pipes and files fall through to the byte loop below.
    if (GetConsoleMode(handle, &mode)) {
        std::wstring wide = ratewise::Utf8ToWide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // WriteFile may write less than asked, so the loop repeats on the rest. It stops on a failure
    // or a zero-byte write.
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0)
            return;
        text.remove_prefix(written);
    }
}
} // namespace

void WriteOut(std::string_view text) {
    WriteTo(STD_OUTPUT_HANDLE, text);
}
void WriteErr(std::string_view text) {
    WriteTo(STD_ERROR_HANDLE, text);
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    // An argc of 0 gives an empty list instead of a start past the end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void WriteOut(std::string_view text) {
    // Flushing pushes each text out at once, so output and errors appear in the order they are
    // written.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteErr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

#endif

} // namespace ratewise_cli
