// The instance record of the static-image denoise filter, shared by the callbacks, the settings
// store and the dialog. Its layout is fixed: the four thresholds lie side by side in pixel byte
// order, so one 64-bit load gives the threshold of each byte lane.
#pragma once

#include "vdf.h"

#include <cstddef>
#include <cstdint>

struct QuietraRecord {
    std::int16_t threshold_blue;   // byte 0; default 8
    std::int16_t threshold_green;  // byte 1; default 4
    std::int16_t threshold_red;    // byte 2; default 6
    std::int16_t threshold_fourth; // byte 3 (no colour), MMX mode only; always 100
    IFilterPreview* preview;       // the host's preview, not owned; stored by configProc
    std::int16_t saved_blue;       // the thresholds as they were when the dialog opened
    std::int16_t saved_green;
    std::int16_t saved_red;
};

static_assert(offsetof(QuietraRecord, threshold_green) == 2 &&
                  offsetof(QuietraRecord, threshold_red) == 4 &&
                  offsetof(QuietraRecord, threshold_fourth) == 6,
              "the four thresholds lie side by side in pixel byte order");
static_assert(offsetof(QuietraRecord, preview) == 8, "the preview pointer follows the thresholds");

constexpr std::int16_t kQuietraDefaultRed = 6;
constexpr std::int16_t kQuietraDefaultGreen = 4;
constexpr std::int16_t kQuietraDefaultBlue = 8;

// The per-user settings: the three colour thresholds under one key. Reading fills each
// threshold whose value could be read and leaves the others; writing stores all three. Both
// fail silently. (Windows: the registry; other systems: a small settings file, see README.)
void quietra_load_settings(QuietraRecord& record);
void quietra_save_settings(const QuietraRecord& record);

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int quietra_config_dialog(FilterActivation* fa, HWND parent);
#endif
