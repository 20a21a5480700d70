// Settings by name, as `--set NAME=VALUE` gives them: finding a plug-in's declared setting,
// reading the value against its range and storing it into an instance.
#pragma once

#include "vdf_settings.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace fh {

class FilterInstance;

// A name that the filter does not declare or a value outside its setting's range; the message
// is one line that names the valid names or the range.
struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The declared settings as a list (empty for a null table).
std::vector<const VdfSetting*> settings_list(const VdfSettings* table);

// "0 to 31", "0 to 5 in steps of 0.01": the range as info and error lines show it.
std::string range_text(const VdfSetting& setting);
// A value as info shows it: whole numbers without a point, decimals as short as they read back.
std::string value_text(double value);

// The value of `text` for this setting, as the dialog would store it (a decimal of a setting
// with steps becomes the nearest whole number of steps); throws SettingError.
double parse_setting_value(const VdfSetting& setting, const std::string& text);

// Applies "NAME=VALUE" to the instance; throws SettingError. `filter` names the filter in the
// message.
void apply_named_setting(FilterInstance& instance, const VdfSettings* table,
                         const std::string& assignment, const std::string& filter);

} // namespace fh
