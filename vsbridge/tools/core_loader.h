// Loading a VapourSynth core library by path and the bridge into a new core of it, for the
// bridge's command-line tools.
#pragma once

#include "VapourSynth4.h"

#include <string>

namespace vsb_tools {

// The core's API from the library at `core_path`; throws std::runtime_error.
const VSAPI* load_core(const std::string& core_path);
// A new core with `threads` threads (0: the core's choice) and the bridge loaded.
VSCore* core_with_bridge(const VSAPI* api, const std::string& bridge_path, int threads);
// A w × h RGB24 clip of `frames` frames of one grey; the caller frees it.
VSNode* blank_rgb24(const VSAPI* api, VSCore* core, int w, int h, int frames);

} // namespace vsb_tools
