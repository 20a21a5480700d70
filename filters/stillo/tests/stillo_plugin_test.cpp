// The dynamic noise reduction plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_mode.h"
#include "restart_runs.h"
#include "plugin_module.h"
#include "stillo_algorithm.h"
#include "stillo_record.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

class StilloPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("Stillo.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;

    // One-pixel-wide frame of the given bytes per pixel (BGRA), top row first.
    static std::vector<std::uint8_t> pixels(std::initializer_list<std::uint8_t> bytes) {
        return bytes;
    }
};
PluginModule* StilloPlugin::module_ = nullptr;

TEST_F(StilloPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "dynamic noise reduction");
    EXPECT_STREQ(d.desc, "Reduces noise in the image without blurring.");
    EXPECT_STREQ(d.maker, "Perrick");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(StilloRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 4);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.initProc && d.runProc && d.stringProc && d.startProc && d.endProc);
    EXPECT_FALSE(d.paramProc || d.script_obj || d.fssProc || d.deinitProc);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
}

TEST_F(StilloPlugin, NewInstanceHasDefaultThreshold) {
    FilterInstance instance(*module_);
    EXPECT_EQ(instance.init_result(), 0);
    const StilloRecord* r = instance.record<StilloRecord>();
    EXPECT_EQ(r->threshold, 16);
    EXPECT_EQ(r->reference, nullptr);
    EXPECT_EQ(r->reference_size, 0);
    EXPECT_EQ(instance.list_text(), " (16)");
    EXPECT_FALSE(instance.script_line().has_value());
    instance.record<StilloRecord>()->threshold = 7;
    EXPECT_EQ(instance.list_text(), " (7)");
}

TEST_F(StilloPlugin, FirstFrameIsFilteredAgainstBlackAndReferenceCarriesOver) {
    FilterInstance instance(*module_);
    ASSERT_EQ(instance.start(1, 1), 0);
    EXPECT_EQ(instance.separate_buffers(), testing_support::separate_buffers_expected());
    EXPECT_EQ(instance.record<StilloRecord>()->reference_size, 4);

    auto frame = pixels({5, 12, 20, 100});
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(instance.read_destination(), pixels({0, 8, 20, 100}));

    frame = pixels({5, 12, 30, 110}); // 20 -> 30 blends, 100 -> 110 blends to 106
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(instance.read_destination(), pixels({0, 8, 26, 106}));

    // Only a new run clears the reference: the same frame then meets black again.
    instance.end();
    EXPECT_EQ(instance.record<StilloRecord>()->reference, nullptr);
    ASSERT_EQ(instance.start(1, 1), 0);
    frame = pixels({5, 12, 20, 100});
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(instance.read_destination(), pixels({0, 8, 20, 100}));
}

TEST_F(StilloPlugin, ThresholdZeroPassesFramesAndLeavesReference) {
    FilterInstance instance(*module_);
    instance.record<StilloRecord>()->threshold = 0;
    ASSERT_EQ(instance.start(3, 2), 0);
    auto frame = testing_support::random_bytes(3 * 2 * 4, 5);
    instance.load_source(frame.data());
    ASSERT_EQ(instance.run(), 0);
    EXPECT_EQ(instance.read_destination(), frame);
    const StilloRecord* r = instance.record<StilloRecord>();
    for (int k = 0; k < r->reference_size; ++k)
        ASSERT_EQ(r->reference[k], 0);
}

TEST_F(StilloPlugin, ThresholdOneAlwaysGivesTheInput) {
    FilterInstance instance(*module_);
    instance.record<StilloRecord>()->threshold = 1;
    ASSERT_EQ(instance.start(5, 4), 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto frame = testing_support::random_bytes(5 * 4 * 4, 10 + i);
        instance.load_source(frame.data());
        ASSERT_EQ(instance.run(), 0);
        EXPECT_EQ(instance.read_destination(), frame);
    }
}

// The whole buffer is one run of bytes: row padding and the fourth bytes follow the same rule,
// for every size from 1x1 up and any padding.
TEST_F(StilloPlugin, WholeBufferFollowsTheRuleWithPadding) {
    for (int w : {1, 2, 3, 7, 17}) {
        for (int h : {1, 2, 5}) {
            for (int pad : {0, 1, 3, 12}) {
                FilterInstance instance(*module_);
                instance.record<StilloRecord>()->threshold = 16 - (w + h + pad) % 9;
                const int threshold = instance.record<StilloRecord>()->threshold;
                ASSERT_EQ(instance.start(w, h, pad), 0);
                auto& buffer = instance.source_buffer();
                ASSERT_EQ(buffer.size(), static_cast<size_t>((4 * w + pad) * h));
                std::vector<std::uint8_t> reference(buffer.size(), 0);
                for (std::uint32_t f = 0; f < 3; ++f) {
                    auto input = testing_support::random_bytes(buffer.size(), f * 31 + w);
                    std::memcpy(buffer.data(), input.data(), input.size());
                    std::vector<std::uint8_t> expected(input.size());
                    stillo::filter_bytes_plain(expected.data(), reference.data(), input.data(),
                                               input.size(), threshold);
                    ASSERT_EQ(instance.run(), 0);
                    // The whole run of bytes is written, so a separate destination's padding too.
                    ASSERT_EQ(instance.destination_buffer(), expected)
                        << w << "x" << h << " pad " << pad << " frame " << f;
                }
            }
        }
    }
}

TEST_F(StilloPlugin, RefusedAllocationIsReportedByStart) {
    FilterInstance instance(*module_);
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", "1000");
    int result = instance.start(64, 64); // needs 16384 bytes of reference
    testing_support::set_environment("TOOLKIT_ALLOC_LIMIT", nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(instance.started());
    EXPECT_EQ(instance.record<StilloRecord>()->reference, nullptr);
    EXPECT_EQ(instance.start(64, 64), 0); // and a later run starts normally
}

// A host that seeks ends and starts the run before each frame that is not the next one: each
// restarted run must give exactly what a new run gives, the reference black again and never read
// from what the run before left, however the first frames reach it.
TEST_F(StilloPlugin, RestartedRunsGiveFreshRunsBytes) {
    struct Case {
        int w, h, pad, threshold;
    };
    for (const Case c : {Case{1, 1, 0, 16}, Case{13, 7, 3, 9}, Case{64, 33, 0, 31},
                         Case{101, 9, 5, 1}, Case{8, 8, 4, 0}}) {
        testing_support::expect_restarts_give_fresh_runs(
            *module_, c.w, c.h, c.pad, 3, 3, 1,
            [&](FilterInstance& i) { i.record<StilloRecord>()->threshold = c.threshold; });
    }
}

} // namespace
