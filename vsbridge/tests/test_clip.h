// What the bridge's tests feed and compare with: a source clip of generated RGB24 frames held
// by the core, and the same frames run through the filter host library as filterhost runs them.
#pragma once

#include "vs_core.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vsb_test {

constexpr std::uint32_t kSeed = 7;

// A clip of `frames` generated w × h RGB24 frames; each carries its number as the property
// "TestFrame". The frames are made when first asked for.
VSNode* generated_clip(const Core& core, int w, int h, int frames);

// Generated frame n as the bridge hands it to a plug-in: packed BGRA, the fourth byte 0.
std::vector<std::uint8_t> input_frame(int w, int h, int n);

// One stage of a filter chain as filterhost takes it: plug-in file, --config line, --set list.
struct Stage {
    std::string plugin;
    std::string config;
    std::vector<std::string> sets;
};

// Output frames first..last (packed B, G, R, top row first) of a run of the chain begun at
// frame `first`, on a thread of its own as a fresh filterhost process would run it.
std::vector<std::vector<std::uint8_t>> reference_run(const std::vector<Stage>& chain, int w, int h,
                                                     int first, int last, int* out_w = nullptr,
                                                     int* out_h = nullptr);

} // namespace vsb_test
