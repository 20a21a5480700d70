// The six presets of the sharpening filter: each sets every processing value at once.
#pragma once

namespace keenor {

struct Preset {
    const char* name; // as the preset list shows it
    double correction;
    int offset, step, radius;
    int more_sharpen, tune_areas, independent_usage;
    int strength, pixel_threshold;
};

constexpr int kPresetCount = 6;

inline constexpr Preset kPresets[kPresetCount] = {
    {"Small overall", 1.5, 0, 4, 2, 0, 0, 1, 10, 50000},
    {"Small overall and borders", 1.5, 0, 4, 2, 1, 0, 1, 10, 50000},
    {"Overall", 2.0, 0, 4, 2, 0, 0, 1, 10, 50000},
    {"Borders", 1.0, 0, 4, 2, 1, 0, 1, 8, 50000},
    {"Overall and borders", 2.0, 0, 4, 2, 1, 0, 1, 9, 50000},
    {"Mad", 5.0, 0, 4, 2, 1, 0, 0, 6, 100000},
};

} // namespace keenor
