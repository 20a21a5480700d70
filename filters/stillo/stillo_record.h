// The instance record of the dynamic noise reduction filter, shared by the callbacks and the
// settings dialog. Its layout is fixed: tools outside the plug-in read it.
#pragma once

#include "vdf.h"

#include <cstdint>

struct StilloRecord {
    // Last output, owned; allocated by startProc, null outside a run. Black at a run's start, but
    // made so only as the first frames reach it (see stillo_plugin.cpp).
    std::uint8_t* reference;
    std::int32_t reference_size; // source pitch × height at start
    std::int32_t threshold;      // 0 to 31 from the dialog; 16 by default
};

constexpr int kStilloDefaultThreshold = 16;

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int stillo_config_dialog(FilterActivation* fa, HWND parent);
#endif
