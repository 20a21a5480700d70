#include "dialog_settings.h"

#include "named_settings.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

// A value of the setting's range: a whole number of steps from its low end, or for decimals
// without steps any fraction of the range (as a number typed into a dialog box).
double any_value(const VdfSetting& s, Input& in) {
    if (s.value_type == kVdfDecimal && s.step <= 0)
        return s.low + (s.high - s.low) * (in.u32() / 4294967295.0);
    const double step = s.step > 0 ? s.step : 1;
    const auto steps = static_cast<std::uint64_t>((s.high - s.low) / step + 0.5);
    return s.low + static_cast<double>(in.u32() % (steps + 1)) * step;
}

} // namespace

void set_dialog_settings(const fh::PluginModule& module, const fh::RegisteredFilter& filter,
                         fh::FilterInstance& instance, Input& in) {
    // Quietra's thresholds also come from a stored settings file that is read without a range
    // test: there they can be any 16-bit value.
    const bool any_16_bits =
        std::filesystem::path(module.path()).filename().string() == "Quietra.vdf";
    for (const VdfSetting* s : fh::settings_list(module.settings(filter))) {
        if (!(in.byte() & 1)) continue;
        if (any_16_bits && s->field_type == kVdfFieldI16) {
            const auto value = static_cast<std::int16_t>(in.u32());
            std::memcpy(instance.record_bytes() + s->field_offset, &value, sizeof value);
        } else {
            vdf::store_setting(*s, instance.record_bytes(), any_value(*s, in));
        }
    }
}
