// The static-image denoise plug-in through our filter host, as the host program drives it.
#include "filter_instance.h"
#include "host_mode.h"
#include "plugin_module.h"
#include "quietra_algorithm.h"
#include "quietra_record.h"
#include "settings_sandbox.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using fh::FilterInstance;
using fh::PluginModule;

class QuietraPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = new PluginModule(testing_support::plugin_path("Quietra.vdf"));
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    static PluginModule* module_;
    SettingsSandbox settings_; // every test starts without stored settings
};
PluginModule* QuietraPlugin::module_ = nullptr;

TEST_F(QuietraPlugin, RegistersItsDefinition) {
    ASSERT_EQ(module_->filters().size(), 1u);
    const fh::RegisteredFilter& f = module_->filters()[0];
    const FilterDefinition& d = *f.definition;
    EXPECT_STREQ(d.name, "Vevad UdEvovo 1.2");
    const std::string desc = d.desc;
    const size_t first = desc.find('\n'), last = desc.rfind('\n');
    ASSERT_NE(first, last) << "three lines";
    EXPECT_EQ(desc.substr(0, first), "Reduces noise in the static image. Version 1.2.");
    EXPECT_NE(desc.substr(first, last - first).find("support@example.org"), std::string::npos);
    EXPECT_EQ(desc.substr(last + 1), "[MMX optimized]");
    EXPECT_STREQ(d.maker, "Belmar");
    EXPECT_EQ(d.inst_data_size, static_cast<int>(sizeof(QuietraRecord)));
    EXPECT_EQ(f.definition_size, kFilterDefinitionShortSize);
    EXPECT_EQ(module_->version(), 4);
    EXPECT_EQ(module_->compat(), 4);
    EXPECT_TRUE(d.initProc && d.runProc && d.stringProc);
    EXPECT_FALSE(d.startProc || d.endProc || d.paramProc || d.script_obj || d.fssProc ||
                 d.deinitProc);
#ifdef _WIN32
    EXPECT_TRUE(d.configProc);
#endif
}

TEST_F(QuietraPlugin, NewInstanceWithoutStoredSettingsHasTheDefaults) {
    FilterInstance instance(*module_);
    EXPECT_EQ(instance.init_result(), 0);
    const QuietraRecord* r = instance.record<QuietraRecord>();
    EXPECT_EQ(r->threshold_blue, 8);
    EXPECT_EQ(r->threshold_green, 4);
    EXPECT_EQ(r->threshold_red, 6);
    EXPECT_EQ(r->threshold_fourth, 100);
    EXPECT_EQ(instance.list_text(), " (6, 4, 8)");
    EXPECT_FALSE(instance.script_line().has_value());
    EXPECT_FALSE(settings_.key_exists()) << "reading creates nothing";
}

// Stored values are taken as they are, without a range test: the low 16 bits of each 32-bit
// value that reads; a value that is missing or cannot be read keeps its default.
TEST_F(QuietraPlugin, StoredThresholdsAreTakenWithoutRangeTest) {
    struct Case {
        std::int64_t red, green, blue; // -1000000: not stored
        const char* list_text;
    };
    constexpr std::int64_t kNone = -1000000;
    const Case cases[] = {
        {12, 0, 63, " (12, 0, 63)"},
        {kNone, 9, kNone, " (6, 9, 8)"},
        {70000, -3, 65535, " (4464, -3, -1)"},
        {0x7FFFFFFF, static_cast<std::int64_t>(0x80000000u), 32768, " (-1, 0, -32768)"},
    };
    for (const Case& c : cases) {
        SettingsSandbox store;
        if (c.red != kNone) store.put("Red", static_cast<std::uint32_t>(c.red));
        if (c.green != kNone) store.put("Green", static_cast<std::uint32_t>(c.green));
        if (c.blue != kNone) store.put("Blue", static_cast<std::uint32_t>(c.blue));
        FilterInstance instance(*module_);
        EXPECT_EQ(instance.list_text(), c.list_text);
        EXPECT_EQ(instance.record<QuietraRecord>()->threshold_fourth, 100);
    }
}

// Values of the wrong kind: what reads as four bytes or fewer counts, anything else is skipped.
TEST_F(QuietraPlugin, UnreadableStoredValuesKeepTheDefaults) {
#ifdef _WIN32
    settings_.put_raw("Red", REG_BINARY, std::string("\x21\x00", 2));            // 2 bytes: 33
    settings_.put_raw("Green", REG_QWORD, std::string("\x05\0\0\0\0\0\0\0", 8)); // too long
    settings_.put_raw("Blue", REG_SZ, std::string("7\0\0\0", 4)); // L"7": bytes 55, 0
    EXPECT_EQ(FilterInstance(*module_).list_text(), " (33, 4, 55)");
#else
    settings_.put_raw("# comment");
    settings_.put_raw("Red = 33 ");
    settings_.put_raw("Red=40"); // the first line with a name counts
    settings_.put_raw("GREEN=eleven");
    settings_.put_raw("blue=4294967295");
    EXPECT_EQ(FilterInstance(*module_).list_text(), " (33, 4, -1)");
    SettingsSandbox other;
    other.put_raw("Red=4294967296"); // more than 32 bits
    other.put_raw("Green=");
    other.put_raw("Blue=-2147483648");
    EXPECT_EQ(FilterInstance(*module_).list_text(), " (6, 4, 0)");
#endif
}

// Frames of every small size with row padding, in both passes: the host's MMX answer picks
// the pass for each frame, the filter runs in place and the padding is never touched.
TEST_F(QuietraPlugin, HostPicksThePassPerFrame) {
    std::uint32_t seed = 3;
    for (int w = 1; w <= 9; ++w) {
        for (int h = 1; h <= 9; ++h) {
            for (int pad : {0, 4, 7}) {
                FilterInstance instance(*module_);
                QuietraRecord* r = instance.record<QuietraRecord>();
                r->threshold_red = static_cast<std::int16_t>(w * 5);
                r->threshold_green = static_cast<std::int16_t>(h * 7);
                r->threshold_blue = static_cast<std::int16_t>(pad * 9);
                const quietra::LaneThresholds t{
                    {r->threshold_blue, r->threshold_green, r->threshold_red, 100}};
                ASSERT_EQ(instance.start(w, h, pad), 0);
                EXPECT_EQ(instance.separate_buffers(),
                          testing_support::separate_buffers_expected());
                const std::ptrdiff_t pitch = 4 * w + pad;
                for (bool mmx : {true, false, true}) {
                    instance.set_mmx_enabled(mmx);
                    auto& buffer = instance.source_buffer();
                    auto input = testing_support::random_bytes(buffer.size(), seed++);
                    for (size_t i = 0; i < input.size(); i += 2)
                        input[i] = static_cast<std::uint8_t>(input[i] / 4 + 100);
                    std::memcpy(buffer.data(), input.data(), input.size());
                    auto expected = input;
                    if (mmx)
                        quietra::denoise_mmx_mode_plain(expected.data(), input.data(), pitch, w, h,
                                                        t);
                    else
                        quietra::denoise_byte_mode_plain(expected.data(), input.data(), pitch, w, h,
                                                         t);
                    ASSERT_EQ(instance.run(), 0);
                    const auto result = testing_support::frame_result(instance);
                    ASSERT_EQ(result, expected)
                        << w << "x" << h << " pad " << pad << " mmx " << mmx;
                    if (h == 1) {
                        ASSERT_EQ(result, input) << "a frame of height 1 is unchanged";
                    }
                }
            }
        }
    }
}

TEST_F(QuietraPlugin, TheTwoPassesDifferAsDocumented) {
    // 3 pixels by 3 rows, top row first: red |d| = 6 at threshold 6 between the bottom rows,
    // the fourth bytes differ by 120.
    const std::uint8_t rows[3][4] = {{0, 0, 0, 0}, {50, 50, 106, 130}, {50, 50, 100, 10}};
    std::vector<std::uint8_t> pixels(36);
    for (int i = 0; i < 36; ++i)
        pixels[i] = rows[i / 12][i % 4];
    for (bool mmx : {true, false}) {
        FilterInstance instance(*module_);
        instance.set_mmx_enabled(mmx);
        ASSERT_EQ(instance.start(3, 3), 0);
        instance.load_source(pixels.data());
        ASSERT_EQ(instance.run(), 0);
        auto out = instance.read_destination();
        const int bottom = 2 * 12;
        for (int x = 0; x < 3; ++x) {
            const bool blended =
                !mmx && x < 2; // byte mode blends |d| = T except in the last column
            EXPECT_EQ(out[bottom + 4 * x + 2], blended ? 103 : 100) << "mmx " << mmx << " x " << x;
            EXPECT_EQ(out[bottom + 4 * x + 3], mmx ? 70 : 10) << "fourth byte, mmx " << mmx;
            // The second row from the top meets the all-zero top row: only MMX mode blends it.
            EXPECT_EQ(out[12 + 4 * x + 2], mmx ? 53 : 106);
        }
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 12),
                  std::vector<std::uint8_t>(12, 0))
            << "the top row is never changed";
    }
}

} // namespace
