// The bridge's entry point: the core calls it when it loads the bridge, and the bridge registers
// one function per .vdf file in its own folder and the generic one. The calls' arguments become
// a CallRequest here.
#include "bridge_filter.h"
#include "catalog.h"
#include "module_lock.h"
#include "named_settings.h"
#include "own_folder.h"

#include <deque>
#include <filesystem>
#include <mutex>

namespace vsb {
namespace {

constexpr const char* kIdentifier = "com.videotoolkit.vdf";
constexpr const char* kNamespace = "vdf";

// The catalog entries the registered functions point to. The core has no unload hook, so they
// stay for the life of the process (each core that loads the bridge adds its own).
std::deque<CatalogEntry>& registered_entries() {
    static std::deque<CatalogEntry> entries;
    return entries;
}
std::mutex g_entries_mutex;

std::string map_string(const VSMap* in, const char* key, const VSAPI* vsapi) {
    int error = 0;
    const char* data = vsapi->mapGetData(in, key, 0, &error);
    if (error || !data) return {};
    return std::string(data, static_cast<size_t>(vsapi->mapGetDataSize(in, key, 0, &error)));
}

// The arguments every function shares: config (as a Config line) and preroll.
void read_common(const VSMap* in, CallRequest& request, const VSAPI* vsapi) {
    const int count = vsapi->mapNumElements(in, "config");
    if (count > 0) {
        std::string line = "Config(";
        for (int i = 0; i < count; ++i) {
            int error = 0;
            line += (i ? ", " : "") + std::to_string(vsapi->mapGetInt(in, "config", i, &error));
        }
        request.setup.config_line = line + ")";
    }
    int error = 0;
    const std::int64_t preroll = vsapi->mapGetInt(in, "preroll", 0, &error);
    if (!error) request.preroll = preroll;
}

void VS_CC create_named(const VSMap* in, VSMap* out, void* data, VSCore* core, const VSAPI* vsapi) {
    const auto& entry = *static_cast<const CatalogEntry*>(data);
    CallRequest request;
    request.label = std::string(kNamespace) + "." + entry.function;
    request.path = entry.path;
    read_common(in, request, vsapi);
    // The settings in the plug-in's own order, whatever order the script gave them in.
    for (const SettingArgument& s : entry.settings) {
        int error = 0;
        if (vsapi->mapNumElements(in, s.name.c_str()) <= 0) continue;
        const std::string value =
            s.decimal ? fh::value_text(vsapi->mapGetFloat(in, s.name.c_str(), 0, &error))
                      : std::to_string(vsapi->mapGetInt(in, s.name.c_str(), 0, &error));
        request.setup.settings.push_back(s.name + "=" + value);
    }
    create_bridge_filter(request, vsapi->mapGetNode(in, "clip", 0, nullptr), out, core, vsapi);
}

void VS_CC create_generic(const VSMap* in, VSMap* out, void*, VSCore* core, const VSAPI* vsapi) {
    CallRequest request;
    request.path = map_string(in, "path", vsapi);
    request.label = std::string(kNamespace) + "." + kGenericFunction;
    request.setup.filter = map_string(in, "filter", vsapi);
    read_common(in, request, vsapi);
    create_bridge_filter(request, vsapi->mapGetNode(in, "clip", 0, nullptr), out, core, vsapi);
}

} // namespace

std::mutex& module_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace vsb

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin* plugin, const VSPLUGINAPI* vspapi) {
    using namespace vsb;
    vspapi->configPlugin(kIdentifier, kNamespace, "Filter plug-ins (.vdf) of the host program",
                         VS_MAKE_VERSION(1, 0), VS_MAKE_VERSION(4, 0), 0, plugin);
    std::lock_guard<std::mutex> lock(g_entries_mutex);
    for (CatalogEntry& entry : scan_folder(own_folder())) {
        registered_entries().push_back(std::move(entry));
        const CatalogEntry& kept = registered_entries().back();
        vspapi->registerFunction(kept.function.c_str(), function_arguments(kept).c_str(),
                                 "clip:vnode;", create_named, const_cast<CatalogEntry*>(&kept),
                                 plugin);
    }
    vspapi->registerFunction(kGenericFunction, generic_arguments().c_str(), "clip:vnode;",
                             create_generic, nullptr, plugin);
}
