/*
 * Prepares a core for the bridge tools. load_core opens a core library by path and asks it for API
 * 4, throwing when either step fails. core_with_bridge makes a core with the given thread count
 * and loads the bridge through std.LoadPlugin, freeing the core before throwing the load error.
 * blank_rgb24 makes a constant-colour RGB24 clip of the given size and length.
 */
#include "core_loader.h"

#include "dynamic_library.h"

#include <stdexcept>

namespace vsb_tools {

const VSAPI* load_core(const std::string& core_path) {
    std::string error;
    void* library = fh::open_library(core_path, error);
    if (!library) throw std::runtime_error("cannot load " + core_path + ": " + error);
    auto get =
        reinterpret_cast<VSGetVapourSynthAPI>(fh::library_symbol(library, "getVapourSynthAPI"));
    const VSAPI* api = get ? get(VS_MAKE_VERSION(4, 0)) : nullptr;
    if (!api) throw std::runtime_error(core_path + " offers no API 4");
    return api;
}

VSCore* core_with_bridge(const VSAPI* api, const std::string& bridge_path, int threads) {
    VSCore* core = api->createCore(0);
    api->setThreadCount(threads, core);
    VSMap* args = api->createMap();
    // A length of -1 tells the core to treat the path as a zero-terminated string.
    api->mapSetData(args, "path", bridge_path.c_str(), -1, dtUtf8, maReplace);
    VSMap* result = api->invoke(api->getPluginByNamespace("std", core), "LoadPlugin", args);
    const char* error = api->mapGetError(result);
    const std::string message = error ? error : "";
    api->freeMap(result);
    api->freeMap(args);
    if (!message.empty()) {
        api->freeCore(core);
        throw std::runtime_error(message);
    }
    return core;
}

VSNode* blank_rgb24(const VSAPI* api, VSCore* core, int w, int h, int frames) {
    VSMap* args = api->createMap();
    api->mapSetInt(args, "format", pfRGB24, maReplace);
    api->mapSetInt(args, "width", w, maReplace);
    api->mapSetInt(args, "height", h, maReplace);
    api->mapSetInt(args, "length", frames, maReplace);
    for (int c = 0; c < 3; ++c)
        api->mapSetFloat(args, "color", 60.0 + 40 * c, maAppend);
    VSMap* result = api->invoke(api->getPluginByNamespace("std", core), "BlankClip", args);
    VSNode* node = api->mapGetNode(result, "clip", 0, nullptr);
    api->freeMap(result);
    api->freeMap(args);
    // Both maps are freed before an empty result throws.
    if (!node) throw std::runtime_error("std.BlankClip gave no clip");
    return node;
}

} // namespace vsb_tools
