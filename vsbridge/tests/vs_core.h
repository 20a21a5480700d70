// The real VapourSynth core for the bridge's tests: its library loaded through its C API (no
// Python), one core with the bridge loaded from the build's bin folder, and small helpers to
// call functions and fetch frames.
#pragma once

#include "VapourSynth4.h"

#include <string>
#include <vector>

namespace vsb_test {

// The core's API (loaded once per process).
const VSAPI* vs_api();

class Core {
  public:
    // A core with `threads` worker threads and the bridge loaded.
    explicit Core(int threads = 1);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    VSCore* get() const { return core_; }
    // Invokes namespace.function with `args`; returns the result map (caller frees it).
    VSMap* invoke(const char* ns, const char* function, const VSMap* args) const;
    // The clip a call returns, or an empty pointer with the error in `error`.
    VSNode* call_clip(const char* ns, const char* function, const VSMap* args,
                      std::string* error = nullptr) const;

  private:
    VSCore* core_ = nullptr;
};

// Owns a map and frees it.
class Map {
  public:
    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    VSMap* get() const { return map_; }
    Map& set(const char* key, std::int64_t value);
    Map& set(const char* key, double value);
    Map& set(const char* key, const std::string& value);
    Map& set(const char* key, const std::vector<std::int64_t>& values);
    Map& set_clip(const char* key, VSNode* node); // adds a reference

  private:
    VSMap* map_;
};

// A frame's three planes as rows of packed B, G, R bytes (top row first), or the error text.
struct FrameResult {
    int w = 0, h = 0;
    std::vector<std::uint8_t> bgr;
    std::string error;
    std::int64_t source_index = -1; // the test clip's frame-number property, -1 when absent
};
FrameResult get_frame(VSNode* node, int n);

} // namespace vsb_test
