// Named settings: each plug-in declares, once, every setting its dialogs and its script call can
// make (name, range, default, one-line meaning, the instance field it sets). Our filter host
// reaches the declarations through one extra export, VdfToolkitSettings, which other hosts never
// look up. The layout is plain C with fixed-width members and a version, so a host can read the
// table of a plug-in from any build of ours.
#pragma once

#include "vdf.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#define VDF_SETTINGS_EXPORT "VdfToolkitSettings"

extern "C" {

// Version 1 of the layout below. A host reads a table only when `version` is one it knows and
// `setting_size` is at least the size of its own VdfSetting.
enum { kVdfSettingsVersion = 1 };

// How a value is written by the user: a whole number, or a decimal number.
enum VdfValueType : std::int32_t { kVdfWhole = 1, kVdfDecimal = 2 };

// The type of the instance field a setting writes.
enum VdfFieldType : std::int32_t {
    kVdfFieldU8 = 1,
    kVdfFieldI16 = 2,
    kVdfFieldI32 = 3, // whole values above 2147483647 are stored as their 32-bit pattern
    kVdfFieldF32 = 4,
    kVdfFieldF64 = 5,
};

// Writes a checked value into the record when storing it into the field alone is not what the
// dialog does (a preset that sets several fields, a flag that marks the settings as chosen).
typedef void(VDF_CDECL* VdfSettingApply)(void* record, double value);

typedef struct VdfSetting {
    const char* name;    // short, lower case, as typed after --set
    const char* meaning; // one line
    std::int32_t value_type;
    std::int32_t field_type;
    std::int32_t field_offset; // in the instance record
    std::int32_t reserved;
    double low, high; // the range, both ends allowed
    double step;      // a value is a whole multiple of this (0: any value in the range)
    double default_value;
    VdfSettingApply apply; // null: the value is stored into the field
} VdfSetting;

typedef struct VdfSettings {
    std::int32_t version;      // kVdfSettingsVersion
    std::int32_t setting_size; // sizeof(VdfSetting) as the plug-in was built
    std::int32_t count;
    std::int32_t reserved;
    const char* filter_name; // the definition's name the settings belong to
    const VdfSetting* settings;
} VdfSettings;

// The export: the table of the plug-in's filter number `index` (in registration order), null
// past the last.
typedef const VdfSettings*(VDF_CDECL* VdfSettingsProc)(std::int32_t index);

} // extern "C"

namespace vdf {

// The value a setting's field holds in `record`.
double setting_value(const VdfSetting& setting, const void* record);
// Stores a value (already checked against the range) the way the declaration says.
void store_setting(const VdfSetting& setting, void* record, double value);

// The texts of filters whose script call and list text give the settings in their declared
// order. The Config line: whole values as they are, decimal values times 100, truncated.
bool write_settings_config_line(char* buf, int buflen, const VdfSettings& table,
                                const void* record);
// The list text " (a, b, ...)" of the whole values.
void write_settings_list_text(char* buf, const VdfSettings& table, const void* record);

} // namespace vdf

// Declares the export for one filter's table: VDF_DEFINE_SETTINGS(stillo_settings_table).
#define VDF_DEFINE_SETTINGS(table)                                                                 \
    extern "C" VDF_EXPORT const VdfSettings* VDF_CDECL VdfToolkitSettings(std::int32_t index) {    \
        return index == 0 ? &(table) : nullptr;                                                    \
    }

// Declaration helpers, for tables written as
//   VDF_WHOLE("threshold", StilloRecord, threshold, 0, 31, 16, "how much a byte may change ...")
namespace vdf {

template <class T> constexpr std::int32_t field_type_of() {
    if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == 4 ? kVdfFieldF32 : kVdfFieldF64;
    else if constexpr (sizeof(T) == 1)
        return kVdfFieldU8;
    else if constexpr (sizeof(T) == 2)
        return kVdfFieldI16;
    else
        return kVdfFieldI32;
}

constexpr VdfSetting declare(const char* name, std::int32_t value_type, std::int32_t field_type,
                             std::size_t offset, double low, double high, double default_value,
                             const char* meaning, VdfSettingApply apply = nullptr,
                             double step = 0) {
    return {name, meaning, value_type,    field_type, static_cast<std::int32_t>(offset), 0, low,
            high, step,    default_value, apply};
}

template <std::size_t N>
constexpr VdfSettings settings_table(const char* filter_name, const VdfSetting (&settings)[N]) {
    return {kVdfSettingsVersion,
            static_cast<std::int32_t>(sizeof(VdfSetting)),
            static_cast<std::int32_t>(N),
            0,
            filter_name,
            settings};
}

} // namespace vdf

// A setting of the record's field `field`: whole numbers, or decimal numbers.
#define VDF_WHOLE(name, Record, field, ...)                                                        \
    vdf::declare(name, kVdfWhole, vdf::field_type_of<decltype(Record::field)>(),                   \
                 offsetof(Record, field), __VA_ARGS__)
#define VDF_DECIMAL(name, Record, field, ...)                                                      \
    vdf::declare(name, kVdfDecimal, vdf::field_type_of<decltype(Record::field)>(),                 \
                 offsetof(Record, field), __VA_ARGS__)
