// The instance record of the border smear filter, shared by the callbacks and the settings
// dialog. Its layout is fixed: the host and scripts rely on it.
#pragma once

#include "fringel_algorithm.h"
#include "vdf.h"

#include <cstdint>

struct FringelRecord {
    IFilterPreview* preview;   // the host's preview, not owned; stored for the dialog
    std::int32_t top_smear;    // first row from the top that is not smeared
    std::int32_t bottom_smear; // the same from the bottom
    std::int32_t top_black;    // black rows at the top
    std::int32_t bottom_black; // black rows at the bottom
    std::int32_t top_fade;     // first row from the top that is not faded
    std::int32_t bottom_fade;  // the same from the bottom
    std::int32_t stretch;      // global stretch factor, both edges
};

inline fringel::Settings fringel_settings(const FringelRecord& r) {
    return {r.top_smear, r.bottom_smear, r.top_black, r.bottom_black,
            r.top_fade,  r.bottom_fade,  r.stretch};
}

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel (the settings are then restored).
int fringel_config_dialog(FilterActivation* fa, HWND parent);
#endif
