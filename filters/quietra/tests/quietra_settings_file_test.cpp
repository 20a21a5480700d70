// The settings file that stands in for the registry where there is none: where it lives and
// what a save leaves for the next instance.
#include "quietra_record.h"
#include "quietra_settings.h"
#include "settings_sandbox.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

QuietraRecord thresholds(int red, int green, int blue) {
    QuietraRecord r{};
    r.threshold_red = static_cast<std::int16_t>(red);
    r.threshold_green = static_cast<std::int16_t>(green);
    r.threshold_blue = static_cast<std::int16_t>(blue);
    return r;
}

TEST(QuietraSettingsFile, SaveWritesTheThreeValuesForTheNextLoad) {
    SettingsSandbox store;
    store.put("Red", 50); // replaced, not added to
    const QuietraRecord saved = thresholds(63, 0, -7);
    quietra_save_settings(saved);
    EXPECT_EQ(store.get("Red"), 63);
    EXPECT_EQ(store.get("Green"), 0);
    EXPECT_EQ(store.get("Blue"), -7); // sign-extended from 16 bits
    QuietraRecord loaded = thresholds(1, 2, 3);
    quietra_load_settings(loaded);
    EXPECT_EQ(loaded.threshold_red, 63);
    EXPECT_EQ(loaded.threshold_green, 0);
    EXPECT_EQ(loaded.threshold_blue, -7);
}

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; with neither there is no
// store: loads keep the defaults and saves write nothing.
TEST(QuietraSettingsFile, FolderComesFromTheEnvironment) {
    const fs::path base = fs::path(testing_support::artifact_dir()) / "quietra-settings-env";
    fs::remove_all(base);
    fs::create_directories(base);
    const char* real_home = std::getenv("HOME");
    const std::string home = real_home ? real_home : "";
    struct Case {
        const char* xdg;  // relative to base; "-" unset, "rel" a relative path
        const char* home; // likewise
        const char* file; // where the save lands, relative to base; null: nowhere
    };
    const Case cases[] = {
        {"config", "home", "config/Stannet/Vevad UdEvovo.ini"},
        {"-", "home", "home/.config/Stannet/Vevad UdEvovo.ini"},
        {"rel", "home", "home/.config/Stannet/Vevad UdEvovo.ini"},
        {"-", "-", nullptr},
        {"rel", "rel", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(base);
        fs::create_directories(base);
        auto set = [&](const char* name, const char* value) {
            std::string path =
                std::string(value) == "rel" ? "relative/folder" : (base / value).string();
            testing_support::set_environment(name,
                                             std::string(value) == "-" ? nullptr : path.c_str());
        };
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        quietra_save_settings(thresholds(11, 22, 33));
        QuietraRecord loaded = thresholds(6, 4, 8);
        quietra_load_settings(loaded);
        if (c.file) {
            std::ifstream file(base / c.file);
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(text.str(), "Red=11\nGreen=22\nBlue=33\n") << c.file;
            EXPECT_EQ(loaded.threshold_red, 11);
            EXPECT_EQ(loaded.threshold_blue, 33);
        } else {
            EXPECT_EQ(loaded.threshold_red, 6);
            EXPECT_FALSE(fs::exists("relative"))
                << "nothing is written relative to the current folder";
        }
    }
    testing_support::set_environment("XDG_CONFIG_HOME", nullptr);
    testing_support::set_environment("HOME", real_home ? home.c_str() : nullptr);
    fs::remove_all(base);
}

TEST(QuietraSettingsFile, UnwritableFolderSkipsTheSaveSilently) {
    SettingsSandbox store;
    // A file where the folder should be: the save cannot create it.
    const char* folder = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(folder, nullptr);
    std::ofstream(fs::path(folder) / "Stannet") << "not a folder";
    quietra_save_settings(thresholds(1, 2, 3));
    EXPECT_FALSE(store.key_exists());
    QuietraRecord loaded = thresholds(6, 4, 8);
    quietra_load_settings(loaded);
    EXPECT_EQ(loaded.threshold_red, 6);
}

} // namespace
