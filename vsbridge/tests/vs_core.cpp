/*
 * Loads the core library named by VAPOURSYNTH_CORE_PATH once and wraps it for tests. Core makes a
 * core with a given thread count and loads the bridge at BRIDGE_FILE through std.LoadPlugin; Map
 * owns a VSMap whose setters replace a key's value. call_clip and get_frame turn call results into
 * a node or a FrameResult. Trouble loading the library, the API or the bridge throws
 * std::runtime_error, while errors from a called function come back as text.
 */
#include "vs_core.h"

#include "dynamic_library.h"
#include "test_files.h"

#include <stdexcept>

namespace vsb_test {

const VSAPI* vs_api() {
    // A function-local static is set up once even when several threads call at once; if its setup
    // throws, the next call tries again.
    static const VSAPI* api = [] {
        std::string error;
        void* library = fh::open_library(VAPOURSYNTH_CORE_PATH, error);
        if (!library) throw std::runtime_error("cannot load the core: " + error);
        auto get =
            reinterpret_cast<VSGetVapourSynthAPI>(fh::library_symbol(library, "getVapourSynthAPI"));
        const VSAPI* found = get ? get(VS_MAKE_VERSION(4, 0)) : nullptr;
        if (!found) throw std::runtime_error("the core gives no API 4");
        return found;
    }();
    return api;
}

// The thread count is set before the bridge is loaded or any filter is made.
Core::Core(int threads) {
    const VSAPI* api = vs_api();
    core_ = api->createCore(0);
    api->setThreadCount(threads, core_);
    Map args;
    args.set("path", testing_support::plugin_path(BRIDGE_FILE));
    VSMap* result = invoke("std", "LoadPlugin", args.get());
    const char* error = api->mapGetError(result);
    std::string message = error ? error : "";
    api->freeMap(result);
    if (!message.empty()) throw std::runtime_error("LoadPlugin: " + message);
}

Core::~Core() {
    vs_api()->freeCore(core_);
}

// Throws when the namespace is not registered on this core; the caller frees the result map.
VSMap* Core::invoke(const char* ns, const char* function, const VSMap* args) const {
    const VSAPI* api = vs_api();
    VSPlugin* plugin = api->getPluginByNamespace(ns, core_);
    if (!plugin) throw std::runtime_error(std::string("no namespace ") + ns);
    return api->invoke(plugin, function, args);
}

VSNode* Core::call_clip(const char* ns, const char* function, const VSMap* args,
                        std::string* error) const {
    const VSAPI* api = vs_api();
    VSMap* result = invoke(ns, function, args);
    VSNode* node = nullptr;
    // An error map yields no node and fills error only when one was asked for; otherwise the
    // "clip" entry at index 0 becomes the caller's to free.
    if (const char* message = api->mapGetError(result)) {
        if (error) *error = message;
    } else {
        node = api->mapGetNode(result, "clip", 0, nullptr);
    }
    api->freeMap(result);
    return node;
}

Map::Map() : map_(vs_api()->createMap()) {}
Map::~Map() {
    vs_api()->freeMap(map_);
}
Map& Map::set(const char* key, std::int64_t value) {
    vs_api()->mapSetInt(map_, key, value, maReplace);
    return *this;
}
Map& Map::set(const char* key, double value) {
    vs_api()->mapSetFloat(map_, key, value, maReplace);
    return *this;
}
Map& Map::set(const char* key, const std::string& value) {
    // The length is passed explicitly, so the string is stored without relying on a terminating
    // zero.
    vs_api()->mapSetData(map_, key, value.data(), static_cast<int>(value.size()), dtUtf8,
                         maReplace);
    return *this;
}
Map& Map::set(const char* key, const std::vector<std::int64_t>& values) {
    // Replaces the key's whole array with the given values.
    vs_api()->mapSetIntArray(map_, key, values.data(), static_cast<int>(values.size()));
    return *this;
}
Map& Map::set_clip(const char* key, VSNode* node) {
    vs_api()->mapSetNode(map_, key, node, maReplace);
    return *this;
}

FrameResult get_frame(VSNode* node, int n) {
    const VSAPI* api = vs_api();
    FrameResult result;
    // A failure with empty text becomes "(empty error)", so it can never pass a check for an empty
    // error.
    char error[1024] = "";
    const VSFrame* frame = api->getFrame(n, node, error, sizeof error);
    if (!frame) {
        result.error = error[0] ? error : "(empty error)";
        return result;
    }
    result.w = api->getFrameWidth(frame, 0);
    result.h = api->getFrameHeight(frame, 0);
    result.bgr.resize(3 * static_cast<size_t>(result.w) * result.h);
    for (int y = 0; y < result.h; ++y) {
        for (int x = 0; x < result.w; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int plane = 2 - c; // B, G, R from planes 2, 1, 0
                result.bgr[3 * (static_cast<size_t>(y) * result.w + x) + c] =
                    api->getReadPtr(frame, plane)[y * api->getStride(frame, plane) + x];
            }
        }
    }
    // mapGetInt marks an absent TestFrame through missing, which becomes -1.
    int missing = 0;
    result.source_index =
        api->mapGetInt(api->getFramePropertiesRO(frame), "TestFrame", 0, &missing);
    if (missing) result.source_index = -1;
    api->freeFrame(frame);
    return result;
}

} // namespace vsb_test
