// The program file itself: its resources, and a start and a clean close under the system.
#include "test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

// The program built beside this test, or the one RATEWISE_PROGRAM names (the release check runs
// these tests on the program unpacked from a package).
std::wstring program_path() {
    // A set, non-empty RATEWISE_PROGRAM wins; an unset or empty variable falls back to the program
    // next to this test executable.
    if (const wchar_t* named = _wgetenv(L"RATEWISE_PROGRAM"); named && *named) return named;
    std::string dir = testing_support::executable_dir();
    return std::wstring(dir.begin(), dir.end()) + L"\\Ratewise.exe";
}

TEST(RatewiseProgram, VersionBlockIsRussian) {
    const std::wstring path = program_path();
    DWORD ignored = 0;
    // A size of zero means the file has no readable version resource, so nothing below could be
    // checked.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\\" returns the fixed-size version record that the numeric version fields
    // are read from.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030002u);
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileDescription", L"Битрейт калькулятор Ratewise"},
        {L"ProductName", L"Битрейт калькулятор Ratewise"},
        {L"FileVersion", L"3.2.3"},
        {L"ProductVersion", L"3.2.3"},
        {L"InternalName", L"Ratewise"},
        {L"OriginalFilename", L"Ratewise v3.2.3.exe"},
        {L"CompanyName", L"Nadrel"},
        {L"LegalTrademarks", L"Nadrel"},
        {L"Comments", L"Расчет битрейта видеопотока"},
    };
    for (const auto& s : strings) {
        // The key picks one language-and-code-page string table, the one the test name calls
        // Russian. Streaming `s.name` into each assertion makes a failure name the missing or
        // wrong string.
        std::wstring key = std::wstring(L"\\StringFileInfo\\041904E3\\") + s.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << s.name;
        EXPECT_STREQ(value, s.value) << s.name;
    }
}

TEST(RatewiseProgram, CarriesItsIconGroupAndVisualStylesManifest) {
    // Loading as a data file maps the program only so that its resources can be read, without
    // running any of its code.
    HMODULE program = LoadLibraryExW(program_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    HRSRC group = FindResourceW(program, L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(program, group)));
    // A group-icon resource begins with three WORDs (reserved, type, count), so index 2 is the
    // number of images in the group.
    EXPECT_EQ(header[2], 3) << "three images";
    // Resource type 24 with ID 1 is the standard slot for an application manifest.
    HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    // Resource bytes carry no terminating NUL, so the length comes from SizeofResource.
    std::string text(static_cast<const char*>(LockResource(LoadResource(program, manifest))),
                     SizeofResource(program, manifest));
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
    FreeLibrary(program);
}

struct WindowSearch {
    DWORD process_id;
    HWND found;
};

// Returning TRUE keeps EnumWindows going. Only a window of the started process with exactly this
// caption is stored, and FALSE then stops the walk. A caption longer than 63 characters is cut
// short and can never match.
BOOL CALLBACK find_main_window(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    if (pid != search->process_id || std::wstring(caption) != L"Битрейт калькулятор Ratewise 3.2.3")
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND main_window_of(DWORD process_id) {
    WindowSearch search{process_id, nullptr};
    // The return value of EnumWindows is not needed: `found` stays null unless the callback stored
    // a window.
    EnumWindows(find_main_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Ends the started program whatever the test found, so a failure never leaves it running.
struct StartedProgram {
    // Zero-initialised, so `hProcess` stays null when CreateProcessW fails and the destructor then
    // does nothing.
    PROCESS_INFORMATION process{};
    ~StartedProgram() {
        if (!process.hProcess) return;
        // A zero timeout only asks whether the process is still running. A program that has
        // already exited is not terminated, only its handles are closed.
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

TEST(RatewiseProgram, StartsShowsItsWindowAndClosesCleanly) {
    // The path is quoted so that spaces in it are not read as argument breaks. CreateProcessW may
    // write into the command buffer, hence the mutable `data()`.
    std::wstring command = L"\"" + program_path() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    StartedProgram program;
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &program.process));
    // A busy machine may take a while to start it.
    // Other test programs may show a window with the same caption; take the started one's.
    HWND window = nullptr;
    // Polls every 50 ms for up to 90 seconds until the window appears.
    for (int waited = 0; waited < 90000 && !window; waited += 50) {
        window = main_window_of(program.process.dwProcessId);
        if (!window) Sleep(50);
    }
    ASSERT_NE(window, nullptr);
    // Having a window is not enough: it is then given up to 30 more seconds to become visible.
    for (int waited = 0; waited < 30000 && !IsWindowVisible(window); waited += 50)
        Sleep(50);
    EXPECT_TRUE(IsWindowVisible(window));
    // WM_CLOSE is what a click on the close box sends. The program must then exit within 60
    // seconds.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(program.process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(program.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

} // namespace
