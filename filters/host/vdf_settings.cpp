/*
 * Reads and writes a plug-in's declared settings in its instance record, using the byte offset and
 * field type each VdfSetting gives, and builds the two texts that list every setting in table
 * order. setting_value and store_setting convert between the field's own type and double. Both
 * texts take their numbers from shown_value, so the Config line and the list text give the same
 * numbers.
 */
#include "vdf_settings.h"

#include "plugin_util.h"

#include <cstring>
#include <string>

namespace vdf {
namespace {

// memcpy through a byte offset reads the field without needing the record's type or T's alignment
// at that offset.
template <class T> T field(const void* record, const VdfSetting& s) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + s.field_offset, sizeof value);
    return value;
}

template <class T> void put(void* record, const VdfSetting& s, T value) {
    std::memcpy(static_cast<unsigned char*>(record) + s.field_offset, &value, sizeof value);
}

} // namespace

double setting_value(const VdfSetting& s, const void* record) {
    switch (s.field_type) {
    case kVdfFieldU8:
        return field<std::uint8_t>(record, s);
    case kVdfFieldI16:
        return field<std::int16_t>(record, s);
    case kVdfFieldI32: {
        // A range beyond 2147483647 stores the 32-bit pattern; it reads back as the same value.
        const std::int32_t v = field<std::int32_t>(record, s);
        // Example: with high 4294967295, a stored pattern of -1 reads back as 4294967295.0.
        return s.high > 2147483647.0 ? static_cast<double>(static_cast<std::uint32_t>(v)) : v;
    }
    case kVdfFieldF32:
        return static_cast<double>(field<float>(record, s));
    case kVdfFieldF64:
        return field<double>(record, s);
    }
    // A field type outside the five known ones reads as 0.
    return 0;
}

void store_setting(const VdfSetting& s, void* record, double value) {
    // An apply function replaces the plain store entirely, so it must write the field itself when
    // the value belongs there.
    if (s.apply) {
        s.apply(record, value);
        return;
    }
    switch (s.field_type) {
    case kVdfFieldU8:
        put(record, s, static_cast<std::uint8_t>(value));
        break;
    case kVdfFieldI16:
        put(record, s, static_cast<std::int16_t>(value));
        break;
    case kVdfFieldI32:
        // Going through int64 and uint32 keeps large whole values as their bit pattern: 3000000000
        // is stored as -1294967296 and read back as 3000000000.
        put(record, s,
            static_cast<std::int32_t>(
                static_cast<std::uint32_t>(static_cast<std::int64_t>(value))));
        break;
    case kVdfFieldF32:
        put(record, s, static_cast<float>(value));
        break;
    case kVdfFieldF64:
        put(record, s, value);
        break;
    }
}

namespace {

// The whole number a Config argument or the list text shows for a setting.
int shown_value(const VdfSetting& s, const void* record) {
    const double v = setting_value(s, record);
    // Decimal values are scaled and truncated: 1.25 shows as 125, 0.999 as 99.
    return static_cast<int>(s.value_type == kVdfDecimal ? v * 100.0 : v);
}

} // namespace

bool write_settings_config_line(char* buf, int buflen, const VdfSettings& table,
                                const void* record) {
    std::string line = "Config(";
    for (int i = 0; i < table.count; ++i)
        line += (i ? ", " : "") + std::to_string(shown_value(table.settings[i], record));
    format_text(buf, buflen, "%s)", line.c_str());
    return true;
}

void write_settings_list_text(char* buf, const VdfSettings& table, const void* record) {
    std::string text = " (";
    for (int i = 0; i < table.count; ++i)
        text += (i ? ", " : "") + std::to_string(shown_value(table.settings[i], record));
    format_list_text(buf, "%s)", text.c_str());
}

} // namespace vdf
