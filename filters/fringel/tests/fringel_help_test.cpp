// The command line the Help button starts: the editor by its full path, the help file beside
// the host as one quoted argument, and nothing started when a path cannot be used safely.
#include "fringel_help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HelpCase {
    std::wstring program;
    std::wstring system;
    bool ok;
    std::wstring help_file;
    std::wstring application;
};

TEST(FringelHelp, BuildsTheEditorCommandOrRefuses) {
    const std::wstring sys = L"C:\\Windows\\system32";
    const std::wstring long_folder = L"C:\\" + std::wstring(233, L'a') + L"\\"; // 237 characters
    const std::vector<HelpCase> cases = {
        {L"C:\\Program Files\\Host\\host.exe", sys, true,
         L"C:\\Program Files\\Host\\plugins\\Fringel.txt", sys + L"\\notepad.exe"},
        // Characters a shell would act on stay inside the quoted argument.
        {L"D:\\a&b ^c %x%\\v.exe", L"C:\\Windows\\system32\\", true,
         L"D:\\a&b ^c %x%\\plugins\\Fringel.txt", L"C:\\Windows\\system32\\notepad.exe"},
        {L"C:/tools/host.exe", sys, true, L"C:/tools/plugins\\Fringel.txt", sys + L"\\notepad.exe"},
        // 237 + 19 = 256 characters: one too many.
        {long_folder + L"host.exe", sys, false, L"", L""},
        // 236 + 19 = 255 characters: the longest path taken.
        {long_folder.substr(1) + L"h.exe", sys, true,
         long_folder.substr(1) + L"plugins\\Fringel.txt", sys + L"\\notepad.exe"},
        {L"C:\\x\" & calc & \"\\host.exe", sys, false, L"", L""},
        {L"C:\\x\n\\host.exe", sys, false, L"", L""},
        {L"host.exe", sys, false, L"", L""},
        {L"", sys, false, L"", L""},
        {L"C:\\h\\host.exe", L"", false, L"", L""},
        {L"C:\\h\\host.exe", L"C:\\" + std::wstring(250, L's'), false, L"", L""},
    };
    for (const HelpCase& c : cases) {
        fringel::HelpLaunch launch;
        std::fill(std::begin(launch.command_line), std::end(launch.command_line), L'#');
        const bool ok = fringel::build_help_launch(c.program.c_str(), c.system.c_str(), launch);
        const std::string name(c.program.begin(),
                               c.program.begin() + std::min<size_t>(c.program.size(), 40));
        ASSERT_EQ(ok, c.ok) << name;
        if (!ok) {
            EXPECT_EQ(launch.command_line[0], L'\0') << name;
            continue;
        }
        EXPECT_EQ(std::wstring(launch.help_file), c.help_file) << name;
        EXPECT_EQ(std::wstring(launch.application), c.application) << name;
        EXPECT_EQ(std::wstring(launch.command_line), L"Notepad \"" + c.help_file + L"\"") << name;
        EXPECT_LE(std::wstring(launch.help_file).size(), fringel::kMaxHelpPath);
    }
}

// The help file beside the plug-in: the same rules, with the plug-in's own folder.
TEST(FringelHelp, FindsTheHelpFileBesideThePlugin) {
    const std::wstring sys = L"C:\\Windows\\system32";
    fringel::HelpLaunch launch;
    ASSERT_TRUE(fringel::build_help_launch_beside(L"C:\\Host\\plugins64\\Fringel.vdf", sys.c_str(),
                                                  launch));
    EXPECT_EQ(std::wstring(launch.help_file), L"C:\\Host\\plugins64\\Fringel.txt");
    EXPECT_EQ(std::wstring(launch.command_line), L"Notepad \"C:\\Host\\plugins64\\Fringel.txt\"");
    EXPECT_FALSE(fringel::build_help_launch_beside(L"C:\\x\" & y\\Fringel.vdf", sys.c_str(), launch));
    EXPECT_FALSE(fringel::build_help_launch_beside(L"Fringel.vdf", sys.c_str(), launch));
}

} // namespace
