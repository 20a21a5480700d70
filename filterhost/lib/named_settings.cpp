/*
 * Reads a plug-in's declared setting table and applies NAME=VALUE text to an instance.
 * parse_setting_value checks the text against a setting's type, step and range. value_text and
 * range_text format numbers for messages. apply_named_setting finds the setting by name and stores
 * the parsed value into the instance record, and every rejection throws a one-line SettingError.
 */
#include "named_settings.h"

#include "filter_instance.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fh {

std::vector<const VdfSetting*> settings_list(const VdfSettings* table) {
    std::vector<const VdfSetting*> list;
    for (std::int32_t i = 0; table && i < table->count; ++i)
        list.push_back(&table->settings[i]);
    return list;
}

std::string value_text(double value) {
    char text[64];
    // Whole values below 1e15 print with no point, e.g. 31 as "31"; other values use the fewest
    // significant digits that read back to the same double, e.g. 0.1 as "0.1".
    if (value == std::nearbyint(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::string range_text(const VdfSetting& s) {
    std::string text = value_text(s.low) + " to " + value_text(s.high);
    if (s.step > 0) text += " in steps of " + value_text(s.step);
    return text;
}

double parse_setting_value(const VdfSetting& s, const std::string& text) {
    const bool whole = s.value_type == kVdfWhole;
    char* end = nullptr;
    errno = 0;
    // A whole setting is read as a base-10 integer, so for "1.5" end stops at '.' and the check
    // below fails.
    double value = whole ? static_cast<double>(std::strtoll(text.c_str(), &end, 10))
                         : std::strtod(text.c_str(), &end);
    // Rejects empty text, trailing characters, overflow reported through errno, infinities, NaN
    // and any whitespace, since strtod and strtoll would skip leading spaces.
    bool ok = !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value) &&
              text.find_first_of(" \t\n") == std::string::npos;
    if (ok && s.step > 0) {
        // The dialog's sliders give whole steps: the value must be one (up to rounding of the
        // decimal text), and is stored as that number of steps times the step.
        const double steps = std::nearbyint(value / s.step);
        // E.g. step 0.01 and text "0.3": steps is 30, the text passes and is stored as 30 * 0.01;
        // "0.305" is 0.005 away from a step and fails.
        ok = std::fabs(value - steps * s.step) <= s.step * 1e-6;
        value = steps * s.step;
    }
    // The range check follows the step rounding, so it applies to the value that will be stored.
    if (!ok || value < s.low || value > s.high)
        throw SettingError(std::string(s.name) + " takes " +
                           (whole ? "a whole number" : "a number") + " from " + range_text(s) +
                           ", not \"" + text + "\"");
    return value;
}

void apply_named_setting(FilterInstance& instance, const VdfSettings* table,
                         const std::string& assignment, const std::string& filter) {
    const auto list = settings_list(table);
    std::string names;
    for (const VdfSetting* s : list)
        names += (names.empty() ? "" : ", ") + std::string(s->name);
    // Only the first '=' splits, so everything after it is the value text.
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        throw SettingError("--set takes NAME=VALUE, not \"" + assignment + "\"");
    const std::string name = assignment.substr(0, equals);
    for (const VdfSetting* s : list) {
        if (name != s->name) continue;
        // The first setting whose name matches exactly takes the value; a parse error throws
        // before anything is stored.
        vdf::store_setting(*s, instance.record_bytes(),
                           parse_setting_value(*s, assignment.substr(equals + 1)));
        return;
    }
    if (list.empty()) throw SettingError(filter + " has no named settings");
    throw SettingError(filter + " has no setting \"" + name + "\"; its settings: " + names);
}

} // namespace fh
