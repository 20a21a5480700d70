// The border smear plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_mode.h"
#include "fringel_algorithm.h"
#include "fringel_record.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

class FringelPlugin : public ::testing::Test {
  protected:
    // The plug-in is loaded once for the whole suite and shared by every test; TearDownTestSuite
    // frees it after the last test.
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("Fringel.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    // Raw and static so the static hooks can reach it; it is null outside the suite.
    static PluginModule* module_;
};
PluginModule* FringelPlugin::module_ = nullptr;

TEST_F(FringelPlugin, RegistersItsDefinitionAndScriptFunction) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Border Smear 1.0 beta");
    EXPECT_STREQ(d.desc, "Smears top and bottom of clip");
    EXPECT_STREQ(d.maker, "Hollin");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(FringelRecord)));
    // The plug-in registers the short form of the definition.
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 6);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.initProc && d.runProc && d.stringProc && d.startProc && d.endProc && d.fssProc);
    EXPECT_FALSE(d.paramProc || d.deinitProc);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
    ASSERT_TRUE(d.script_obj && d.script_obj->func_list);
    const ScriptFunctionDef* fn = d.script_obj->func_list;
    EXPECT_STREQ(fn[0].name, "Config");
    // Seven 'i' entries, one for each Config value.
    EXPECT_STREQ(fn[0].arg_list, "0iiiiiii");
    // The list ends with an entry whose pointer and name are both null.
    EXPECT_TRUE(fn[1].func_ptr == nullptr && fn[1].name == nullptr);
}

TEST_F(FringelPlugin, NewInstanceIsAllZeroAndPassesFrames) {
    FilterInstance instance(*module_);
    EXPECT_EQ(instance.init_result(), 0);
    EXPECT_EQ(instance.list_text(), "(Top: 0,0,0. Bot: 0,0,0)");
    EXPECT_EQ(instance.script_line(), "Config(0, 0, 0, 0, 0, 0, 0)");
    // With all values zero, a 7x5 frame comes back unchanged.
    ASSERT_EQ(instance.start(7, 5, 3), 0);
    EXPECT_EQ(instance.separate_buffers(), testing_support::separate_buffers_expected());
    auto frame = testing_support::random_bytes(7 * 5 * 4, 4);
    instance.load_source(frame.data());
    const auto buffer = instance.source_buffer();
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(testing_support::frame_result(instance), buffer);
}

// The script call's order differs from the record's; the texts follow the script's order.
TEST_F(FringelPlugin, ConfigTakesSevenValuesAsTheyCome) {
    struct Case {
        std::string call;
        std::string list_text;
    };
    const std::vector<Case> cases = {
        {"Config(1, 2, 3, 4, 5, 6, 7)", "(Top: 1,2,3. Bot: 4,5,6)"},
        {"Config(10, 4, 20, 10, 4, 20, 5)", "(Top: 10,4,20. Bot: 10,4,20)"},
        {"Config(-1, -2, 300, 256, -100, 1000, -7)", "(Top: -1,-2,300. Bot: 256,-100,1000)"},
        // 83 characters: the host's list holds 80 bytes, so the text is cut there.
        {"Config(-2147483648, -2147483648, -2147483648, -2147483648, -2147483648, -2147483648, "
         "2147483647)",
         std::string(
             "(Top: -2147483648,-2147483648,-2147483648. Bot: -2147483648,-2147483648,-2147483648)")
             .substr(0, 79)},
    };
    for (const Case& c : cases) {
        FilterInstance instance(*module_);
        instance.apply_script(c.call);
        EXPECT_EQ(instance.script_line(), c.call);
        EXPECT_EQ(instance.list_text(), c.list_text);
    }
    // Shows the record field each script position fills.
    FilterInstance instance(*module_);
    instance.apply_script("Config(1, 2, 3, 4, 5, 6, 7)");
    const FringelRecord* r = instance.record<FringelRecord>();
    EXPECT_EQ(r->top_smear, 1);
    EXPECT_EQ(r->top_black, 2);
    EXPECT_EQ(r->top_fade, 3);
    EXPECT_EQ(r->bottom_smear, 4);
    EXPECT_EQ(r->bottom_black, 5);
    EXPECT_EQ(r->bottom_fade, 6);
    EXPECT_EQ(r->stretch, 7);
    // A short buffer gets as much of the line as fits, and nothing beyond it.
    EXPECT_EQ(instance.script_line(12), "Config(1, 2");
    EXPECT_EQ(instance.script_line(1), "");
}

// Through the host, in place, with padded rows: the reference's bytes for any size and any
// values a script can set, padding untouched.
TEST_F(FringelPlugin, RunsInPlaceLikeTheReference) {
    // These include the 32-bit extremes and negative values that the spinners could never set.
    const std::vector<std::string> calls = {
        "Config(10, 4, 20, 10, 4, 20, 5)",
        "Config(5, 1, 6, 4, 2, 6, 3)",
        "Config(255, 255, 255, 255, 255, 255, 255)",
        "Config(2147483647, -2147483648, 2147483647, -7, -3, 9, 2147483647)",
        "Config(-2147483648, 2147483647, -2147483648, 2147483647, -2147483648, 2147483647, "
        "-2147483648)",
        "Config(3, -5, -1, 2, 0, 4, -2147483648)",
    };
    // The sizes include single rows and single columns.
    const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 9}, {9, 1},  {2, 3},
                                                    {5, 8}, {9, 9}, {1, 37}, {33, 24}};
    // The seed changes for every case, so no two cases start from the same bytes.
    std::uint32_t seed = 100;
    for (const std::string& call : calls) {
        for (auto [w, h] : sizes) {
            for (int pad : {0, 5, 12}) {
                FilterInstance instance(*module_);
                instance.apply_script(call);
                ASSERT_EQ(instance.start(w, h, pad), 0);
                // A reference to the host's own buffer, so the random bytes fill the padding as
                // well as the pixels.
                auto& buffer = instance.source_buffer();
                auto before = testing_support::random_bytes(buffer.size(), ++seed);
                std::copy(before.begin(), before.end(), buffer.begin()); // the host's own buffer
                // A copy of the input, so any byte the reference does not write, padding included,
                // is expected to stay as it was.
                auto expected = before;
                // Four bytes per pixel plus padding; for example, 33 pixels with pad 12 give 144
                // bytes a row.
                const std::ptrdiff_t pitch = 4 * w + pad;
                fringel::border_step_plain(fringel::Frame{before.data(), w, h, pitch},
                                           fringel::Frame{expected.data(), w, h, pitch},
                                           fringel_settings(*instance.record<FringelRecord>()));
                ASSERT_EQ(instance.run(), 0);
                ASSERT_EQ(testing_support::frame_result(instance), expected)
                    << call << " " << w << "x" << h << " pad " << pad;
            }
        }
    }
}

TEST_F(FringelPlugin, RefusedMemoryIsReportedAndLeavesTheFrame) {
    FilterInstance instance(*module_);
    instance.apply_script("Config(10, 4, 20, 10, 4, 20, 5)");
    // Only the step in place keeps rows aside; with separate buffers it needs no memory.
    instance.set_buffer_mode(fh::BufferMode::in_place);
    ASSERT_EQ(instance.start(64, 48), 0);
    auto frame = testing_support::random_bytes(64 * 48 * 4, 8);
    instance.load_source(frame.data());
    // A 100-byte limit is below the 64 × 4 = 256 bytes one kept row needs.
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "100");
    const int refused = instance.run(); // the kept rows need 256 bytes each
    // Cleared at once, so the second run below has no limit.
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(refused, 1);
    // A refused run leaves the loaded frame untouched.
    EXPECT_EQ(instance.read_destination(), frame);
    EXPECT_EQ(instance.run(), 0);
    // Without the limit the same frame is processed and changes.
    EXPECT_NE(instance.read_destination(), frame);
}

// The build puts the help file where the Help button looks for it: plugins\ beside the host.
TEST(FringelHelpFile, IsInstalledBesideTheHost) {
    std::ifstream file(testing_support::executable_dir() + "/plugins/Fringel.txt",
                       std::ios::binary);
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    // The help text describes the Config call.
    EXPECT_NE(text.str().find("Config(top smear, top black, top fade"), std::string::npos);
#ifdef _WIN32
    EXPECT_NE(text.str().find("\r\n"), std::string::npos); // line ends the text editor shows
#endif
}

} // namespace
