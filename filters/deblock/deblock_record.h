// The instance record of the deblocking filter, shared by the callbacks and the settings dialog.
// Its layout is fixed: the fields, their order and their types are what the host and tools see.
#pragma once

#include "vdf.h"

#include <cstdint>

struct DeblockRecord {
    IFilterPreview* preview; // the host's preview during a configProc call
    std::int32_t* y_plane;   // working planes, W x H samples each; null outside a run
    std::int32_t* u_plane;
    std::int32_t* v_plane;
    std::int32_t* reference_y; // copies of the working planes that strengths are measured on
    std::int32_t* reference_u;
    std::int32_t* reference_v;
    std::int32_t run_counter;    // frames processed since startProc
    std::int32_t adaptive_level; // row of the luma decision table; 20 after startProc
    // A sample frame collects its strengths in 64 bits while it runs (an 8K frame can pass
    // 2^31); these two are 0 between frames.
    std::int32_t sample_count;
    std::int32_t sample_sum;
    std::uint8_t u_deblock;     // 0 or 1
    std::uint8_t v_deblock;     // 0 or 1
    std::uint8_t diagonal;      // 0 or 1
    std::uint8_t defaults_flag; // set once the settings are the user's (dialog or script)
    std::uint8_t sample_flag;   // set while a sample frame is processed
};

inline constexpr char kDeblockName[] = "Tovra DeBlocking 1.2 Research Version";
inline constexpr int kDeblockInitialLevel = 20;
inline constexpr int kDeblockSampleInterval = 50;

// The dialog's first opening: options that are not yet the user's become U and V on, corners
// off, and from then on they are the user's.
inline void deblock_take_defaults(DeblockRecord* record) {
    if (record->defaults_flag) return;
    record->defaults_flag = 1;
    record->u_deblock = 1;
    record->v_deblock = 1;
    record->diagonal = 0;
}

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int deblock_config_dialog(FilterActivation* fa, HWND parent);
#endif
