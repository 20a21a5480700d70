// The filter host library against a fixture plug-in: registration, script calls, frame layout
// and the buffers paramProc asks for.
#include "filter_instance.h"
#include "host_error.h"
#include "plugin_module.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using fh::FilterInstance;
using fh::HostError;
using fh::PluginModule;
using testing_support::plugin_path;

struct FixtureRecord {
    std::int32_t add, widen, refuse_start;
};

TEST(PluginModule, KeepsEveryFilterTheModuleRegisters) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    ASSERT_EQ(module.filters().size(), 2u);
    EXPECT_EQ(module.version(), 8);
    EXPECT_EQ(module.compat(), 4);
    EXPECT_EQ(module.filters()[0].definition_size, kFilterDefinitionLongSize);
    EXPECT_EQ(module.filters()[1].definition_size, kFilterDefinitionShortSize);
    EXPECT_STREQ(module.filter().definition->name, "host fixture");
    EXPECT_STREQ(module.filter("host fixture two").definition->name, "host fixture two");
    EXPECT_THROW(module.filter("no such filter"), HostError);
    // The host fills in the module, whose handle gives the plug-in its resources.
    ASSERT_NE(module.filter().definition->module, nullptr);
    EXPECT_NE(module.filter().definition->module->hInstModule, nullptr);
}

TEST(PluginModule, RefusesWhatIsNoPlugin) {
    for (const char* file : {"NoExports.vdf", "no-such-file.vdf"})
        EXPECT_THROW(PluginModule(plugin_path(file)), HostError) << file;
}

TEST(FilterInstance, ScriptCallsReachTheFunctionWithTheRightArguments) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    FilterInstance instance(module);
    EXPECT_EQ(instance.list_text(), " (add 1)");
    EXPECT_EQ(instance.script_line(), "Config(1, 0, 0)");
    instance.apply_script("Config(-7, 0, 3)");
    EXPECT_EQ(instance.record<FixtureRecord>()->add, -7);
    EXPECT_EQ(instance.record<FixtureRecord>()->refuse_start, 3);
    EXPECT_EQ(instance.script_line(), "Config(-7, 0, 3)");
    EXPECT_EQ(instance.script_line(8), "Config("); // cut to the buffer it is given
    for (const char* bad : {"Config(1, 2)", "Config(1, 2, 3, 4)", "Other(1, 2, 3)", "Config(1,"})
        EXPECT_THROW(instance.apply_script(bad), HostError) << bad;

    // Hosts that pass integers as 64-bit script values reach the same settings.
    fh::set_script_integer_type(kScriptLong);
    instance.apply_script("Config(9, 0, -4)");
    fh::set_script_integer_type(kScriptInt);
    EXPECT_EQ(instance.script_line(), "Config(9, 0, -4)");

    FilterInstance plain(module, "host fixture two");
    EXPECT_THROW(plain.apply_script("Config(1, 2, 3)"), HostError);
    EXPECT_FALSE(plain.list_text().has_value());
    EXPECT_FALSE(plain.script_line().has_value());
}

// Frames are laid out bottom-up: the top row of the picture is the last row in memory.
TEST(FilterInstance, InPlaceFramesAreBottomUpWithPadding) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    FilterInstance instance(module);
    ASSERT_EQ(instance.start(2, 3, 5), 0);
    EXPECT_FALSE(instance.separate_buffers());
    EXPECT_EQ(instance.src().pitch, 13);
    EXPECT_EQ(instance.src().modulo, 5);
    std::vector<std::uint8_t> frame(2 * 3 * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(10 * (i / 8) + i % 8);
    instance.load_source(frame.data());
    const auto& buffer = instance.source_buffer();
    EXPECT_EQ(buffer[0], 20); // bottom row first in memory
    EXPECT_EQ(buffer[2 * 13], 0);
    ASSERT_EQ(instance.run(), 0);
    auto out = instance.read_destination();
    for (size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(out[i], frame[i] + 1);
}

TEST(FilterInstance, ParamProcGivesSeparateWiderDestination) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    FilterInstance instance(module);
    instance.apply_script("Config(0, 1, 0)");
    ASSERT_EQ(instance.start(3, 2), 0);
    ASSERT_TRUE(instance.separate_buffers());
    EXPECT_EQ(instance.dst().w, 6);
    EXPECT_EQ(instance.dst().h, 2);
    EXPECT_NE(instance.dst().data, instance.src().data);
    auto frame = testing_support::random_bytes(3 * 2 * 4, 3);
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    auto out = instance.read_destination();
    ASSERT_EQ(out.size(), 6u * 2 * 4);
    for (int y = 0; y < 2; ++y) {
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(out[y * 24 + i], frame[y * 12 + i]);
            EXPECT_EQ(out[y * 24 + 12 + i], 255 - frame[y * 12 + i]);
        }
    }
}

TEST(FilterInstance, RefusedStartLeavesNoRunAndSizesAreChecked) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    FilterInstance instance(module);
    instance.apply_script("Config(0, 0, 5)");
    EXPECT_EQ(instance.start(4, 4), 5);
    EXPECT_FALSE(instance.started());
    EXPECT_THROW(instance.run(), HostError);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {70000, 1}, {-1, 2}, {65536, 65536}})
        EXPECT_THROW(instance.start(w, h), HostError) << w << "x" << h;
}

} // namespace

namespace {

// A filter without paramProc gets separate buffers, as the host program takes its missing
// answer; the destination holds an earlier frame, never a copy of the source. The fixture's
// second filter writes into its source, so what it leaves in the destination shows that.
TEST(FilterInstance, WithoutParamProcTheDestinationIsAStaleBufferOfItsOwn) {
    PluginModule module(plugin_path("HostFixture.vdf"));
    FilterInstance instance(module, "host fixture two");
    ASSERT_EQ(instance.start(3, 2, 4), 0);
    ASSERT_TRUE(instance.separate_buffers());
    EXPECT_EQ(instance.dst().pitch, instance.src().pitch);
    const auto first = testing_support::random_bytes(3 * 2 * 4, 21);
    const auto second = testing_support::random_bytes(3 * 2 * 4, 22);
    instance.load_source(first.data());
    EXPECT_NE(instance.read_destination(), first);
    ASSERT_EQ(instance.run(), 0);
    const std::vector<std::uint8_t> black(first.size(), 0);
    EXPECT_NE(instance.read_destination(), black);
    instance.load_source(second.data()); // the buffers change places: the last source is stale
    EXPECT_EQ(instance.read_destination(), black);
    ASSERT_EQ(instance.run(), 0);
    instance.load_source(first.data());
    EXPECT_EQ(instance.read_destination(), black);
    EXPECT_NE(instance.dst().data, instance.src().data);
    EXPECT_EQ(instance.activation().pfsi->lCurrentFrame, 1);

    FilterInstance in_place(module, "host fixture two");
    in_place.set_buffer_mode(fh::BufferMode::in_place);
    ASSERT_EQ(in_place.start(3, 2, 4), 0);
    EXPECT_FALSE(in_place.separate_buffers());
    in_place.load_source(first.data());
    ASSERT_EQ(in_place.run(), 0);
    EXPECT_EQ(in_place.read_destination(), black);
}

} // namespace
