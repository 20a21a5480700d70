// The named settings every plug-in of this build declares, read through the host library: a
// sound table, defaults that are what a new instance holds, values that store and read back,
// and the value rules of --set.
#include "filter_instance.h"
#include "named_settings.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using fh::FilterInstance;
using fh::PluginModule;
using fh::SettingError;

// Every plug-in file in the build's bin folder except the one that is none.
std::vector<std::string> plugin_files() {
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(testing_support::executable_dir())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".vdf" && name != "NoExports.vdf")
            files.push_back(entry.path().string());
    }
    return files;
}

// The value as the field holds it (a decimal field of 32 bits holds the nearest float).
double as_stored(const VdfSetting& s, double value) {
    return s.field_type == kVdfFieldF32 ? static_cast<double>(static_cast<float>(value)) : value;
}

TEST(NamedSettings, EveryPluginDeclaresSoundSettingsWithTheDefaultsOfANewInstance) {
    const auto files = plugin_files();
    ASSERT_GE(files.size(), 9u); // the eight plug-ins and the fixture
    for (const std::string& file : files) {
        PluginModule module(file);
        const fh::RegisteredFilter& filter = module.filter();
        const VdfSettings* table = module.settings(filter);
        ASSERT_NE(table, nullptr) << file;
        ASSERT_GT(table->count, 0) << file;
        FilterInstance instance(module);
        ASSERT_EQ(instance.init_result(), 0) << file;
        std::set<std::string> names;
        for (const VdfSetting* s : fh::settings_list(table)) {
            const std::string name = s->name;
            EXPECT_TRUE(names.insert(name).second) << file << ": " << name << " twice";
            EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos)
                << file << ": " << name;
            EXPECT_NE(std::string(s->meaning), "") << file << ": " << name;
            EXPECT_LE(s->low, s->default_value) << file << ": " << name;
            EXPECT_LE(s->default_value, s->high) << file << ": " << name;
            EXPECT_EQ(vdf::setting_value(*s, instance.record_bytes()),
                      as_stored(*s, s->default_value))
                << file << ": " << name;
        }
    }
}

// Each end of each range stores and reads back, on a new instance for each.
TEST(NamedSettings, EveryValueAtTheEndsOfItsRangeReadsBack) {
    for (const std::string& file : plugin_files()) {
        PluginModule module(file);
        for (const VdfSetting* s : fh::settings_list(module.settings(module.filter()))) {
            for (double value : {s->low, s->high}) {
                FilterInstance instance(module);
                vdf::store_setting(*s, instance.record_bytes(), value);
                EXPECT_EQ(vdf::setting_value(*s, instance.record_bytes()), as_stored(*s, value))
                    << file << ": " << s->name << "=" << value;
            }
        }
    }
}

// A plug-in whose script line gives its settings gets its whole-number settings back from that
// line.
TEST(NamedSettings, SettingsSurviveTheScriptLine) {
    for (const char* file : {"Fringel.vdf", "ZuZazaz.vdf", "tutorial.vdf", "Corvane.vdf"}) {
        PluginModule module(testing_support::plugin_path(file));
        const auto list = fh::settings_list(module.settings(module.filter()));
        FilterInstance changed(module);
        for (const VdfSetting* s : list)
            if (s->value_type == kVdfWhole)
                fh::apply_named_setting(changed, module.settings(module.filter()),
                                        std::string(s->name) + "=" + fh::value_text(s->high), file);
        const auto line = changed.script_line();
        ASSERT_TRUE(line) << file;
        FilterInstance restored(module);
        restored.apply_script(*line);
        for (const VdfSetting* s : list) {
            if (s->value_type != kVdfWhole) continue; // decimals go through as hundredths
            EXPECT_EQ(vdf::setting_value(*s, restored.record_bytes()),
                      vdf::setting_value(*s, changed.record_bytes()))
                << file << ": " << s->name << " through " << *line;
        }
    }
}

TEST(NamedSettings, ValuesFollowTheRangeAndSteps) {
    PluginModule module(testing_support::plugin_path("HostFixture.vdf"));
    const VdfSettings* table = module.settings(module.filter());
    const auto setting = [&](const char* name) -> const VdfSetting& {
        for (const VdfSetting* s : fh::settings_list(table))
            if (std::string(s->name) == name) return *s;
        throw std::runtime_error(name);
    };
    struct Case {
        const char* name;
        const char* text;
        double value; // -1000: refused
    };
    const Case cases[] = {
        {"add", "-255", -255},  {"add", "255", 255},     {"add", "256", -1000},
        {"add", "1.0", -1000},  {"add", "", -1000},      {"add", " 3", -1000},
        {"add", "0x10", -1000}, {"gain", "0.75", 0.75},  {"gain", "2.5", 2.5},
        {"gain", "0.3", -1000}, {"gain", "2.75", -1000}, {"gain", "nan", -1000},
        {"gain", "1e0", 1},
    };
    for (const Case& c : cases) {
        if (c.value == -1000)
            EXPECT_THROW(fh::parse_setting_value(setting(c.name), c.text), SettingError)
                << c.name << "=" << c.text;
        else
            EXPECT_EQ(fh::parse_setting_value(setting(c.name), c.text), c.value)
                << c.name << "=" << c.text;
    }
    // Steps are stored as the dialog computes them: a whole number of steps times the step.
    PluginModule keenor(testing_support::plugin_path("Keenor.vdf"));
    for (const VdfSetting* s : fh::settings_list(keenor.settings(keenor.filter()))) {
        if (std::string(s->name) == "correction") {
            EXPECT_EQ(fh::parse_setting_value(*s, "2.37"), 237 * 0.01);
        }
    }
}

TEST(NamedSettings, ABadNameNamesTheValidOnes) {
    PluginModule module(testing_support::plugin_path("HostFixture.vdf"));
    FilterInstance instance(module);
    try {
        fh::apply_named_setting(instance, module.settings(module.filter()), "nope=1", "F.vdf");
        FAIL() << "no error";
    } catch (const SettingError& e) {
        EXPECT_STREQ(
            e.what(),
            "F.vdf has no setting \"nope\"; its settings: add, widen, refuse, gain, fail_at");
    }
    EXPECT_EQ(module.settings(module.filter("host fixture two"))->count, 0);
}

} // namespace
