// The core's side of one bridge call: checks the clip, loads the plug-in, makes the filter
// node, and answers frame requests through a FilterRunner.
#pragma once

#include "filter_runner.h"

#include "VapourSynth4.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vsb {

struct CallRequest {
    std::string label; // "vdf.Keenor", for messages
    std::string path;  // the .vdf file, UTF-8
    FilterSetup setup;
    std::optional<std::int64_t> preroll; // none: the filter's default
};

// Makes the filter node for `clip` (a reference the call takes over) and puts it into `out`, or
// puts one line of error there. Never throws.
void create_bridge_filter(const CallRequest& request, VSNode* clip, VSMap* out, VSCore* core,
                          const VSAPI* vsapi);

} // namespace vsb
