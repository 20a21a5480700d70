/*
 * Checks that an instance set through its dialog matches a new instance given the same values by
 * name. First each declared setting's bytes are compared between the two records. Then both
 * instances turn the same three seeded frames into output, and the whole outputs are compared.
 * Each instance runs its frames on a fresh thread of its own.
 */
#include "named_settings_check.h"

#include "named_settings.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace testing_support {
namespace {

// This is the width in bytes that each field type occupies in the record, and it limits the memcmp
// below. Any type not listed is taken as 4 bytes.
int field_size(const VdfSetting& s) {
    switch (s.field_type) {
    case kVdfFieldU8:
        return 1;
    case kVdfFieldI16:
        return 2;
    case kVdfFieldF64:
        return 8;
    default:
        return 4;
    }
}

// Three frames of 37 × 23 with 8 bytes of row padding through the instance.
std::vector<std::uint8_t> frames_through(fh::FilterInstance& instance) {
    std::vector<std::uint8_t> out;
    // A start failure yields an empty vector, which the caller reports as "the filter did not
    // start".
    if (instance.start(37, 23, 8) != 0) return out;
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        // The seed depends only on the frame number, so both instances get the same three frames,
        // each frame different.
        const auto pixels = random_bytes(37 * 23 * 4, 100 + frame);
        instance.load_source(pixels.data());
        EXPECT_EQ(instance.run(), 0);
        const auto result = instance.read_destination();
        out.insert(out.end(), result.begin(), result.end());
    }
    instance.end();
    return out;
}

// The same on a thread of its own: a filter's random numbers may follow its thread, and a new
// thread starts them alike for both instances.
std::vector<std::uint8_t> output_of(fh::FilterInstance& instance) {
    std::vector<std::uint8_t> out;
    // The thread is joined at once, so `out` is still alive while the lambda writes it and the two
    // instances never run at the same time.
    std::thread([&] { out = frames_through(instance); }).join();
    return out;
}

} // namespace

void expect_same_as_named_settings(const fh::PluginModule& module, fh::FilterInstance& dialog,
                                   const std::vector<std::string>& sets) {
    const fh::RegisteredFilter& filter = module.filter(dialog.definition().name);
    const VdfSettings* table = module.settings(filter);
    // ASSERT_NE returns from this function, so a filter without declarations is compared neither
    // setting by setting nor by output.
    ASSERT_NE(table, nullptr);
    fh::FilterInstance named(module, filter.definition->name);
    for (const std::string& set : sets)
        fh::apply_named_setting(named, table, set, module.path());
    for (const VdfSetting* s : fh::settings_list(table)) {
        const auto* a = dialog.record_bytes() + s->field_offset;
        const auto* b = named.record_bytes() + s->field_offset;
        // The comparison is byte for byte over the field's width. The message decodes both values
        // with setting_value so a mismatch reads as numbers.
        EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(field_size(*s))), 0)
            << s->name << ": dialog " << vdf::setting_value(*s, dialog.record_bytes())
            << ", by name " << vdf::setting_value(*s, named.record_bytes());
    }
    const auto from_dialog = output_of(dialog);
    ASSERT_FALSE(from_dialog.empty()) << "the filter did not start";
    // An empty output from the named instance counts as a mismatch here, because the dialog's
    // output has been checked to be non-empty.
    EXPECT_TRUE(from_dialog == output_of(named)) << "the output bytes differ";
}

} // namespace testing_support
